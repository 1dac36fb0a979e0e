/*
 * Opens a media file itself or takes a demuxer context opened elsewhere, then answers questions
 * about its container and streams. LoadFile and AttachContext both call Close first and then
 * ComputeState, which works out the file size, the stream counts and the first index of each kind
 * once and caches them. Every later query reads either those cached numbers or the live context. A
 * query made without a context goes through RequireFile, which records "file not loaded." and logs
 * it. Only a context opened by LoadFile is owned through m_owned, so Close frees only that one.
 */
#include "AVProbe.h"

#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <mutex>
#include <stdexcept>

#include "component/FFmpegLoader.h"
#include "component/FFmpegLogger.h"
#include "component/MediaText.h"
#include "component/WideName.h"
#include "probe/ProbeText.h"

namespace reelsmith::probe {
namespace {

using component::FFLogger;
using component::FFmpegLoader;
using component::LibraryBit;
using component::TLogLevel;

constexpr char kNotLoaded[] = "file not loaded.";

// Checks the libraries in table order and throws for the first one that is missing, so the message
// names only that library even when several are absent.
void CheckLibraries() {
  struct Required {
    component::LibraryNumber number;
    const char* message;
  };
  constexpr Required kRequired[] = {{component::kLibAvCodec, "LibAVCodec not loaded."},
                                    {component::kLibAvFormat, "LibAVFormat not loaded."},
                                    {component::kLibAvUtil, "LibAVUtil not loaded."},
                                    {component::kLibSwScale, "LibSwScale not loaded."}};
  for (const Required& library : kRequired)
    if (!FFmpegLoader().LibsLoaded(LibraryBit(library.number))) throw std::runtime_error(library.message);
}

// Container and codec bit rates are 64-bit but the records hold int. Out-of-range values saturate
// instead of wrapping: 3000000000 becomes INT_MAX.
int ClampToInt(std::int64_t value) {
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

// A missing key and a key with a null value both give an empty string, which callers treat as
// absent.
std::string MetadataText(const AVDictionary* metadata, const char* key) {
  const AVDictionaryEntry* entry = ff::avutil.av_dict_get(metadata, key, nullptr, 0);
  return entry && entry->value ? entry->value : "";
}

// The leading whole number of a metadata text ("2009-05-01" -> 2009,
// "3/12" -> 3); 0 when absent or not a number.
int LeadingNumber(const std::string& text) { return text.empty() ? 0 : std::atoi(text.c_str()); }

// "creation_time" (ISO 8601, UTC) as seconds since 1970; 0 when absent.
std::int64_t CreationTime(const AVDictionary* metadata) {
  const std::string text = MetadataText(metadata, "creation_time");
  std::int64_t microseconds = 0;
  // An unparsable text gives 0, the same as a missing one.
  if (text.empty() || ff::avutil.av_parse_time(&microseconds, text.c_str(), 0) < 0) return 0;
  return microseconds / 1000000;
}

// Microseconds of a time in the stream's time base. A zero denominator is
// replaced by the numerator, or by 1 when that is zero too.
std::int64_t StreamTimeToMicros(std::int64_t value, AVRational timeBase) {
  if (timeBase.den == 0) timeBase.den = timeBase.num != 0 ? timeBase.num : 1;
  // For example, 90000 in the time base 1/90000 becomes 1000000 microseconds.
  return ff::avutil.av_rescale_q(value, timeBase, AVRational{1, AV_TIME_BASE});
}

// The decoder's name with its long name, or what else names the codec.
std::string DecoderCodecName(const AVCodecParameters* parameters) {
  if (const AVCodec* decoder = ff::avcodec.avcodec_find_decoder(parameters->codec_id)) {
    std::string longName = decoder->long_name ? decoder->long_name : "";
    // When the long name is all spaces, the first erase empties it. find_last_not_of then returns
    // npos, and npos + 1 wraps to 0, so the second erase is harmless.
    longName.erase(0, longName.find_first_not_of(' '));
    longName.erase(longName.find_last_not_of(' ') + 1);
    return longName.empty() ? std::string(decoder->name) : std::string(decoder->name) + "(" + longName + ")";
  }
  // Without a decoder the name falls back in this order: the fixed MPEG-2 TS name, then the codec
  // descriptor's name, then the text of the codec tag.
  if (parameters->codec_id == AV_CODEC_ID_MPEG2TS) return "mpeg2ts";
  if (parameters->codec_id != AV_CODEC_ID_NONE)
    if (const AVCodecDescriptor* descriptor = ff::avcodec.avcodec_descriptor_get(parameters->codec_id))
      if (descriptor->name && *descriptor->name) return descriptor->name;
  return CodecTagText(parameters->codec_tag);
}

}  // namespace

// Close frees the context only when this probe opened it.
TCustomAVProbe::~TCustomAVProbe() { Close(); }

// The message is kept for LastErrMsg and logged at the component level that matches the library
// level.
void TCustomAVProbe::Fail(const std::string& message, int libraryLevel) {
  m_lastErrMsg = message;
  FFLogger().Log(this, component::LogLevelFromLibraryLevel(libraryLevel), message);
}

bool TCustomAVProbe::RequireFile() {
  if (m_context) return true;
  Fail(kNotLoaded, AV_LOG_WARNING);
  return false;
}

bool TCustomAVProbe::LoadFile(const std::string& fileName, const std::string& formatName) {
  CheckLibraries();
  // The previous file is released even when this load fails, so a failed load leaves the probe
  // with no file.
  Close();
  const AVInputFormat* format = nullptr;
  if (!formatName.empty()) {
    format = ff::avformat.av_find_input_format(formatName.c_str());
    if (!format) {
      // This path sets the message but does not log it.
      m_lastErrMsg = "Unknown input format: " + formatName;
      return false;
    }
  }
  // A non-empty text is the reason the input is refused; an empty one means it may be opened.
  if (const std::string refused = component::IrregularInputError(fileName, format); !refused.empty()) {
    Fail(refused, AV_LOG_ERROR);
    return false;
  }
  AVFormatContext* context = ff::avformat.avformat_alloc_context();
  if (!context) {
    Fail(fileName + ": " + component::LibraryErrorText(AVERROR(ENOMEM)), AV_LOG_ERROR);
    return false;
  }
  context->flags |= AVFMT_FLAG_NONBLOCK;
  // On failure avformat_open_input frees the context itself.
  const int result = ff::avformat.avformat_open_input(&context, component::ToLibraryUrl(fileName).c_str(), format,
                                                      nullptr);
  if (result < 0) {
    Fail(fileName + ": " + component::LibraryErrorText(result), AV_LOG_ERROR);
    return false;
  }
  // Ownership passes to m_owned only after a successful open. m_context is a plain alias of the
  // same context.
  m_owned.reset(context);
  m_context = context;
  int found = 0;
  {
    // Stream probing is serialized with every other holder of the shared codec lock.
    std::lock_guard lock(component::CodecLock());
    found = ff::avformat.avformat_find_stream_info(context, nullptr);
  }
  if (found < 0) {
    const std::string message = fileName + ": could not find codec parameters";
    // Closing drops the opened context and resets the counts to -1, so no half-loaded state stays
    // behind.
    Close();
    m_lastErrMsg = message;
    return false;
  }
  ComputeState();
  m_forceFormat = formatName;
  return true;
}

// m_owned stays empty here, so this probe never frees the context. A null context leaves every
// count at -1.
void TCustomAVProbe::AttachContext(AVFormatContext* context) {
  CheckLibraries();
  Close();
  m_context = context;
  ComputeState();
}

void TCustomAVProbe::Close() {
  m_context = nullptr;
  m_owned.reset();
  ResetState();
}

// -1 in every count and index means that no file is described.
void TCustomAVProbe::ResetState() {
  m_fileSize = -1;
  m_streamCount = m_programCount = -1;
  m_audioStreamCount = m_videoStreamCount = m_subtitleStreamCount = -1;
  m_firstAudioStreamIndex = m_firstVideoStreamIndex = m_firstSubtitleStreamIndex = -1;
}

void TCustomAVProbe::ComputeState() {
  ResetState();
  if (!m_context) return;
  // avio_size gives a value of 0 or less when the size cannot be read. In that case the code falls
  // back to stat on the URL, but only for a regular file; otherwise the avio result is kept.
  const std::int64_t ioSize = m_context->pb ? ff::avformat.avio_size(m_context->pb) : -1;
  m_fileSize = ioSize;
  if (ioSize <= 0 && m_context->url) {
    struct stat info {};
    const std::string name = component::FromLibraryUrl(m_context->url);
    if (stat(name.c_str(), &info) == 0 && S_ISREG(info.st_mode)) m_fileSize = info.st_size;
  }
  m_streamCount = static_cast<int>(m_context->nb_streams);
  m_programCount = static_cast<int>(m_context->nb_programs);
  // Counts become 0 only when a context exists, so 0 means none of that kind and -1 means no file.
  m_audioStreamCount = m_videoStreamCount = m_subtitleStreamCount = 0;
  for (int i = 0; i < m_streamCount; ++i) {
    switch (m_context->streams[i]->codecpar->codec_type) {
      case AVMEDIA_TYPE_VIDEO:
        // The post-increment sets the index only for the first stream of a kind. For streams
        // audio, video, video, the first video index is 1 and the video count is 2.
        if (m_videoStreamCount++ == 0) m_firstVideoStreamIndex = i;
        break;
      case AVMEDIA_TYPE_AUDIO:
        if (m_audioStreamCount++ == 0) m_firstAudioStreamIndex = i;
        break;
      case AVMEDIA_TYPE_SUBTITLE:
        if (m_subtitleStreamCount++ == 0) m_firstSubtitleStreamIndex = i;
        break;
      default: break;
    }
  }
}

TFileStreamInfo TCustomAVProbe::GetFileStreamInfo() {
  TFileStreamInfo info;
  if (!RequireFile()) {
    info.TimeStamp = -1;  // every number reads -1 without a file
    return info;
  }
  // The container's times are already in microseconds. Unknown ones keep -1.
  if (m_context->start_time != AV_NOPTS_VALUE) info.StartTime = m_context->start_time;
  if (m_context->duration != AV_NOPTS_VALUE) info.Duration = m_context->duration;
  info.BitRate = ClampToInt(m_context->bit_rate);
  const AVDictionary* metadata = m_context->metadata;
  info.TimeStamp = CreationTime(metadata);
  info.Year = LeadingNumber(MetadataText(metadata, "date"));
  // "date" is tried first and "year" only when it yields 0. For example, "2009-05-01" gives 2009.
  if (info.Year == 0) info.Year = LeadingNumber(MetadataText(metadata, "year"));
  info.Track = LeadingNumber(MetadataText(metadata, "track"));
  info.Title = MetadataText(metadata, "title");
  // Current demuxers store the author under "artist".
  info.Author = MetadataText(metadata, "author");
  if (info.Author.empty()) info.Author = MetadataText(metadata, "artist");
  info.Copyright = MetadataText(metadata, "copyright");
  info.Comment = MetadataText(metadata, "comment");
  info.Album = MetadataText(metadata, "album");
  info.Genre = MetadataText(metadata, "genre");
  return info;
}

// index is in/out: a negative one is replaced by the first stream of the wanted kind and written
// back. The caller then reads codec parameters from that same stream.
bool TCustomAVProbe::FillCommon(int& index, int wantedType, TStreamInfoCommon& info) {
  const bool audio = wantedType == AVMEDIA_TYPE_AUDIO;
  if (!RequireFile()) return false;
  if (index < 0) {
    index = audio ? m_firstAudioStreamIndex : m_firstVideoStreamIndex;
    if (index < 0) {
      Fail(audio ? "no audio stream." : "no video stream.", AV_LOG_ERROR);
      return false;
    }
  }
  // Negative values were resolved above, so only the upper bound is left to check.
  if (index >= m_streamCount) {
    Fail("stream index #" + std::to_string(index) + " is invalid.", AV_LOG_ERROR);
    return false;
  }
  const AVStream* stream = m_context->streams[index];
  if (stream->codecpar->codec_type != wantedType) {
    Fail("stream #" + std::to_string(index) + (audio ? " is not audio stream." : " is not video stream."),
         AV_LOG_ERROR);
    return false;
  }
  info.Language = MetadataText(stream->metadata, "language");
  info.CodecName = DecoderCodecName(stream->codecpar);
  // The raw values are copied even when they are the no-value constant. The microsecond fields are
  // filled only when the value is known.
  info.StreamStartTime = stream->start_time;
  info.StreamDuration = stream->duration;
  if (stream->start_time != AV_NOPTS_VALUE) info.StartTime = StreamTimeToMicros(stream->start_time, stream->time_base);
  if (stream->duration != AV_NOPTS_VALUE) info.Duration = StreamTimeToMicros(stream->duration, stream->time_base);
  info.BitRate = ClampToInt(stream->codecpar->bit_rate);
  return true;
}

TAudioStreamInfo TCustomAVProbe::GetAudioStreamInfo(int index) {
  TAudioStreamInfo info;
  if (!FillCommon(index, AVMEDIA_TYPE_AUDIO, info)) return info;
  const AVCodecParameters* parameters = m_context->streams[index]->codecpar;
  info.Channels = parameters->ch_layout.nb_channels;
  info.SampleRate = parameters->sample_rate;
  info.SampleFormat = parameters->format;
  return info;
}

TVideoStreamInfo TCustomAVProbe::GetVideoStreamInfo(int index) {
  TVideoStreamInfo info;
  if (!FillCommon(index, AVMEDIA_TYPE_VIDEO, info)) return info;
  const AVStream* stream = m_context->streams[index];
  const AVCodecParameters* parameters = stream->codecpar;
  info.Height = parameters->height;
  info.Width = parameters->width;
  const AVRational sar = parameters->sample_aspect_ratio;
  // Display aspect is the sample aspect times width over height. For example, SAR 64/45 at 720x576
  // gives 64/45 × 1.25 ≈ 1.778.
  info.AspectRatio = sar.num == 0 || sar.den == 0 || parameters->height == 0
                         ? 0.0f
                         : static_cast<float>(static_cast<double>(sar.num) / sar.den * parameters->width /
                                              parameters->height);
  info.PixelFormat = parameters->format;
  // The raw rational is returned as is, and its denominator may be 0.
  info.FrameRateNum = stream->r_frame_rate.num;
  info.FrameRateDen = stream->r_frame_rate.den;
  return info;
}

// Without a file this logs "file not loaded.". An out-of-range index just gives false with no
// message.
bool TCustomAVProbe::IsAudioStream(int index) {
  if (!RequireFile()) return false;
  return index >= 0 && index < m_streamCount &&
         m_context->streams[index]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO;
}

bool TCustomAVProbe::IsVideoStream(int index) {
  if (!RequireFile()) return false;
  return index >= 0 && index < m_streamCount &&
         m_context->streams[index]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO;
}

// IsVideoStream runs first, so a missing file or a bad index stops the check before the streams
// are read.
bool TCustomAVProbe::IsCoverPicture(int index) {
  return IsVideoStream(index) && (m_context->streams[index]->disposition & AV_DISPOSITION_ATTACHED_PIC);
}

std::string TCustomAVProbe::FileName() {
  if (!RequireFile()) return {};
  return m_context->url ? component::FromLibraryUrl(m_context->url) : std::string();
}

std::string TCustomAVProbe::FormatShortName() {
  if (!RequireFile()) return {};
  return m_context->iformat && m_context->iformat->name ? m_context->iformat->name : "";
}

// Both getters return -1 when no file is loaded, so the result is then -1 too.
int TAVProbe::DefaultStream() const {
  return FirstVideoStreamIndex() >= 0 ? FirstVideoStreamIndex() : FirstAudioStreamIndex();
}

// This does not call RequireFile: with no context it returns 0 and records no message.
std::int64_t TAVProbe::DefaultStreamStartTime() const {
  const AVFormatContext* context = Context();
  if (!context) return 0;
  const int stream = DefaultStream();
  // A stream's start is in that stream's time base, while the file's start is in microseconds, so
  // the unit depends on which branch is taken.
  const std::int64_t start = stream >= 0 ? context->streams[stream]->start_time : context->start_time;
  return start == AV_NOPTS_VALUE ? 0 : start;
}

}  // namespace reelsmith::probe
