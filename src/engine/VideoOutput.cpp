// The video output path of one output stream: its cropping and scaling set
// up before the encoder opens, then for every picture the frame-rate
// conversion (duplicates and drops), cropping, scaling and encoding, and at
// the end the drain of the encoder.
#include <algorithm>
#include <cmath>

#include "engine/FFmpeg.h"
#include "engine/PictureBuffer.h"
#include "engine/Scalers.h"

namespace reelsmith::engine {

using component::llError;
using component::llQuiet;
using component::llVerbose;

namespace {

constexpr const char* kTempPictureError = "Cannot allocate temp picture, check pix fmt";
constexpr const char* kScalerError = "Cannot get resampling context";

struct TPictureGeometry {
  int width = 0;
  int height = 0;
  int format = AV_PIX_FMT_NONE;
};

// What the decoder gives: the opened decoder's own figures, or before it
// opens, those the stream analysis found.
TPictureGeometry DecoderGeometry(const TInputStream& ist) {
  if (ist.decoderOpen && ist.decoder)
    return {ist.decoder->width, ist.decoder->height, ist.decoder->pix_fmt};
  const AVCodecParameters* parameters = ist.stream->codecpar;
  return {parameters->width, parameters->height, parameters->format};
}

const char* PixelFormatName(int format) {
  const char* name = ff::avutil.av_get_pix_fmt_name(static_cast<AVPixelFormat>(format));
  return name ? name : "none";
}

}  // namespace

// The threads the task's picture work may use: its scalers' slices and the
// hook's bands, one per codec thread.
int TCustomFFmpeg::PictureThreads() const { return platform::TBandPool::ThreadsForCodecThreads(m_opt.threadCount); }

int TCustomFFmpeg::ScalerFlags() const {
  std::int64_t flags = m_opt.swsFlags;
  if (m_scalerOptions) ff::avutil.av_opt_get_int(m_scalerOptions.get(), "sws_flags", 0, &flags);
  return static_cast<int>(flags);
}

void TCustomFFmpeg::setup_video_output(TOutputStream& ost, TInputStream& ist) {
  AVCodecContext* encoder = ost.codec;
  if (encoder->pix_fmt == AV_PIX_FMT_NONE)
    throw FFmpegException("Video pixel format is unknown, stream cannot be encoded");
  const TPictureGeometry input = DecoderGeometry(ist);

  ost.videoCrop = m_opt.cropTop != 0 || m_opt.cropBottom != 0 || m_opt.cropLeft != 0 || m_opt.cropRight != 0;
  ost.topBand = ost.originalTopBand = m_opt.cropTop;
  ost.bottomBand = ost.originalBottomBand = m_opt.cropBottom;
  ost.leftBand = ost.originalLeftBand = m_opt.cropLeft;
  ost.rightBand = ost.originalRightBand = m_opt.cropRight;
  const int croppedWidth = input.width - ost.leftBand - ost.rightBand;
  const int croppedHeight = input.height - ost.topBand - ost.bottomBand;

  ost.videoResample =
      encoder->width != croppedWidth || encoder->height != croppedHeight || encoder->pix_fmt != input.format;
  // With a filter graph the graph scales: the stream's own scaler and
  // picture would never be used.
  if (ost.videoResample && !m_opt.filtersInUse) {
    ost.resampleFrame.reset(ff::avutil.av_frame_alloc());
    if (!ost.resampleFrame ||
        !EnsureWritablePicture(*ost.resampleFrame, encoder->width, encoder->height, encoder->pix_fmt))
      throw FFmpegException(kTempPictureError);
    ost.scaler = MakeScaler({croppedWidth, croppedHeight, static_cast<AVPixelFormat>(input.format), encoder->width,
                             encoder->height, encoder->pix_fmt, ScalerFlags(), PictureThreads()});
    if (!ost.scaler) throw FFmpegException(kScalerError);
    ost.originalWidth = input.width;
    ost.originalHeight = input.height;
  }
  // The scaled picture no longer has the source's sample depth.
  if (ost.videoResample) encoder->bits_per_raw_sample = 0;
  ost.resampleWidth = croppedWidth;
  ost.resampleHeight = croppedHeight;
  ost.resamplePixelFormat = input.format;

  if (m_opt.filtersInUse) {
    m_lastError.clear();
    if (configure_video_filters(ist, ost) < 0)
      throw FFmpegException(m_lastError.empty() ? "Error opening filters!" : "Error opening filters: " + m_lastError);
  }
}

int TCustomFFmpeg::output_video_frame(TOutputFile& file, TOutputStream& ost, TInputStream& ist, AVFrame& picture) {
  int frames = VideoFramesToWrite(file, ost);
  frames = std::min(frames, m_opt.maxVideoFrames - ost.frameNumber);
  if (frames <= 0) return 0;

  AVFrame* encoded = PictureForEncoder(ost, ist, picture);
  if (!encoded) return 0;
  encoded->interlaced_frame = picture.interlaced_frame;
  if (m_codecOptions[AVMEDIA_TYPE_VIDEO]->flags & (AV_CODEC_FLAG_INTERLACED_DCT | AV_CODEC_FLAG_INTERLACED_ME))
    encoded->top_field_first = m_opt.topFieldFirst != -1 ? m_opt.topFieldFirst : picture.top_field_first;
  encoded->quality = m_opt.sameQuality ? ist.quality : ost.codec->global_quality;
  // The decoder's picture type would force the encoder's choice.
  encoded->pict_type = m_opt.meThreshold ? picture.pict_type : AV_PICTURE_TYPE_NONE;

  // Every muxer of the current libraries takes encoded packets, so pictures
  // always go through the encoder (no muxer takes raw picture structures).
  int encodedSize = 0;
  for (int i = 0; i < frames; ++i) {
    if (!WaitWhilePaused()) break;
    encoded->pts = ost.syncOpts;
    const int written = encode_and_write(file, ost, encoded, "Video encoding failed");
    if (written > 0) encodedSize = written;
    FeedPreview(*encoded, *ost.codec);
    ++ost.syncOpts;
    ++ost.frameNumber;
  }
  ff::avutil.av_frame_unref(m_pictureRef.get());
  return encodedSize;
}

// How many times the next picture is written (0: dropped) to keep the
// output's frame clock with the sync stream's clock.
int TCustomFFmpeg::VideoFramesToWrite(const TOutputFile& file, TOutputStream& ost) {
  const TInputStream& sync = m_inputStreams.at(ost.syncIndex);
  const double syncTime =
      static_cast<double>(sync.pts - m_opt.startTime) / AV_TIME_BASE / av_q2d(ost.codec->time_base);
  if (m_opt.videoSyncMethod == 0) {
    ost.syncOpts = std::llrint(syncTime);
    return 1;
  }

  int frames = 1;
  const double delta = syncTime - static_cast<double>(ost.syncOpts);
  const bool variableRate = m_opt.videoSyncMethod == 2 ||
                            (m_opt.videoSyncMethod < 0 && (file.context->oformat->flags & AVFMT_VARIABLE_FPS));
  if (delta < -1.1) {
    frames = 0;
  } else if (variableRate) {
    if (delta <= -0.6)
      frames = 0;
    else if (delta > 0.6)
      ost.syncOpts = std::llrint(syncTime);
  } else if (delta > 1.1) {
    frames = static_cast<int>(std::llrint(delta));
  }

  if (frames == 0) {
    ++m_dropFrames;
    m_dupDropChanged = true;
    if (m_opt.verbose > 2) Log(llVerbose, "*** drop!");
  } else if (frames > 1) {
    m_dupFrames += frames - 1;
    m_dupDropChanged = true;
    if (m_opt.verbose > 2) LogFmt(llVerbose, "*** %d dup!", frames - 1);
  }
  return frames;
}

// The picture the encoder gets: the given one (a reference, so that its
// timing can be set), cropped on its plane pointers and scaled to the
// encoder's size and format where the stream asks for it. Null when
// cropping failed and the error was only logged.
AVFrame* TCustomFFmpeg::PictureForEncoder(TOutputStream& ost, const TInputStream& ist, AVFrame& picture) {
  const bool filtered = m_opt.filtersInUse;
  // Filtered pictures already have the encoder's size; the decoder tells
  // whether its own pictures changed.
  const TPictureGeometry decoded =
      filtered ? DecoderGeometry(ist) : TPictureGeometry{picture.width, picture.height, picture.format};
  FollowSizeChange(ost, ist, decoded.width, decoded.height, decoded.format);

  if (!m_pictureRef) m_pictureRef.reset(ff::avutil.av_frame_alloc());
  AVFrame* reference = m_pictureRef.get();
  if (!reference) throw FFmpegException("av_mallocz fail");
  ff::avutil.av_frame_unref(reference);
  if (ff::avutil.av_frame_ref(reference, &picture) < 0) throw FFmpegException("av_mallocz fail");
  if (filtered) return reference;

  if (ost.videoCrop) {
    reference->crop_top = ost.topBand;
    reference->crop_bottom = ost.bottomBand;
    reference->crop_left = ost.leftBand;
    reference->crop_right = ost.rightBand;
    if (ff::avutil.av_frame_apply_cropping(reference, AV_FRAME_CROP_UNALIGNED) < 0) {
      ff::avutil.av_frame_unref(reference);
      if (m_opt.exitOnError) throw FFmpegException("error cropping picture");
      Log(llError, "error cropping picture");
      return nullptr;
    }
  }
  if (!ost.videoResample) return reference;

  AVFrame* scaled = ost.resampleFrame.get();
  const AVCodecContext* encoder = ost.codec;
  if (!EnsureWritablePicture(*scaled, encoder->width, encoder->height, encoder->pix_fmt))
    throw FFmpegException(kTempPictureError);
  const bool converted = ScalePicture(*ost.scaler, *scaled, *reference);
  ff::avutil.av_frame_unref(reference);
  if (!converted) {
    if (m_opt.exitOnError) throw FFmpegException("error scaling picture");
    Log(llError, "error scaling picture");
    return nullptr;
  }
  return scaled;
}

// A decoded picture whose size or format differs from what the scaler was
// made for: logged, and the crop bands and the scaler follow it. A stream
// that is not scaled cannot follow.
void TCustomFFmpeg::FollowSizeChange(TOutputStream& ost, const TInputStream& ist, int width, int height, int format) {
  if (height - ost.topBand - ost.bottomBand == ost.resampleHeight &&
      width - ost.leftBand - ost.rightBand == ost.resampleWidth && format == ost.resamplePixelFormat)
    return;
  LogFmt(llQuiet, "Input Stream #%d.%d frame size changed to %dx%d, %s", ist.fileIndex, ist.streamIndex, width, height,
         PixelFormatName(format));
  if (!ost.videoResample) throw FFmpegException("Assertion failed: ost.videoResample (VideoOutput.cpp)");

  if (!m_opt.filtersInUse) {
    // The bands keep their share of the picture, on even rows and columns.
    ost.topBand = height * ost.originalTopBand / ost.originalHeight & ~1;
    ost.bottomBand = height * ost.originalBottomBand / ost.originalHeight & ~1;
    ost.leftBand = width * ost.originalLeftBand / ost.originalWidth & ~1;
    ost.rightBand = width * ost.originalRightBand / ost.originalWidth & ~1;
  }
  ost.resampleWidth = width - ost.leftBand - ost.rightBand;
  ost.resampleHeight = height - ost.topBand - ost.bottomBand;
  ost.resamplePixelFormat = format;
  if (m_opt.filtersInUse) return;  // the filter graph scales

  const AVCodecContext* encoder = ost.codec;
  ost.scaler = MakeScaler({ost.resampleWidth, ost.resampleHeight, static_cast<AVPixelFormat>(format), encoder->width,
                           encoder->height, encoder->pix_fmt, ScalerFlags(), PictureThreads()});
  if (!ost.scaler) throw FFmpegException(kScalerError);
}

void TCustomFFmpeg::flush_video_encoder(TOutputFile& file, TOutputStream& ost) {
  encode_and_write(file, ost, nullptr, "Video encoding failed");
}

// Called by FreeTaskResources: everything the video path kept for the task.
void TCustomFFmpeg::ReleaseVideoPathState() {
  m_filterGraphs.clear();
  m_hookFrame.reset();
  m_pictureRef.reset();
  m_deinterlacer.Reset();
  m_hookBitmap.Reset();
  m_hookBands.reset();
  m_previewBitmap.Reset();
  m_previewCopy = TBitmap{};
  m_lastPreviewTime = 0;
  m_vstatsFile.reset();
}

}  // namespace reelsmith::engine
