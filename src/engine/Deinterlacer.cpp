/*
 * Each picture is pushed into a graph of a buffer source, the pp filter in "fd" mode and a buffer
 * sink, and one picture is pulled straight back out. Configure builds and links that graph for one
 * size and format and records them only on success. Process rebuilds it whenever a picture
 * differs. Reset frees the graph and clears the record, so the next picture builds anew.
 */
#include "engine/Deinterlacer.h"

#include <cstdio>

namespace reelsmith::engine {

bool TDeinterlacer::Process(const AVFrame& picture, AVFrame& out) {
  // After a failed Configure, Reset has left m_format at -1, so the next picture always tries to
  // build again.
  if (!m_graph || picture.width != m_width || picture.height != m_height || picture.format != m_format) {
    if (!Configure(picture)) return false;
  }
  // The source takes a reference of its own; the picture stays untouched.
  if (ff::avfilter.av_buffersrc_add_frame_flags(m_source, const_cast<AVFrame*>(&picture),
                                                AV_BUFFERSRC_FLAG_KEEP_REF) < 0)
    return false;
  // `out` is released before the sink fills it; false when the sink gives no picture.
  ff::avutil.av_frame_unref(&out);
  return ff::avfilter.av_buffersink_get_frame(m_sink, &out) >= 0;
}

bool TDeinterlacer::Configure(const AVFrame& picture) {
  Reset();
  const AVFilter* buffer = ff::avfilter.avfilter_get_by_name("buffer");
  const AVFilter* postprocess = ff::avfilter.avfilter_get_by_name("pp");
  const AVFilter* bufferSink = ff::avfilter.avfilter_get_by_name("buffersink");
  m_graph.reset(ff::avfilter.avfilter_graph_alloc());
  if (!buffer || !postprocess || !bufferSink || !m_graph) return false;

  // A picture with no known aspect (numerator 0) is described as square, 1/1.
  const AVRational aspect = picture.sample_aspect_ratio.num > 0 ? picture.sample_aspect_ratio : AVRational{1, 1};
  char arguments[160];
  std::snprintf(arguments, sizeof arguments, "video_size=%dx%d:pix_fmt=%d:time_base=1/%d:pixel_aspect=%d/%d",
                picture.width, picture.height, picture.format, AV_TIME_BASE, aspect.num, aspect.den);
  AVFilterContext* deinterlace = nullptr;
  // The output keeps the picture's format; formats the filter cannot take
  // are converted to one it can and back by the graph.
  const int format = picture.format;
  const bool built =
      ff::avfilter.avfilter_graph_create_filter(&m_source, buffer, "src", arguments, nullptr, m_graph.get()) >= 0 &&
      ff::avfilter.avfilter_graph_create_filter(&deinterlace, postprocess, "deinterlace", "fd", nullptr,
                                                m_graph.get()) >= 0 &&
      ff::avfilter.avfilter_graph_create_filter(&m_sink, bufferSink, "out", nullptr, nullptr, m_graph.get()) >= 0 &&
      ff::avutil.av_opt_set_bin(m_sink, "pix_fmts", reinterpret_cast<const std::uint8_t*>(&format), sizeof format,
                                AV_OPT_SEARCH_CHILDREN) >= 0 &&
      ff::avfilter.avfilter_link(m_source, 0, deinterlace, 0) >= 0 &&
      ff::avfilter.avfilter_link(deinterlace, 0, m_sink, 0) >= 0 &&
      ff::avfilter.avfilter_graph_config(m_graph.get(), nullptr) >= 0;
  // A failure at any step frees the partly built graph, so Process never uses half-linked filters.
  if (!built) {
    Reset();
    return false;
  }
  m_width = picture.width;
  m_height = picture.height;
  m_format = picture.format;
  return true;
}

void TDeinterlacer::Reset() {
  m_graph.reset();
  m_source = nullptr;
  m_sink = nullptr;
  m_width = m_height = 0;
  m_format = -1;
}

}  // namespace reelsmith::engine
