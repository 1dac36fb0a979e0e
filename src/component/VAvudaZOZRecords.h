// How the conversion component's records and option lines become engine
// options. Internal to the component.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "component/VAvudaZOZ.h"

namespace reelsmith::component {

struct TOptionLine {
  std::string name;  // lower case
  std::string value;
};

// The lines of an option text (ExtOptions), in order; lines with an empty
// name are left out, since no engine option has one.
std::vector<TOptionLine> SplitOptionLines(const std::string& text);

// Seconds since 1970-01-01 UTC of a TStreamInfo time stamp (days since
// 1899-12-30, local time with the zone's standard offset; daylight saving
// is not considered); 0 means now.
std::int64_t TimeStampToUnixTime(double timeStamp);

// The input record's lines and fields, before the input is opened.
void ApplyInputOptions(engine::TCustomFFmpeg& task, const TInputOptions& options);

// The output record, in two steps around the opening of the output.
class TOutputOptionsApplier {
 public:
  TOutputOptionsApplier(engine::TCustomFFmpeg& task, const TOutputOptions& options);

  // Codec defaults and the queue, target, codecs and presets, the other
  // lines, the fields, size and filters.
  void BeforeOpening();
  // The streams of the "newaudio", "newvideo" and "newsubtitle" lines.
  void AddExtraStreams();

 private:
  void ApplyFields();
  // The first queued line of that name, else the default; nothing when
  // neither has a value.
  void ApplyQueuedOrDefault(const std::string& name);
  void ApplyDefault(const std::string& name);

  engine::TCustomFFmpeg& m_task;
  const TOutputOptions& m_options;
  std::vector<TOptionLine> m_lines;
  std::map<std::string, std::string> m_defaults;  // "acodec" ... "vf"; present only with a value
  std::deque<TOptionLine> m_queue;                // codec lines for the extra streams
};

}  // namespace reelsmith::component
