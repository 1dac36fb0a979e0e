// The pieces of the information text that depend on numbers only, kept
// apart so that their formats can be checked without media files.
#pragma once

#include <cstdint>
#include <string>

namespace reelsmith::probe {

// "%.2f GB" above 2^30 bytes, "%.2f MB" above 2^20, "%.2f KB" above 1024,
// else "%d Byte".
std::string FormatFileSize(std::int64_t bytes);

// ", %3.2f label" when the value has hundredths, ", %1.0f label" when it
// is not a whole multiple of 1000, else ", %1.0fk label" in thousands.
std::string FormatRatePiece(double value, const char* label);

// Microseconds as "%d.%.6d": whole seconds and the microseconds after them.
std::string FormatSecondsAndMicros(std::int64_t microseconds);

// A creation time (seconds since 1970 UTC) as local "yyyy-mm-dd hh:nn:ss",
// shifted by the local zone's standard (not daylight-saving) offset.
std::string FormatLocalTimeStamp(std::int64_t seconds);

// The generic name of an ID3v2 frame key ("TIT2" -> "title"); other keys as they are.
std::string MetadataDisplayKey(const std::string& key);

// A codec tag as "abcd / 0x64636261" when all four bytes are printable,
// else "0x%04x".
std::string CodecTagText(unsigned tag);

}  // namespace reelsmith::probe
