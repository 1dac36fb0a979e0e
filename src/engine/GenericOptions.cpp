// The generic option store: codec, format and scaler options set by name
// before the real contexts exist, held in option contexts (and, for
// options private to one encoder or muxer, in pending lists) and copied
// into each real context as it is configured.
#include <algorithm>
#include <cstring>

#include "component/FFmpegLogger.h"
#include "engine/FFmpeg.h"
#include "engine/ValueText.h"

namespace reelsmith::engine {

using component::FFLogger;

namespace {

// The option flags that mark an option as belonging to a media type; data
// and attachment contexts take any option.
constexpr int kTypeFlags[AVMEDIA_TYPE_NB] = {AV_OPT_FLAG_VIDEO_PARAM, AV_OPT_FLAG_AUDIO_PARAM, 0,
                                             AV_OPT_FLAG_SUBTITLE_PARAM, 0};

// A throwaway object of an encoder's or muxer's private class with its
// defaults, on which a pending value is tried before it is accepted.
class PrivateOptionProbe {
 public:
  explicit PrivateOptionProbe(const AVCodec* encoder) : m_codec(ff::avcodec.avcodec_alloc_context3(encoder)) {}
  explicit PrivateOptionProbe(const AVOutputFormat* muxer) {
    ff::avformat.avformat_alloc_output_context2(&m_format, muxer, nullptr, nullptr);
  }
  ~PrivateOptionProbe() {
    if (m_codec) ff::avcodec.avcodec_free_context(&m_codec);
    if (m_format) ff::avformat.avformat_free_context(m_format);
  }
  PrivateOptionProbe(const PrivateOptionProbe&) = delete;
  PrivateOptionProbe& operator=(const PrivateOptionProbe&) = delete;

  void* PrivateData() const {
    if (m_codec) return m_codec->priv_data;
    return m_format ? m_format->priv_data : nullptr;
  }

 private:
  AVCodecContext* m_codec = nullptr;
  AVFormatContext* m_format = nullptr;
};

}  // namespace

void TCustomFFmpeg::CreateOptionContexts() {
  for (int type = 0; type < AVMEDIA_TYPE_NB; ++type) {
    m_codecOptions[type].reset(ff::avcodec.avcodec_alloc_context3(nullptr));
    if (!m_codecOptions[type]) throw FFmpegException("avcodec_alloc_context failed");
    m_codecOptions[type]->codec_type = static_cast<AVMediaType>(type);
  }
  m_formatOptions.reset(ff::avformat.avformat_alloc_context());
  if (!m_formatOptions) throw FFmpegException("avformat_alloc_context failed");
  m_scalerOptions.reset(ff::swscale.sws_alloc_context());
  if (!m_scalerOptions) throw FFmpegException("sws_alloc_context failed");
  ff::avutil.av_opt_set_int(m_scalerOptions.get(), "sws_flags", m_opt.swsFlags, 0);
}

// Tries `name` as a private option of the encoder (or muxer) chosen so far
// for `kind`. False when there is none or it does not know the name;
// otherwise `result` is the outcome of setting the value, and an accepted
// pair is kept (replacing an earlier value of the same option).
bool TCustomFFmpeg::SetPrivateOption(TPrivateOptionKind kind, const std::string& name, const std::string& value,
                                     int& result) {
  static constexpr AVMediaType kKindTypes[] = {AVMEDIA_TYPE_VIDEO, AVMEDIA_TYPE_AUDIO, AVMEDIA_TYPE_SUBTITLE};
  const AVClass* const* privateClass = nullptr;
  const AVCodec* encoder = nullptr;
  const AVOutputFormat* muxer = nullptr;
  if (kind == TPrivateOptionKind::Muxer) {
    if (m_opt.formatName.empty()) return false;
    muxer = ff::avformat.av_guess_format(m_opt.formatName.c_str(), nullptr, nullptr);
    if (!muxer || !muxer->priv_class) return false;
    privateClass = &muxer->priv_class;
  } else {
    const std::string& codecName = kind == TPrivateOptionKind::Video   ? m_opt.videoCodecName
                                   : kind == TPrivateOptionKind::Audio ? m_opt.audioCodecName
                                                                       : m_opt.subtitleCodecName;
    if (codecName.empty()) return false;
    encoder = ff::avcodec.avcodec_find_encoder_by_name(codecName.c_str());
    if (!encoder || !encoder->priv_class || encoder->type != kKindTypes[static_cast<int>(kind)]) return false;
    privateClass = &encoder->priv_class;
  }
  const AVOption* option =
      ff::avutil.av_opt_find(const_cast<AVClass**>(privateClass), name.c_str(), nullptr, 0, AV_OPT_SEARCH_FAKE_OBJ);
  if (!option) return false;

  PrivateOptionProbe probe = encoder ? PrivateOptionProbe(encoder) : PrivateOptionProbe(muxer);
  result = probe.PrivateData() ? ff::avutil.av_opt_set(probe.PrivateData(), option->name, value.c_str(), 0)
                               : AVERROR(ENOMEM);
  if (result >= 0) {
    auto& pending = m_privateOptions[static_cast<int>(kind)];
    std::erase_if(pending, [&](const TPendingOption& p) { return p.name == option->name; });
    pending.push_back({option->name, value});
  }
  return true;
}

bool TCustomFFmpeg::set_generic_option(const std::string& name, const std::string& value) {
  if (TrimBlanks(name).empty() || TrimBlanks(value).empty()) return false;
  if (!m_codecOptions[AVMEDIA_TYPE_VIDEO]) return false;  // no option contexts before ResetTask

  const char* found = nullptr;  // the option's own name, as the contexts know it
  int result = 0;

  // An option of the chosen encoder or muxer shadows a generic option of the
  // same name, as it does when the library itself searches a context.
  bool privateKnown = false;
  for (int kind = 0; kind < kPrivateOptionKinds && result >= 0; ++kind)
    if (SetPrivateOption(static_cast<TPrivateOptionKind>(kind), name, value, result)) privateKnown = true;

  if (!privateKnown) {
    for (int type = 0; type < AVMEDIA_TYPE_NB && result >= 0; ++type) {
      AVCodecContext* context = m_codecOptions[type].get();
      const AVOption* option = ff::avutil.av_opt_find(context, name.c_str(), nullptr, kTypeFlags[type], 0);
      if (option) {
        found = option->name;
        result = ff::avutil.av_opt_set(context, name.c_str(), value.c_str(), 0);
      }
    }
    if (!found && result >= 0) {
      for (void* context : {static_cast<void*>(m_formatOptions.get()), static_cast<void*>(m_scalerOptions.get())}) {
        const AVOption* option = ff::avutil.av_opt_find(context, name.c_str(), nullptr, 0, 0);
        if (option) {
          found = option->name;
          result = ff::avutil.av_opt_set(context, name.c_str(), value.c_str(), 0);
          break;
        }
      }
    }
    // "ab", "vb", "sfoo": the option without its type letter, for that type.
    if (!found && result >= 0 && name.size() > 1 && (name[0] == 'a' || name[0] == 'v' || name[0] == 's')) {
      const AVMediaType type = name[0] == 'a'   ? AVMEDIA_TYPE_AUDIO
                               : name[0] == 'v' ? AVMEDIA_TYPE_VIDEO
                                                : AVMEDIA_TYPE_SUBTITLE;
      const TPrivateOptionKind kind = name[0] == 'a'   ? TPrivateOptionKind::Audio
                                      : name[0] == 'v' ? TPrivateOptionKind::Video
                                                       : TPrivateOptionKind::Subtitle;
      const std::string bare = name.substr(1);
      if (SetPrivateOption(kind, bare, value, result)) {
        privateKnown = true;
      } else {
        const AVOption* option = ff::avutil.av_opt_find(m_codecOptions[type].get(), bare.c_str(), nullptr, 0, 0);
        if (option) {
          found = option->name;
          result = ff::avutil.av_opt_set(m_codecOptions[type].get(), bare.c_str(), value.c_str(), 0);
        }
      }
    }
  }

  if ((found || privateKnown) && result < 0) {
    ff::avutil.av_log(nullptr, AV_LOG_ERROR, "Invalid value \"%s\" for option \"%s\"\n", value.c_str(), name.c_str());
    return false;
  }
  if (!found && !privateKnown) return false;

  if (found && std::find(m_setOptionNames.begin(), m_setOptionNames.end(), found) == m_setOptionNames.end())
    m_setOptionNames.emplace_back(found);
  std::int64_t videoDebug = 0, formatDebug = 0;
  ff::avutil.av_opt_get_int(m_codecOptions[AVMEDIA_TYPE_VIDEO].get(), "debug", 0, &videoDebug);
  ff::avutil.av_opt_get_int(m_formatOptions.get(), "fdebug", 0, &formatDebug);
  if (videoDebug != 0 || formatDebug != 0) FFLogger().SetLogLevel(component::llDebug);
  return true;
}

void TCustomFFmpeg::apply_context_options(void* target, void* source, int mask) {
  if (!target || !source) return;
  for (const std::string& name : m_setOptionNames) {
    const AVOption* option = ff::avutil.av_opt_find(source, name.c_str(), nullptr, 0, 0);
    if (!option || (option->flags & mask) != mask) continue;
    std::uint8_t* text = nullptr;
    if (ff::avutil.av_opt_get(source, name.c_str(), 0, &text) >= 0 && text)
      ff::avutil.av_opt_set(target, name.c_str(), reinterpret_cast<const char*>(text), 0);
    ff::avutil.av_free(text);
  }
}

void TCustomFFmpeg::apply_private_options(void* privateData, TPrivateOptionKind kind, int mask) {
  if (!privateData) return;
  for (const TPendingOption& pending : m_privateOptions[static_cast<int>(kind)]) {
    const AVOption* option = ff::avutil.av_opt_find(privateData, pending.name.c_str(), nullptr, 0, 0);
    if (option && (option->flags & mask) == mask)
      ff::avutil.av_opt_set(privateData, pending.name.c_str(), pending.value.c_str(), 0);
  }
}

}  // namespace reelsmith::engine
