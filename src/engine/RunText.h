// Texts the run's messages share.
#pragma once

namespace reelsmith::engine {

// "Video", "Audio", "Data", "Subtitle", "Attachment", else "Unknown".
const char* MediaTypeName(int type);

}  // namespace reelsmith::engine
