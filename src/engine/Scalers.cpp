/*
 * Builds a libswscale scaler from a TScalerShape by setting its sizes, formats, flags and thread
 * count as named options before initialising it, and converts whole frames through it.
 * ScalePicture needs a context that MakeScaler returned.
 */
#include "engine/Scalers.h"

namespace reelsmith::engine {

ScalerContextPtr MakeScaler(const TScalerShape& shape) {
  const AVPixFmtDescriptor* source = ff::avutil.av_pix_fmt_desc_get(shape.sourceFormat);
  const bool rgbSource = !source || (source->flags & AV_PIX_FMT_FLAG_RGB);
  // A format without a descriptor counts as RGB. With threads 4, yuv420p keeps 4, while rgb24 or
  // an unknown format gets 1; threads 0 or less also becomes 1.
  const int threads = rgbSource || shape.threads < 1 ? 1 : shape.threads;

  ScalerContextPtr context(ff::swscale.sws_alloc_context());
  if (!context) return nullptr;
  SwsContext* const c = context.get();
  const struct {
    const char* name;
    std::int64_t value;
  } options[] = {
      {"srcw", shape.sourceWidth}, {"srch", shape.sourceHeight}, {"src_format", shape.sourceFormat},
      {"dstw", shape.width},       {"dsth", shape.height},       {"dst_format", shape.format},
      {"sws_flags", shape.flags},  {"threads", threads},
  };
  for (const auto& option : options)
    if (ff::avutil.av_opt_set_int(c, option.name, option.value, 0) < 0) return nullptr;
  if (ff::swscale.sws_init_context(c, nullptr, nullptr) < 0) return nullptr;
  return context;
}

bool ScalePicture(SwsContext& scaler, AVFrame& target, const AVFrame& source) {
  return ff::swscale.sws_scale_frame(&scaler, &target, &source) >= 0;
}

}  // namespace reelsmith::engine
