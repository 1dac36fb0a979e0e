// The records' defaults, the option-line text rules, and the order in which
// records and lines become engine options.
#include "component/VAvudaZOZRecords.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <set>

#include "platform/Text.h"

namespace reelsmith::component {
namespace {

// Option names the input lines leave out: they only mean something for an output.
const std::set<std::string> kOutputOnlyNames = {"newvideo", "newaudio", "newsubtitle", "apre",
                                                "vpre",     "spre",     "vfilters",    "vf"};
// Names that take part in the codec defaults and the queue of the extra streams.
const std::set<std::string> kCodecNames = {"acodec", "vcodec", "scodec", "apre", "vpre", "spre", "s", "vf"};

// Seconds with six decimals, as the time options read them.
std::string SecondsText(std::int64_t microseconds) {
  // The sign is printed once and the digits come from the magnitude: -500000 gives "-0.500000",
  // where dividing the signed value would give 0 and lose the sign.
  const std::int64_t magnitude = microseconds < 0 ? -microseconds : microseconds;
  char text[48];
  std::snprintf(text, sizeof text, "%s%" PRId64 ".%06" PRId64, microseconds < 0 ? "-" : "", magnitude / 1000000,
                magnitude % 1000000);
  return text;
}

}  // namespace

// Assigning a fresh record resets every field, strings included, to the defaults in the
// declaration.
void InitInputOptions(TInputOptions& options) { options = TInputOptions{}; }
void InitOutputOptions(TOutputOptions& options) { options = TOutputOptions{}; }

std::vector<TOptionLine> SplitOptionLines(const std::string& text) {
  const std::string trimmed = platform::TrimBlanks(text);
  std::string unified;
  unified.reserve(trimmed.size());
  for (std::size_t i = 0; i < trimmed.size(); ++i) {
    // A lone CR and a CR followed by LF each become one LF, so CR LF never leaves an empty line
    // between.
    if (trimmed[i] == '\r') {
      unified += '\n';
      if (i + 1 < trimmed.size() && trimmed[i + 1] == '\n') ++i;
    } else if (trimmed.compare(i, 6, "<CRLF>") == 0) {
      unified += '\n';
      i += 5;
    } else {
      unified += trimmed[i];
    }
  }

  std::vector<TOptionLine> lines;
  std::size_t start = 0;
  // The <= also reads the text after the last line end, or the whole text when it has none; an
  // empty piece gets an empty name and is dropped.
  while (start <= unified.size()) {
    std::size_t end = unified.find('\n', start);
    if (end == std::string::npos) end = unified.size();
    const std::string line = unified.substr(start, end - start);
    const std::size_t equals = line.find('=');
    // With no "=", the whole line is the name and the value is empty; "Vb=a=b" gives name "vb" and
    // value "a=b". Only the name is lower-cased.
    TOptionLine option{platform::AsciiLower(line.substr(0, equals)), equals == std::string::npos ? "" : line.substr(equals + 1)};
    if (!option.name.empty()) lines.push_back(std::move(option));
    start = end + 1;
  }
  return lines;
}

std::int64_t TimeStampToUnixTime(double timeStamp) {
  if (timeStamp == 0.0) return static_cast<std::int64_t>(std::time(nullptr));
  // `timezone` is the zone's standard-time offset in seconds west of UTC,
  // whatever the season.
  tzset();
  constexpr double kDaysFrom1899To1970 = 25569.0;
  // 25569 days separate 1899-12-30 from 1970-01-01; adding the seconds west of UTC turns local
  // time into UTC: 25569.5 at one hour east (timezone -3600) gives 43200 - 3600 = 39600.
  return std::llround((timeStamp - kDaysFrom1899To1970) * 86400.0 + static_cast<double>(timezone));
}

void ApplyInputOptions(engine::TCustomFFmpeg& task, const TInputOptions& options) {
  for (const TOptionLine& line : SplitOptionLines(options.ExtOptions))
    if (!kOutputOnlyNames.count(line.name)) task.SetOption(line.name, line.value);
  if (!options.FileFormat.empty()) task.SetFormatName(options.FileFormat);
  // StartTime and ProgramID reach the engine even when unset (AV_NOPTS_VALUE, negative); the
  // setters receive them as they are.
  task.SetStartTime(options.StartTime);
  task.SetProgramId(options.ProgramID);
}

// The lines are split once here and read again by BeforeOpening and AddExtraStreams.
TOutputOptionsApplier::TOutputOptionsApplier(engine::TCustomFFmpeg& task, const TOutputOptions& options)
    : m_task(task), m_options(options), m_lines(SplitOptionLines(options.ExtOptions)) {}

void TOutputOptionsApplier::BeforeOpening() {
  const std::pair<const char*, const std::string&> fields[] = {
      {"acodec", m_options.AudioCodec},  {"vcodec", m_options.VideoCodec},  {"scodec", m_options.SubtitleCodec},
      {"apre", m_options.AudioPreset},   {"vpre", m_options.VideoPreset},   {"spre", m_options.SubtitlePreset},
      {"s", m_options.FrameSize},        {"vf", m_options.VideoFilters}};
  // Fields are stored first; emplace below leaves a stored name alone, which is how a field beats
  // the lines and the first line beats later ones.
  for (const auto& [name, value] : fields)
    if (!value.empty()) m_defaults[name] = value;
  // A set field wins; otherwise the first line of the name is the default.
  // Every such line is queued, the one that became the default included.
  for (const TOptionLine& line : m_lines) {
    // A "vfilters" line is filed as "vf"; a line with an empty value is neither a default nor
    // queued.
    const std::string name = line.name == "vfilters" ? "vf" : line.name;
    if (!kCodecNames.count(name) || line.value.empty()) continue;
    m_defaults.emplace(name, line.value);
    m_queue.push_back({name, line.value});
  }

  // Order of application: target, the six codec defaults, the other lines, the fields, then "s"
  // and "vf".
  if (m_options.TargetType >= 1 && m_options.TargetType <= 3) {
    static const char* const kTypes[] = {"vcd", "svcd", "dvd"};
    // TargetType 3 with TargetNorm 0 and the default fallback 1 calls set_target("dvd", "auto",
    // "pal").
    const char* norm = m_options.TargetNorm == 1 ? "pal" : m_options.TargetNorm == 2 ? "ntsc" : "auto";
    m_task.set_target(kTypes[m_options.TargetType - 1], norm, m_options.TargetFallbackNorm == 1 ? "pal" : "ntsc");
  }
  for (const char* name : {"acodec", "vcodec", "scodec", "apre", "vpre", "spre"}) ApplyDefault(name);
  // "newvideo", "newaudio", "newsubtitle" and "vfilters" are held back here; AddExtraStreams
  // applies the stream lines after opening.
  for (const TOptionLine& line : m_lines)
    if (!kOutputOnlyNames.count(line.name) && !kCodecNames.count(line.name)) m_task.SetOption(line.name, line.value);
  ApplyFields();
  ApplyDefault("s");
  ApplyDefault("vf");
}

void TOutputOptionsApplier::ApplyFields() {
  const TOutputOptions& o = m_options;
  auto positive = [this](const char* name, int value) {
    if (value > 0) m_task.SetOption(name, std::to_string(value));
  };
  auto text = [this](const char* name, const std::string& value) {
    if (!value.empty()) m_task.SetOption(name, value);
  };
  auto onlyTrue = [this](const char* name, bool value) {
    if (value) m_task.SetOption(name, "1");
  };

  if (!o.FileFormat.empty()) m_task.SetFormatName(o.FileFormat);
  positive("packetsize", o.PacketSize);
  positive("muxrate", o.MuxRate);
  // MuxDelay, MuxPreload, Volume and the two sync methods go to their setters unchecked, unset
  // markers included.
  m_task.SetMuxMaxDelay(o.MuxDelay);
  m_task.SetMuxPreload(o.MuxPreload);
  onlyTrue("an", o.DisableAudio);
  m_task.SetVolume(o.Volume);
  positive("ac", o.AudioChannels);
  positive("ar", o.AudioSampleRate);
  positive("ab", o.AudioBitrate);
  positive("abt", o.AudioBitrateTolerance);
  // Set even when empty, so the field replaces any "alang" line; the same holds for "vlang" and
  // "slang".
  m_task.SetOption("alang", o.AudioLanguage);
  m_task.SetAudioSyncMethod(o.AudioSync);
  text("atag", o.AudioTag);
  onlyTrue("vn", o.DisableVideo);
  text("r", o.FrameRate);
  text("aspect", o.Aspect);
  positive("croptop", o.CropTop);
  positive("cropbottom", o.CropBottom);
  positive("cropleft", o.CropLeft);
  positive("cropright", o.CropRight);
  positive("g", o.GOPSize);
  positive("vb", o.VideoBitrate);
  positive("maxrate", o.MaxRate);
  positive("minrate", o.MinRate);
  positive("bt", o.VideoBitrateTolerance);
  positive("bufsize", o.BufSize);
  m_task.SetVideoSyncMethod(o.VideoSync);
  text("vtag", o.VideoTag);
  m_task.SetOption("vlang", o.VideoLanguage);
  onlyTrue("sn", o.DisableSubtitle);
  m_task.SetOption("slang", o.SubtitleLanguage);
  // Always "1" or "0", so an "isync" line never survives.
  m_task.SetOption("isync", o.InputSync ? "1" : "0");
  onlyTrue("copyts", o.CopyTimestamps);
  m_task.SetStartTime(o.StartTime);
  // A duration of 1500 becomes "0.001500".
  if (o.Duration != AV_NOPTS_VALUE) m_task.SetOption("t", SecondsText(o.Duration));

  const TStreamInfo& m = o.Metadata;
  if (m.TimeStamp >= 0.0) m_task.SetRecordingTimestamp(TimeStampToUnixTime(m.TimeStamp));
  // Each entry is a "metadata" option of its own, in "key=value" form.
  if (m.Year > 0) m_task.SetOption("metadata", "year=" + std::to_string(m.Year));
  if (m.Track > 0) m_task.SetOption("metadata", "track=" + std::to_string(m.Track));
  const std::pair<const char*, const std::string&> entries[] = {{"title", m.Title},     {"author", m.Author},
                                                                {"copyright", m.Copyright}, {"comment", m.Comment},
                                                                {"album", m.Album},     {"genre", m.Genre}};
  for (const auto& [key, value] : entries)
    if (!value.empty()) m_task.SetOption("metadata", std::string(key) + "=" + value);
}

void TOutputOptionsApplier::ApplyDefault(const std::string& name) {
  const auto found = m_defaults.find(name);
  if (found != m_defaults.end()) m_task.SetOption(name, found->second);
}

void TOutputOptionsApplier::ApplyQueuedOrDefault(const std::string& name) {
  // Takes the oldest queued line of the name and removes it; once none is left, the default
  // applies. Lines vcodec=x and vcodec=y with no field: the default is x, and three newvideo lines
  // get x, y, then x again.
  const auto queued =
      std::find_if(m_queue.begin(), m_queue.end(), [&](const TOptionLine& line) { return line.name == name; });
  if (queued == m_queue.end()) return ApplyDefault(name);
  m_task.SetOption(queued->name, queued->value);
  m_queue.erase(queued);
}

void TOutputOptionsApplier::AddExtraStreams() {
  static const std::map<std::string, std::vector<std::string>> kStreamOptions = {
      {"newaudio", {"acodec", "apre"}},
      {"newvideo", {"vcodec", "vpre", "s", "vf"}},
      {"newsubtitle", {"scodec", "spre"}}};
  for (const TOptionLine& line : m_lines) {
    const auto stream = kStreamOptions.find(line.name);
    if (stream == kStreamOptions.end()) continue;
    for (const std::string& name : stream->second) ApplyQueuedOrDefault(name);
    // The stream's codec options are set first, then the stream line itself, in line order.
    m_task.SetOption(line.name, line.value);
  }
}

}  // namespace reelsmith::component
