// The video filter graph of an output stream ("vf"): the decoded pictures
// of its source enter a buffer source, pass the crop and scale the options
// ask for and the user's graph text, and leave through a sink that gives
// the encoder's pixel format. Each filtered output stream has a graph of
// its own, sized for its encoder; the graph belongs to the task, the
// output stream keeps its ends.
#include <cstdio>
#include <utility>

#include "engine/FFmpeg.h"

namespace reelsmith::engine {

using component::llError;

namespace {

std::string ErrorText(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  ff::avutil.av_strerror(code, text, sizeof text);
  return text;
}

// Both lists end up freed whatever the parser did with them.
struct TInOutList {
  AVFilterInOut* list = nullptr;
  ~TInOutList() { ff::avfilter.avfilter_inout_free(&list); }
};

}  // namespace

int TCustomFFmpeg::configure_video_filters(TInputStream& ist, TOutputStream& ost) {
  AVCodecContext* encoder = ost.codec;
  const AVCodecParameters* input = ist.stream->codecpar;
  const AVCodecContext* decoder = ist.decoder.get();
  const int width = decoder ? decoder->width : input->width;
  const int height = decoder ? decoder->height : input->height;
  const int format = decoder ? decoder->pix_fmt : input->format;
  AVRational aspect = decoder ? decoder->sample_aspect_ratio : input->sample_aspect_ratio;
  if (aspect.num == 0) aspect = AVRational{0, 1};

  ost.filterSource = ost.filterSink = nullptr;
  FilterGraphPtr owner(ff::avfilter.avfilter_graph_alloc());
  AVFilterGraph* graph = owner.get();
  auto failed = [this](int code) {
    m_lastError = ErrorText(code);
    return -1;
  };
  if (!graph) return failed(AVERROR(ENOMEM));

  auto create = [&](AVFilterContext*& context, const char* filterName, const char* name, const std::string& arguments) {
    const AVFilter* filter = ff::avfilter.avfilter_get_by_name(filterName);
    if (!filter) return AVERROR_FILTER_NOT_FOUND;
    return ff::avfilter.avfilter_graph_create_filter(&context, filter, name,
                                                     arguments.empty() ? nullptr : arguments.c_str(), nullptr, graph);
  };
  auto text = [](const char* format, auto... values) {
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, format, values...);
    return std::string(buffer);
  };

  // Pictures enter with the input clock (microseconds), as the input stream keeps it.
  AVFilterContext* source = nullptr;
  AVFilterContext* sink = nullptr;
  int result = create(source, "buffer", "src",
                      text("video_size=%dx%d:pix_fmt=%d:time_base=1/%d:pixel_aspect=%d/%d", width, height, format,
                           AV_TIME_BASE, aspect.num, aspect.den));
  if (result < 0) return failed(result);
  result = create(sink, "buffersink", "out", "");
  if (result < 0) return failed(result);
  const int encoderFormat = encoder->pix_fmt;
  result = ff::avutil.av_opt_set_bin(sink, "pix_fmts", reinterpret_cast<const std::uint8_t*>(&encoderFormat),
                                     sizeof encoderFormat, AV_OPT_SEARCH_CHILDREN);
  if (result < 0) return failed(result);

  AVFilterContext* last = source;
  auto append = [&](const char* filterName, const std::string& arguments) {
    AVFilterContext* next = nullptr;
    int appended = create(next, filterName, filterName, arguments);
    if (appended >= 0) appended = ff::avfilter.avfilter_link(last, 0, next, 0);
    if (appended >= 0) last = next;
    return appended;
  };
  const int croppedWidth = width - ost.leftBand - ost.rightBand;
  const int croppedHeight = height - ost.topBand - ost.bottomBand;
  if (ost.videoCrop) {
    result = append("crop", text("w=%d:h=%d:x=%d:y=%d", croppedWidth, croppedHeight, ost.leftBand, ost.topBand));
    if (result < 0) return failed(result);
  }
  const int scalerFlags = ScalerFlags();
  if (croppedWidth != encoder->width || croppedHeight != encoder->height) {
    result = append("scale", text("w=%d:h=%d:flags=%d", encoder->width, encoder->height, scalerFlags));
    if (result < 0) return failed(result);
  }
  // The scalers the graph inserts to convert formats take the same flags.
  graph->scale_sws_opts = ff::avutil.av_strdup(text("flags=0x%X", scalerFlags).c_str());
  if (!graph->scale_sws_opts) return failed(AVERROR(ENOMEM));

  if (!m_opt.videoFilters.empty()) {
    // The user's text reads from "in" (the last filter so far) and writes to "out" (the sink).
    TInOutList outputs, inputs;
    outputs.list = ff::avfilter.avfilter_inout_alloc();
    inputs.list = ff::avfilter.avfilter_inout_alloc();
    if (!outputs.list || !inputs.list) return failed(AVERROR(ENOMEM));
    outputs.list->name = ff::avutil.av_strdup("in");
    outputs.list->filter_ctx = last;
    inputs.list->name = ff::avutil.av_strdup("out");
    inputs.list->filter_ctx = sink;
    if (!outputs.list->name || !inputs.list->name) return failed(AVERROR(ENOMEM));
    result = ff::avfilter.avfilter_graph_parse_ptr(graph, m_opt.videoFilters.c_str(), &inputs.list, &outputs.list,
                                                   nullptr);
  } else {
    result = ff::avfilter.avfilter_link(last, 0, sink, 0);
  }
  if (result < 0) return failed(result);
  result = ff::avfilter.avfilter_graph_config(graph, nullptr);
  if (result < 0) return failed(result);

  encoder->width = ff::avfilter.av_buffersink_get_w(sink);
  encoder->height = ff::avfilter.av_buffersink_get_h(sink);
  ost.filterSource = source;
  ost.filterSink = sink;
  m_filterGraphs.push_back(std::move(owner));
  return 0;
}

void TCustomFFmpeg::push_filter_frame(TOutputStream& ost, const TInputStream& ist, AVFrame& picture) {
  if (!m_pictureRef) m_pictureRef.reset(ff::avutil.av_frame_alloc());
  AVFrame* input = m_pictureRef.get();
  if (!input) throw FFmpegException("av_mallocz fail");
  ff::avutil.av_frame_unref(input);
  if (ff::avutil.av_frame_ref(input, &picture) < 0) throw FFmpegException("av_mallocz fail");
  input->pts = ist.pts;
  if (ist.decoder) input->sample_aspect_ratio = ist.decoder->sample_aspect_ratio;
  // The source takes over the reference.
  const int result = ff::avfilter.av_buffersrc_add_frame_flags(ost.filterSource, input, 0);
  if (result < 0) {
    ff::avutil.av_frame_unref(input);
    Log(llError, "Error while feeding the filter graph: " + ErrorText(result));
  }
}

bool TCustomFFmpeg::pull_filtered_frame(TOutputStream& ost, AVFrame& filtered) {
  return ost.filterSink && ff::avfilter.av_buffersink_get_frame(ost.filterSink, &filtered) >= 0;
}

}  // namespace reelsmith::engine
