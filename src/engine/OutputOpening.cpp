// Opening an output: the muxer chosen by the forced format or the file
// name, one stream per media type the options and the inputs call for, the
// muxer settings, and the file itself. In join mode the one output is
// listed once per input.
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <ctime>
#include <exception>
#include <filesystem>
#include <memory>

#include "component/MediaText.h"
#include "component/WideName.h"
#include "engine/FFmpeg.h"

extern "C" {
#include <libavutil/error.h>
}

namespace reelsmith::engine {
namespace {

// Seconds since 1970 as the ISO 8601 UTC text of the "creation_time" tag.
std::string CreationTimeText(std::int64_t seconds) {
  const std::time_t time = static_cast<std::time_t>(seconds);
  std::tm utc{};
  gmtime_r(&time, &utc);
  char text[40] = "";
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S.000000Z", &utc);
  return text;
}

// A muxer private option; a muxer without it, or with a narrower range,
// keeps its own setting.
void SetMuxerOption(AVFormatContext* context, const char* name, std::int64_t value) {
  if (context->oformat->priv_class && context->priv_data) ff::avutil.av_opt_set_int(context->priv_data, name, value, 0);
}

// Seconds as the microseconds of an int field of the muxer: clamped to its
// range, so that a long delay is kept as the longest one instead of
// wrapping; a value that is not a number gives 0.
int MicrosecondsField(float seconds) {
  // Multiplied in float as it always was, so that the accepted values keep
  // their microseconds (0.7 gives 700000).
  const double microseconds = seconds * AV_TIME_BASE;
  if (std::isnan(microseconds)) return 0;
  return static_cast<int>(std::clamp(microseconds, double{INT_MIN}, double{INT_MAX}));
}

// Bitmap or text: the kind of subtitle a codec carries.
int SubtitleKind(AVCodecID codec) {
  const AVCodecDescriptor* descriptor = ff::avcodec.avcodec_descriptor_get(codec);
  return descriptor ? descriptor->props & (AV_CODEC_PROP_BITMAP_SUB | AV_CODEC_PROP_TEXT_SUB) : 0;
}

}  // namespace

bool TCustomFFmpeg::HasSubtitleOfKind(AVCodecID codec, bool firstInputOnly) const {
  const int kind = SubtitleKind(codec);
  const std::size_t inputs = firstInputOnly ? std::min<std::size_t>(1, m_inputFiles.size()) : m_inputFiles.size();
  for (std::size_t n = 0; n < inputs; ++n) {
    const AVFormatContext* context = m_inputFiles[n].context.get();
    for (unsigned i = 0; i < context->nb_streams; ++i) {
      const AVCodecParameters* parameters = context->streams[i]->codecpar;
      if (parameters->codec_type == AVMEDIA_TYPE_SUBTITLE && (SubtitleKind(parameters->codec_id) & kind)) return true;
    }
  }
  return m_inputFiles.empty();
}

int TCustomFFmpeg::open_output_file(const std::string& fileName, bool join) {
  if (m_join) {
    m_lastError = "Cannot join more than one output file.";
    return -1;
  }
  if (OutputCount() >= kMaxFiles) {
    m_lastError = "Too many output files (at most " + std::to_string(kMaxFiles) + ")";
    return -1;
  }
  m_opt.filtersInUse = !m_opt.videoFilters.empty();

  const std::string url = component::ToLibraryUrl(fileName);
  const AVOutputFormat* format = nullptr;
  if (!m_opt.formatName.empty()) {
    format = ff::avformat.av_guess_format(m_opt.formatName.c_str(), nullptr, nullptr);
    if (!format) {
      m_lastError = "Requested output format '" + m_opt.formatName + "' is not a suitable output format";
      return -1;
    }
    m_opt.formatName.clear();
  } else {
    format = ff::avformat.av_guess_format(nullptr, url.c_str(), nullptr);
    if (!format) {
      m_lastError = "Unable to find a suitable output format for '" + fileName + "'";
      return -1;
    }
  }

  // The output owns its context from here on; returning -1 before it is
  // listed frees both.
  auto output = std::make_shared<TOutputFile>();
  output->fileName = fileName;
  std::error_code ignored;
  output->absolutePath = std::filesystem::absolute(fileName, ignored).string();
  AVFormatContext* allocated = nullptr;
  const int made = ff::avformat.avformat_alloc_output_context2(&allocated, format, nullptr, url.c_str());
  output->context.reset(allocated);
  if (made < 0 || !allocated) throw FFmpegException("avformat_alloc_context failed");
  AVFormatContext* context = allocated;

  // Streams taken from a feed server ("ffm" over http) are left out: the
  // feed format no longer exists in the libraries.
  bool useVideo = format->video_codec != AV_CODEC_ID_NONE || m_opt.videoStreamCopy || !m_opt.videoCodecName.empty();
  bool useAudio = format->audio_codec != AV_CODEC_ID_NONE || m_opt.audioStreamCopy || !m_opt.audioCodecName.empty();
  bool useSubtitle =
      format->subtitle_codec != AV_CODEC_ID_NONE || m_opt.subtitleStreamCopy || !m_opt.subtitleCodecName.empty();
  if (!m_inputFiles.empty()) {
    TInputKinds kinds;
    try {
      kinds = check_audio_video_sub_inputs(join);
    } catch (const std::exception& error) {
      m_lastError = std::string("check_audio_video_sub_inputs fail: ") + error.what();
      return -1;
    }
    // A cover picture is no moving picture to encode, but a copied video
    // stream can carry it into a file that holds one (MP3, M4A).
    useVideo = useVideo && (kinds.video || (m_opt.videoStreamCopy && kinds.coverPicture));
    useAudio = useAudio && kinds.audio;
    useSubtitle = useSubtitle && kinds.subtitle;
  }
  // A subtitle stream the format would add by itself needs an input
  // subtitle its encoder can take: pictures cannot become text, nor text
  // pictures.
  if (useSubtitle && !m_opt.subtitleStreamCopy && m_opt.subtitleCodecName.empty() &&
      !HasSubtitleOfKind(format->subtitle_codec, join))
    useSubtitle = false;
  if (m_opt.audioDisable) useAudio = false;
  if (m_opt.videoDisable) useVideo = false;
  if (m_opt.subtitleDisable) useSubtitle = false;

  struct StreamKind {
    bool used;
    void (TCustomFFmpeg::*create)(TOutputFile&);
    const char* failure;
  };
  const StreamKind kinds[] = {{useVideo, &TCustomFFmpeg::new_video_stream, "new_video_stream fail: "},
                              {useAudio, &TCustomFFmpeg::new_audio_stream, "new_audio_stream fail: "},
                              {useSubtitle, &TCustomFFmpeg::new_subtitle_stream, "new_subtitle_stream fail: "}};
  for (const StreamKind& kind : kinds) {
    if (!kind.used) continue;
    try {
      (this->*kind.create)(*output);
    } catch (const std::exception& error) {
      m_lastError = kind.failure + std::string(error.what());
      return -1;
    }
  }

  // The metadata conversion tables of the old libraries are gone; tags are
  // written under their own names. Given tags win over the recording time.
  if (m_opt.recordingTimestamp != 0)
    ff::avutil.av_dict_set(&context->metadata, "creation_time", CreationTimeText(m_opt.recordingTimestamp).c_str(), 0);
  for (auto pair = m_opt.metadata.rbegin(); pair != m_opt.metadata.rend(); ++pair)
    ff::avutil.av_dict_set(&context->metadata, pair->first.c_str(), pair->second.c_str(), 0);
  m_opt.metadata.clear();

  if ((format->flags & AVFMT_NEEDNUMBER) && !ff::avformat.av_filename_number_test(url.c_str())) {
    m_lastError = fileName + ": " + component::LibraryErrorText(AVERROR(EDOM));
    return -1;
  }

  // Muxer settings come before the file is created, so that no failure can
  // follow its creation and leave an empty file behind.
  context->max_delay = MicrosecondsField(m_opt.muxMaxDelay);
  SetMuxerOption(context, "preload", MicrosecondsField(m_opt.muxPreload));
  SetMuxerOption(context, "loop", m_opt.loopOutput);
  context->flags |= AVFMT_FLAG_NONBLOCK;
  apply_context_options(context, m_formatOptions.get(), AV_OPT_FLAG_ENCODING_PARAM);
  if (format->priv_class && context->priv_data)
    apply_private_options(context->priv_data, TPrivateOptionKind::Muxer, AV_OPT_FLAG_ENCODING_PARAM);

  // An existing file is replaced without asking.
  context->interrupt_callback = m_io.OutputCallback();
  if (!(format->flags & AVFMT_NOFILE)) {
    const int opened =
        ff::avformat.avio_open2(&context->pb, url.c_str(), AVIO_FLAG_WRITE, &context->interrupt_callback, nullptr);
    if (opened < 0) {
      m_lastError = fileName + ": " + component::LibraryErrorText(opened);
      return -1;
    }
  }
  m_opt.streamIds.fill(0);
  m_outputFiles.push_back(output);

  if (join && InputCount() > 1) {
    m_join = true;
    std::int64_t total = -1;
    for (const TInputFile& input : m_inputFiles)
      if (input.context->duration != AV_NOPTS_VALUE) total = (total < 0 ? 0 : total) + input.context->duration;
    m_expectedTotalDuration = total;
    // Output number i serves input number i.
    for (int i = 1; i < InputCount(); ++i) m_outputFiles.push_back(output);
  }
  return OutputCount();
}

}  // namespace reelsmith::engine
