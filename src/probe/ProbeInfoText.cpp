// The information text of a loaded file: container lines, metadata blocks,
// programs and one line per stream, each line ending with CR LF.
#include <mutex>
#include <vector>

#include "component/FFmpegLoader.h"
#include "component/FFmpegPtr.h"
#include "component/MediaText.h"
#include "probe/AVProbe.h"
#include "probe/ProbeText.h"

namespace reelsmith::probe {
namespace {

constexpr char kLineEnd[] = "\r\n";

// Collects the text line by line, appending CR LF after each; Take moves the string out, so it is
// called once, after the last line.
class TextBuilder {
 public:
  void Line(const std::string& line) { m_text += line + kLineEnd; }
  std::string Take() { return std::move(m_text); }

 private:
  std::string m_text;
};

// Formats into a 512-byte buffer; snprintf cuts longer output and still ends it with a zero, so a
// line never exceeds 511 characters.
std::string Printf(const char* format, auto... values) {
  char text[512];
  std::snprintf(text, sizeof text, format, values...);
  return text;
}

// Writes nothing at all, not even the heading, for a null or empty dictionary or one whose only
// entry is "language"; StreamLine already shows the language in parentheses. Example: {language:
// eng, title: Intro} gives the heading and one title line.
void AddMetadata(TextBuilder& text, const AVDictionary* metadata, const char* indent) {
  if (!metadata) return;
  const int count = ff::avutil.av_dict_count(metadata);
  if (count == 0) return;
  if (count == 1 && ff::avutil.av_dict_get(metadata, "language", nullptr, 0)) return;
  text.Line(std::string(indent) + "Metadata:");
  const AVDictionaryEntry* entry = nullptr;
  // An empty key with AV_DICT_IGNORE_SUFFIX matches every entry; passing the previous entry moves
  // to the next one.
  while ((entry = ff::avutil.av_dict_get(metadata, "", entry, AV_DICT_IGNORE_SUFFIX))) {
    if (std::string(entry->key) == "language") continue;
    // The key is padded to 16 columns after the indent and two spaces; ID3 frame keys are shown by
    // their generic names.
    text.Line(Printf("%s  %-16s: %s", indent, MetadataDisplayKey(entry->key).c_str(), entry->value));
  }
}

// The libraries' one-line description of the stream's codec.
std::string CodecDescription(const AVStream* stream) {
  // avcodec_string works on a codec context, so the stream's parameters are copied into a fresh
  // one; the description is empty if that allocation or copy fails.
  component::CodecContextPtr codec(ff::avcodec.avcodec_alloc_context3(nullptr));
  if (!codec || ff::avcodec.avcodec_parameters_to_context(codec.get(), stream->codecpar) < 0) return {};
  char description[256] = {};
  // Passing one less than the zero-filled buffer's size keeps its last byte a terminator.
  ff::avcodec.avcodec_string(description, sizeof description - 1, codec.get(), 0);
  return description;
}

std::string StreamLine(const AVFormatContext* context, int index) {
  const AVStream* stream = context->streams[index];
  const AVCodecParameters* parameters = stream->codecpar;
  std::string line = Printf("Stream #%d", index);
  // Stream ids appear only for input formats that set AVFMT_SHOW_IDS.
  if (context->iformat && (context->iformat->flags & AVFMT_SHOW_IDS)) line += Printf("[0x%x]", stream->id);
  if (const AVDictionaryEntry* language = ff::avutil.av_dict_get(stream->metadata, "language", nullptr, 0))
    line += Printf("(%s)", language->value);
  // The time base is reduced, e.g. 2/90000 becomes 1/45000; av_gcd returns 0 when both parts are
  // 0, hence the fallback divisor.
  int divisor = ff::avutil.av_gcd(stream->time_base.num, stream->time_base.den);
  if (divisor == 0) divisor = 1;
  line += Printf(", %d/%d", stream->time_base.num / divisor, stream->time_base.den / divisor);
  line += ": " + CodecDescription(stream);

  const AVRational streamAspect = stream->sample_aspect_ratio;
  const AVRational codecAspect = parameters->sample_aspect_ratio;
  // PAR and DAR are added only when the stream sets a sample aspect that differs from the codec's.
  // DAR is width*num : height*den reduced, e.g. 720x576 at 16:15 gives 11520:8640 = 4:3.
  if (streamAspect.num != 0 &&
      (streamAspect.num != codecAspect.num || streamAspect.den != codecAspect.den)) {
    int displayNum = 0;
    int displayDen = 0;
    ff::avutil.av_reduce(&displayNum, &displayDen, static_cast<std::int64_t>(parameters->width) * streamAspect.num,
                         static_cast<std::int64_t>(parameters->height) * streamAspect.den, 1024 * 1024);
    line = Printf("%s, PAR %d:%d DAR %d:%d", line.c_str(), streamAspect.num, streamAspect.den, displayNum,
                  displayDen);
  }
  // Rates are shown for video only, each skipped when a part is zero; tbn is the inverted time
  // base, e.g. 1/90000 gives "90k tbn".
  if (parameters->codec_type == AVMEDIA_TYPE_VIDEO) {
    const auto piece = [&line](AVRational rate, const char* label) {
      if (rate.num != 0 && rate.den != 0) line += FormatRatePiece(static_cast<double>(rate.num) / rate.den, label);
    };
    piece(stream->avg_frame_rate, "fps");
    piece(stream->r_frame_rate, "tbr");
    piece(AVRational{stream->time_base.den, stream->time_base.num}, "tbn");
  }
  // The start is rescaled from the stream's time base to microseconds, e.g. 3600 at 1/90000 gives
  // 40000, shown as "0.040000".
  const AVRational microsecond{1, AV_TIME_BASE};
  if (stream->start_time != AV_NOPTS_VALUE)
    line += ", StartTime: " +
            FormatSecondsAndMicros(ff::avutil.av_rescale_q(stream->start_time, stream->time_base, microsecond));
  if (stream->duration == AV_NOPTS_VALUE || stream->duration < 0)
    line += ", Duration: N/A";
  else
    line += ", Duration: " +
            component::FormatMediaTime(ff::avutil.av_rescale_q(stream->duration, stream->time_base, microsecond));
  return line;
}

}  // namespace

// Returns an empty string unless RequireFile succeeds, then writes container lines, global
// metadata, each program with its streams, and finally the streams no program listed.
std::string TCustomAVProbe::InfoText() {
  if (!RequireFile()) return {};
  const AVFormatContext* context = Context();
  TextBuilder text;
  text.Line("File Name: " + FileName());
  text.Line("Format Name: " + FormatShortName());
  text.Line(std::string("Format Long Name: ") +
            (context->iformat && context->iformat->long_name ? context->iformat->long_name : ""));
  text.Line("File Size: " + FormatFileSize(FileSize()));
  // The container's duration and start time are already in AV_TIME_BASE units, so they are not
  // rescaled as the stream values are.
  if (context->duration == AV_NOPTS_VALUE || context->duration < 0)
    text.Line("Duration: N/A");
  else
    text.Line("Duration: " + component::FormatMediaTime(context->duration));
  if (context->start_time != AV_NOPTS_VALUE && context->start_time >= 0)
    text.Line("StartTime: " + FormatSecondsAndMicros(context->start_time));
  // The rate is in bits per second, truncated to kb/s: 1499999 gives 1499.
  if (context->bit_rate < 1)
    text.Line("Bit Rate: N/A");
  else
    text.Line(Printf("Bit Rate: %lld kb/s", static_cast<long long>(context->bit_rate / 1000)));
  if (const std::int64_t stamp = GetFileStreamInfo().TimeStamp; stamp > 0)
    text.Line("Time Stamp: " + FormatLocalTimeStamp(stamp));
  AddMetadata(text, context->metadata, "");

  // Marks streams already written under a program so the last loop writes each remaining stream
  // once; a stream shared by two programs appears under both.
  std::vector<bool> listed(context->nb_streams, false);
  for (unsigned p = 0; p < context->nb_programs; ++p) {
    const AVProgram* program = context->programs[p];
    const AVDictionaryEntry* provider = ff::avutil.av_dict_get(program->metadata, "service_provider", nullptr, 0);
    const AVDictionaryEntry* name = ff::avutil.av_dict_get(program->metadata, "service_name", nullptr, 0);
    text.Line(Printf("Program %d %s@%s", program->id, provider ? provider->value : "N/A", name ? name->value : "N/A"));
    AddMetadata(text, program->metadata, "  ");
    for (unsigned s = 0; s < program->nb_stream_indexes; ++s) {
      const unsigned index = program->stream_index[s];
      // Indexes outside the stream array are skipped rather than read.
      if (index >= context->nb_streams) continue;
      text.Line(StreamLine(context, static_cast<int>(index)));
      AddMetadata(text, context->streams[index]->metadata, "  ");
      listed[index] = true;
    }
  }
  for (unsigned i = 0; i < context->nb_streams; ++i) {
    if (listed[i]) continue;
    text.Line(StreamLine(context, static_cast<int>(i)));
    AddMetadata(text, context->streams[i]->metadata, "  ");
  }
  return text.Take();
}

}  // namespace reelsmith::probe
