// Opening an input: the demuxer with the current input options, its stream
// facts copied into the option state as the defaults of the outputs, and
// one decoder slot per stream.
#include <algorithm>
#include <cmath>
#include <mutex>
#include <utility>

#include "component/FFmpegLoader.h"
#include "component/MediaText.h"
#include "component/WideName.h"
#include "engine/FFmpeg.h"
#include "engine/RunText.h"

namespace reelsmith::engine {
namespace {

using component::llInfo;
using component::llVerbose;

// Demuxer options being collected for avformat_open_input, which takes what
// the demuxer knows and leaves the rest in the dictionary.
class DemuxerOptions {
 public:
  // format: the forced demuxer, whose private options decide what is
  // offered; nullptr when the demuxer is probed and chooses for itself.
  explicit DemuxerOptions(const AVInputFormat* format) : m_format(format) {}
  ~DemuxerOptions() { ff::avutil.av_dict_free(&m_options); }
  DemuxerOptions(const DemuxerOptions&) = delete;
  DemuxerOptions& operator=(const DemuxerOptions&) = delete;

  bool Known(const char* name) const {
    if (!m_format) return true;
    if (!m_format->priv_class) return false;
    const AVClass* const* fakeObject = &m_format->priv_class;
    return ff::avutil.av_opt_find(const_cast<AVClass**>(fakeObject), name, nullptr, 0, AV_OPT_SEARCH_FAKE_OBJ) !=
           nullptr;
  }
  void Offer(const char* name, const std::string& value) {
    if (Known(name)) ff::avutil.av_dict_set(&m_options, name, value.c_str(), 0);
  }
  AVDictionary** Address() { return &m_options; }

 private:
  const AVInputFormat* m_format;
  AVDictionary* m_options = nullptr;
};

bool IsFieldTimed(AVCodecID id) {
  // The decoders of these codecs count time in fields: two ticks of the
  // codec time base per frame.
  return id == AV_CODEC_ID_H264 || id == AV_CODEC_ID_MPEG1VIDEO || id == AV_CODEC_ID_MPEG2VIDEO;
}

// The shortest time between two pictures the container's index lists, in
// seconds; 0 when it lists fewer than two.
double ShortestPictureGap(AVStream* stream) {
  const int count = ff::avformat.avformat_index_get_entries_count(stream);
  std::int64_t shortest = 0;
  const AVIndexEntry* previous = nullptr;
  for (int i = 0; i < count; ++i) {
    const AVIndexEntry* entry = ff::avformat.avformat_index_get_entry(stream, i);
    if (!entry) break;
    if (previous && entry->timestamp > previous->timestamp) {
      const std::int64_t gap = entry->timestamp - previous->timestamp;
      if (shortest == 0 || gap < shortest) shortest = gap;
    }
    previous = entry;
  }
  return static_cast<double>(shortest) * av_q2d(stream->time_base);
}

// The picture rate the outputs default to: the stream's base rate (the
// rate the libraries guess all its timestamps fit), unless that rate cannot
// describe the pictures of a variable-rate stream. Its frames may be longer
// than the shortest gap between two pictures of the container's index (or,
// without an index, it may be below the average rate): pictures would be
// dropped. Or it may be a grid of timestamps rather than of pictures, three
// times the rate the pictures need or more (and above 60): every picture
// would be repeated. Then the rate whose frames are as short as that
// shortest gap (at least the average rate) keeps every picture, rounded up
// to whole pictures a second.
AVRational PictureRate(AVStream* stream) {
  const AVRational base = stream->r_frame_rate;
  const AVRational average = stream->avg_frame_rate;
  if (average.num <= 0 || average.den <= 0) return base;
  const double gap = ShortestPictureGap(stream);
  const double needed = std::max(av_q2d(average), gap > 0 ? 1.0 / gap : 0.0);
  const bool baseKnown = base.num > 0 && base.den > 0;
  const double baseRate = baseKnown ? av_q2d(base) : 0.0;
  const bool dropsPictures = baseRate < needed * 0.99;
  const bool repeatsPictures = baseRate >= needed * 3.0 && baseRate > 60.0;
  if (baseKnown && !dropsPictures && !repeatsPictures) return base;
  return AVRational{static_cast<int>(std::ceil(needed - 0.001)), 1};
}

}  // namespace

bool TCustomFFmpeg::open_input_file(const std::string& fileName) {
  // The per-input tables (timestamp scales among them) have room for this many.
  if (InputCount() >= kMaxFiles) {
    m_lastError = "Too many input files (at most " + std::to_string(kMaxFiles) + ")";
    return false;
  }
  const AVInputFormat* format = nullptr;
  if (!m_opt.formatName.empty()) {
    format = ff::avformat.av_find_input_format(m_opt.formatName.c_str());
    if (!format) throw FFmpegException("Unknown input format: \"" + m_opt.formatName + "\"");
    m_opt.formatName.clear();
  }

  FormatContextPtr allocated(ff::avformat.avformat_alloc_context());
  if (!allocated) throw FFmpegException("avformat_alloc_context failed");

  // Every return of false from here on forgets the codec names too.
  auto fail = [this](std::string reason) {
    m_lastError = std::move(reason);
    m_opt.videoCodecName.clear();
    m_opt.audioCodecName.clear();
    m_opt.subtitleCodecName.clear();
    return false;
  };
  if (std::string refused = component::IrregularInputError(fileName, format); !refused.empty())
    return fail(std::move(refused));

  // The picture, sound and capture facts reach raw, image and capture
  // demuxers as their private options; only values that were given are
  // offered, so a demuxer's own defaults stay otherwise.
  DemuxerOptions demuxerOptions(format);
  if (m_opt.audioSampleRate > 0) demuxerOptions.Offer("sample_rate", std::to_string(m_opt.audioSampleRate));
  if (m_opt.audioChannels > 0) {
    if (format && demuxerOptions.Known("ch_layout")) {
      AVChannelLayout layout{};
      ff::avutil.av_channel_layout_default(&layout, m_opt.audioChannels);
      char text[64] = "";
      ff::avutil.av_channel_layout_describe(&layout, text, sizeof text);
      ff::avutil.av_channel_layout_uninit(&layout);
      demuxerOptions.Offer("ch_layout", text);
    } else {
      demuxerOptions.Offer("channels", std::to_string(m_opt.audioChannels));
    }
  }
  if (m_opt.frameWidth > 0 && m_opt.frameHeight > 0)
    demuxerOptions.Offer("video_size", std::to_string(m_opt.frameWidth) + "x" + std::to_string(m_opt.frameHeight));
  if (m_opt.framePixelFormat >= 0)
    if (const char* name = ff::avutil.av_get_pix_fmt_name(static_cast<AVPixelFormat>(m_opt.framePixelFormat)))
      demuxerOptions.Offer("pixel_format", name);
  if (m_opt.frameRateNum > 0 && m_opt.frameRateDen > 0)
    demuxerOptions.Offer("framerate", std::to_string(m_opt.frameRateNum) + "/" + std::to_string(m_opt.frameRateDen));
  if (m_opt.videoChannel != 0) demuxerOptions.Offer("channel", std::to_string(m_opt.videoChannel));
  if (!m_opt.videoStandard.empty()) demuxerOptions.Offer("standard", m_opt.videoStandard);
  if (m_opt.loopInput) demuxerOptions.Offer("loop", "1");

  apply_context_options(allocated.get(), m_formatOptions.get(), AV_OPT_FLAG_DECODING_PARAM);

  const AVCodec* videoDecoder = nullptr;
  const AVCodec* audioDecoder = nullptr;
  const AVCodec* subtitleDecoder = nullptr;
  if (!find_codec(m_opt.videoCodecName, AVMEDIA_TYPE_VIDEO, false,
                  m_codecOptions[AVMEDIA_TYPE_VIDEO]->strict_std_compliance, videoDecoder) ||
      !find_codec(m_opt.audioCodecName, AVMEDIA_TYPE_AUDIO, false,
                  m_codecOptions[AVMEDIA_TYPE_AUDIO]->strict_std_compliance, audioDecoder) ||
      !find_codec(m_opt.subtitleCodecName, AVMEDIA_TYPE_SUBTITLE, false,
                  m_codecOptions[AVMEDIA_TYPE_SUBTITLE]->strict_std_compliance, subtitleDecoder))
    return fail(m_lastError);
  if (videoDecoder) {
    allocated->video_codec_id = videoDecoder->id;
    allocated->video_codec = videoDecoder;
  }
  if (audioDecoder) {
    allocated->audio_codec_id = audioDecoder->id;
    allocated->audio_codec = audioDecoder;
  }
  if (subtitleDecoder) {
    allocated->subtitle_codec_id = subtitleDecoder->id;
    allocated->subtitle_codec = subtitleDecoder;
  }
  if (m_opt.pgmyuv) {
    allocated->video_codec_id = AV_CODEC_ID_PGMYUV;
    allocated->video_codec = nullptr;
  }
  allocated->flags |= AVFMT_FLAG_NONBLOCK;
  allocated->interrupt_callback = m_io.InputCallback();
  // Opening reads the start of the input: a stop request ends a wait there too.
  TIoWatch::TCall reading(m_io, TIoWatch::TCallKind::Read);

  // avformat_open_input frees the context when it fails, so ownership
  // passes to it for the call and comes back only on success.
  const std::string url = component::ToLibraryUrl(fileName);
  AVFormatContext* opening = allocated.release();
  const int opened = ff::avformat.avformat_open_input(&opening, url.c_str(), format, demuxerOptions.Address());
  if (opened < 0) return fail(fileName + ": " + component::LibraryErrorText(opened));
  component::InputFormatPtr context(opening);

  if (m_opt.optProgramId != 0) {
    for (unsigned i = 0; i < context->nb_streams; ++i) context->streams[i]->discard = AVDISCARD_ALL;
    bool found = false;
    for (unsigned i = 0; i < context->nb_programs; ++i) {
      AVProgram* program = context->programs[i];
      if (program->id != m_opt.optProgramId) {
        program->discard = AVDISCARD_ALL;
        continue;
      }
      found = true;
      for (unsigned j = 0; j < program->nb_stream_indexes; ++j)
        context->streams[program->stream_index[j]]->discard = AVDISCARD_DEFAULT;
    }
    if (!found) return fail("Specified program id not found");
    m_opt.optProgramId = 0;
  }

  int probed = 0;
  {
    std::lock_guard lock(component::CodecLock());
    probed = ff::avformat.avformat_find_stream_info(context.get(), nullptr);
  }
  if (probed < 0 && m_opt.verbose >= 0) {
    const std::string reason = fileName + ": could not find codec parameters";
    Log(llVerbose, reason);
    return fail(reason);
  }

  std::int64_t timestamp = m_opt.startTime;
  if (context->start_time != AV_NOPTS_VALUE) timestamp += context->start_time;
  if (m_opt.startTime != 0) {
    const int sought = ff::avformat.av_seek_frame(context.get(), -1, timestamp, AVSEEK_FLAG_BACKWARD);
    if (sought < 0 && m_opt.verbose > 0)
      LogFmt(llVerbose, "%s: could not seek to position %0.3f", fileName.c_str(),
             static_cast<double>(timestamp) / AV_TIME_BASE);
  }
  const bool sought = m_opt.startTime != 0;
  m_opt.startTime = 0;

  // Decoder contexts are created and configured (generic decoder options,
  // thread count, low resolution, motion-vector debugging) when the run
  // sets the streams up; here only the facts the outputs default to are
  // read from each stream's parameters.
  std::vector<const AVCodec*> decoders;
  // With several video streams (a motion photo's stills beside its movie),
  // the outputs default to the facts of the one the stream mapping takes.
  int mainVideo = ff::avformat.av_find_best_stream(context.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (mainVideo >= 0 && IsCoverPicture(context->streams[mainVideo])) mainVideo = -1;
  for (unsigned i = 0; i < context->nb_streams; ++i) {
    AVStream* stream = context->streams[i];
    AVCodecParameters* parameters = stream->codecpar;
    // A cover picture gives the outputs no defaults: its size and its
    // nominal rate are not those of a moving picture.
    if (IsCoverPicture(stream)) {
      decoders.push_back(nullptr);
      continue;
    }
    switch (parameters->codec_type) {
      case AVMEDIA_TYPE_VIDEO: {
        decoders.push_back(videoDecoder);
        if (m_opt.videoDisable)
          stream->discard = AVDISCARD_ALL;
        else if (m_opt.videoDiscard != 0)
          stream->discard = static_cast<AVDiscard>(m_opt.videoDiscard);
        if (mainVideo >= 0 && static_cast<int>(i) != mainVideo) break;
        m_opt.frameHeight = parameters->height;
        m_opt.frameWidth = parameters->width;
        const AVRational sampleAspect =
            stream->sample_aspect_ratio.num != 0 ? stream->sample_aspect_ratio : parameters->sample_aspect_ratio;
        float aspect = sampleAspect.num != 0 && sampleAspect.den != 0
                           ? static_cast<float>(sampleAspect.num) / static_cast<float>(sampleAspect.den)
                           : 0.0f;
        if (m_opt.frameWidth * m_opt.frameHeight != 0)
          aspect = aspect != 0.0f
                       ? static_cast<float>(m_opt.frameWidth) * aspect / static_cast<float>(m_opt.frameHeight)
                       : static_cast<float>(m_opt.frameWidth) / static_cast<float>(m_opt.frameHeight);
        else if (aspect == 0.0f)
          aspect = 4.0f / 3.0f;
        m_opt.frameAspectRatio = aspect;
        if (parameters->format == AV_PIX_FMT_NONE) parameters->format = AV_PIX_FMT_YUV420P;
        m_opt.framePixelFormat = parameters->format;
        if (const int lowres = m_codecOptions[AVMEDIA_TYPE_VIDEO]->lowres; lowres > 0) {
          m_opt.frameWidth >>= lowres;
          m_opt.frameHeight >>= lowres;
        }
        // The codec time base stands for the rate the decoder counts in;
        // an unknown one (numerator 0) says nothing.
        const AVRational codecBase = ff::avformat.av_stream_get_codec_timebase(stream);
        const AVRational realRate = stream->r_frame_rate;
        const int ticksPerFrame = IsFieldTimed(parameters->codec_id) ? 2 : 1;
        if (codecBase.num != 0 && (codecBase.den != realRate.num * ticksPerFrame || codecBase.num != realRate.den) &&
            m_opt.verbose >= 0)
          LogFmt(llInfo,
                 "Seems stream %d codec frame rate differs from container frame rate: %2.2f (%d/%d) -> %2.2f (%d/%d)",
                 static_cast<int>(i), static_cast<double>(codecBase.den) / codecBase.num, codecBase.den, codecBase.num,
                 realRate.den != 0 ? static_cast<double>(realRate.num) / realRate.den : 0.0, realRate.num,
                 realRate.den);
        const AVRational pictureRate = PictureRate(stream);
        if (av_cmp_q(pictureRate, realRate) != 0 && m_opt.verbose >= 0)
          LogFmt(llInfo, "Stream %d has a variable frame rate: %d/%d pictures a second instead of its base rate %d/%d",
                 static_cast<int>(i), pictureRate.num, pictureRate.den, realRate.num, realRate.den);
        m_opt.frameRateNum = pictureRate.num;
        m_opt.frameRateDen = pictureRate.den;
        break;
      }
      case AVMEDIA_TYPE_AUDIO:
        m_opt.channelLayout = parameters->ch_layout.order == AV_CHANNEL_ORDER_NATIVE ? parameters->ch_layout.u.mask : 0;
        m_opt.audioChannels = parameters->ch_layout.nb_channels;
        m_opt.audioSampleRate = parameters->sample_rate;
        m_opt.audioSampleFormat = parameters->format;
        decoders.push_back(audioDecoder);
        if (m_opt.audioDisable) stream->discard = AVDISCARD_ALL;
        break;
      case AVMEDIA_TYPE_SUBTITLE:
        decoders.push_back(subtitleDecoder);
        if (m_opt.subtitleDisable) stream->discard = AVDISCARD_ALL;
        break;
      case AVMEDIA_TYPE_DATA:
      case AVMEDIA_TYPE_ATTACHMENT:
      case AVMEDIA_TYPE_UNKNOWN:
        // No decoder, but the slot keeps the list numbered like the streams.
        decoders.push_back(nullptr);
        break;
      default: throw FFmpegException("invalid codec_type");
    }
  }

  if (context->duration != AV_NOPTS_VALUE && context->duration > m_expectedTotalDuration)
    m_expectedTotalDuration = context->duration;

  const int index = InputCount();
  if (m_opt.verbose >= 0) ff::avformat.av_dump_format(context.get(), index, url.c_str(), 0);
  TInputFile input;
  input.context = std::move(context);
  input.fileName = fileName;
  input.tsOffset = m_opt.copyTs ? m_opt.inputTsOffset : m_opt.inputTsOffset - timestamp;
  if (sought) input.startMark = timestamp + input.tsOffset;
  m_inputFiles.push_back(std::move(input));
  m_inputCodecs.insert(m_inputCodecs.end(), decoders.begin(), decoders.end());

  m_opt.videoChannel = 0;
  m_opt.videoCodecName.clear();
  m_opt.audioCodecName.clear();
  m_opt.subtitleCodecName.clear();
  return true;
}

TCustomFFmpeg::TInputKinds TCustomFFmpeg::check_audio_video_sub_inputs(bool firstInputOnly) {
  TInputKinds kinds;
  const std::size_t inputs = firstInputOnly ? std::min<std::size_t>(1, m_inputFiles.size()) : m_inputFiles.size();
  for (std::size_t n = 0; n < inputs; ++n) {
    const AVFormatContext* context = m_inputFiles[n].context.get();
    for (unsigned i = 0; i < context->nb_streams; ++i) {
      switch (context->streams[i]->codecpar->codec_type) {
        case AVMEDIA_TYPE_VIDEO:
          (IsCoverPicture(context->streams[i]) ? kinds.coverPicture : kinds.video) = true;
          break;
        case AVMEDIA_TYPE_AUDIO: kinds.audio = true; break;
        case AVMEDIA_TYPE_SUBTITLE: kinds.subtitle = true; break;
        case AVMEDIA_TYPE_DATA:
        case AVMEDIA_TYPE_ATTACHMENT:
        case AVMEDIA_TYPE_UNKNOWN: break;
        default: throw FFmpegException("invalid codec_type of input file");
      }
    }
  }
  return kinds;
}

}  // namespace reelsmith::engine
