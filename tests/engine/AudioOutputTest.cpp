// The audio path: the volume scaling of every sample format, and whole
// conversions read back sample by sample: resampling, channel mixing,
// sample-format conversion, PCM output, the clock keeping of the sync
// methods and the encoder drain.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/AudioVolume.h"
#include "engine/EngineTestSupport.h"
#include "support/MediaMaker.h"
#include "support/ShiftedAudio.h"

namespace reelsmith::test {
namespace {

using component::llVerbose;
using Options = std::vector<std::pair<std::string, std::string>>;

constexpr double kTone = 440.0;         // Hz of MakeClip's sine
constexpr double kToneThreshold = 0.1;  // its peaks reach 0.25 of full scale

// ---------------------------------------------------------------- volume

using ScaleVolumeTest = EngineTest;  // for the loaded libraries

// A two-channel frame with room for `samples` samples.
component::FramePtr TwoChannelFrame(AVSampleFormat format, std::size_t samples) {
  // av_frame_get_buffer with alignment 0 lets the library choose the alignment; on failure the
  // helper returns nullptr, so every caller asserts on the result before touching samples.
  component::FramePtr frame(ff::avutil.av_frame_alloc());
  frame->format = format;
  frame->nb_samples = static_cast<int>(samples);
  ff::avutil.av_channel_layout_default(&frame->ch_layout, 2);
  if (ff::avutil.av_frame_get_buffer(frame.get(), 0) < 0) return nullptr;
  return frame;
}

// Sample i of a channel, in the frame's own sample type.
template <typename T>
T& At(AVFrame& frame, int channel, int i) {
  // Planar formats keep each channel in its own plane indexed by i, while packed formats
  // interleave all channels in plane 0: sample 3 of channel 1 in packed stereo is element 3 * 2 +
  // 1 = 7. T must match the format's sample size, because nothing here checks it.
  const bool planar = ff::avutil.av_sample_fmt_is_planar(static_cast<AVSampleFormat>(frame.format));
  auto* plane = reinterpret_cast<T*>(frame.extended_data[planar ? channel : 0]);
  return planar ? plane[i] : plane[i * frame.ch_layout.nb_channels + channel];
}

// One integer scaling case: `in` is written to both channels and `out` is what each channel must
// hold afterwards. Judging by the cases below, `volume` 256 leaves samples unchanged and 512
// doubles them.
struct IntegerVolumeCase {
  AVSampleFormat format;
  int volume;
  std::vector<std::int64_t> in, out;
};

template <typename T>
void CheckIntegerVolume(const IntegerVolumeCase& c) {
  // Both channels get the same input, so the two channels must also come out identical; a
  // difference points at the wrong plane or interleave being scaled.
  component::FramePtr frame = TwoChannelFrame(c.format, c.in.size());
  ASSERT_TRUE(frame);
  for (int channel = 0; channel < 2; ++channel)
    for (std::size_t i = 0; i < c.in.size(); ++i) At<T>(*frame, channel, static_cast<int>(i)) = static_cast<T>(c.in[i]);
  // The whole frame is scaled in place, both channels at once, and then read back through the same
  // At accessor.
  engine::ScaleVolume(*frame, c.volume);
  for (int channel = 0; channel < 2; ++channel)
    for (std::size_t i = 0; i < c.in.size(); ++i)
      EXPECT_EQ(static_cast<std::int64_t>(At<T>(*frame, channel, static_cast<int>(i))), c.out[i])
          << "channel " << channel << " sample " << i;
}

TEST_F(ScaleVolumeTest, IntegerSamplesAreRoundedAndLimitedToTheirRange) {
  // These are the expected results for s64 samples that overflow when doubled: 6e18 * 2 exceeds
  // the largest int64_t (about 9.22e18), so the result must saturate rather than wrap.
  constexpr std::int64_t kMax64 = std::numeric_limits<std::int64_t>::max();
  constexpr std::int64_t kMin64 = std::numeric_limits<std::int64_t>::min();
  // At 512, 20000 doubles to 40000 and must stop at 32767. 3 becomes (3 * 512 + 128) >> 8 = 1664
  // >> 8 = 6.
  const std::vector<std::int64_t> s16{1000, -1000, 20000, -20000, 3, -3};
  // These samples are offsets from 128. 178 is +50 and doubles to 228. 228 is +100, which would
  // give 328 and is held to 255. 28 is -100, which would give -72 and is held to 0. 129 and 127
  // become 130 and 126.
  const std::vector<std::int64_t> u8{178, 78, 228, 28, 129, 127};
  // 1.5e9 doubled is 3e9, past 2147483647, so it tests saturation at the 32-bit limits.
  const std::vector<std::int64_t> s32{1 << 20, -(1 << 20), 1500000000, -1500000000};
  const std::vector<std::int64_t> s64{1LL << 40, -(1LL << 40), 6000000000000000000LL, -6000000000000000000LL};
  const std::vector<IntegerVolumeCase> cases{
      {AV_SAMPLE_FMT_S16, 512, s16, {2000, -2000, 32767, -32768, 6, -6}},
      {AV_SAMPLE_FMT_S16P, 512, s16, {2000, -2000, 32767, -32768, 6, -6}},
      {AV_SAMPLE_FMT_S16, 256, s16, s16},
      {AV_SAMPLE_FMT_S16P, 256, s16, s16},
      // (s * 128 + 128) >> 8 rounds halves up: 3 -> 2, -3 -> -1, -1000 -> -500.
      {AV_SAMPLE_FMT_S16, 128, s16, {500, -500, 10000, -10000, 2, -1}},
      {AV_SAMPLE_FMT_S16, 0, s16, {0, 0, 0, 0, 0, 0}},
      // Unsigned 8-bit samples scale around 128.
      {AV_SAMPLE_FMT_U8, 512, u8, {228, 28, 255, 0, 130, 126}},
      {AV_SAMPLE_FMT_U8P, 512, u8, {228, 28, 255, 0, 130, 126}},
      {AV_SAMPLE_FMT_U8, 256, u8, u8},
      {AV_SAMPLE_FMT_S32, 512, s32, {1 << 21, -(1 << 21), 2147483647, -2147483648LL}},
      {AV_SAMPLE_FMT_S32P, 512, s32, {1 << 21, -(1 << 21), 2147483647, -2147483648LL}},
      {AV_SAMPLE_FMT_S32P, 256, s32, s32},
      {AV_SAMPLE_FMT_S64, 512, s64, {1LL << 41, -(1LL << 41), kMax64, kMin64}},
      {AV_SAMPLE_FMT_S64P, 512, s64, {1LL << 41, -(1LL << 41), kMax64, kMin64}},
      {AV_SAMPLE_FMT_S64, 256, s64, s64},
  };
  for (const IntegerVolumeCase& c : cases) {
    SCOPED_TRACE(std::string(ff::avutil.av_get_sample_fmt_name(c.format)) + " volume " + std::to_string(c.volume));
    // The element type is chosen from the format so At reads the right width. The default branch
    // only ever sees S64 and S64P here, the only formats left in the case list.
    switch (c.format) {
      case AV_SAMPLE_FMT_U8:
      case AV_SAMPLE_FMT_U8P:
        CheckIntegerVolume<std::uint8_t>(c);
        break;
      case AV_SAMPLE_FMT_S16:
      case AV_SAMPLE_FMT_S16P:
        CheckIntegerVolume<std::int16_t>(c);
        break;
      case AV_SAMPLE_FMT_S32:
      case AV_SAMPLE_FMT_S32P:
        CheckIntegerVolume<std::int32_t>(c);
        break;
      default:
        CheckIntegerVolume<std::int64_t>(c);
    }
  }
}

// Unlike the integer formats, floating samples may leave [-1, 1]: -1.0 doubled must read back as
// -2.0. Every value is a binary fraction, so EXPECT_DOUBLE_EQ can compare exactly.
TEST_F(ScaleVolumeTest, FloatingSamplesAreScaledWithoutLimit) {
  const std::vector<double> in{0.25, -0.5, 0.75, -1.0};
  const struct {
    AVSampleFormat format;
    int volume;
    std::vector<double> out;
  } cases[] = {
      {AV_SAMPLE_FMT_FLT, 512, {0.5, -1.0, 1.5, -2.0}},
      {AV_SAMPLE_FMT_FLTP, 512, {0.5, -1.0, 1.5, -2.0}},
      {AV_SAMPLE_FMT_DBL, 512, {0.5, -1.0, 1.5, -2.0}},
      {AV_SAMPLE_FMT_DBLP, 512, {0.5, -1.0, 1.5, -2.0}},
      {AV_SAMPLE_FMT_FLTP, 256, in},
      {AV_SAMPLE_FMT_DBL, 64, {0.0625, -0.125, 0.1875, -0.25}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(ff::avutil.av_get_sample_fmt_name(c.format)) + " volume " + std::to_string(c.volume));
    component::FramePtr frame = TwoChannelFrame(c.format, in.size());
    ASSERT_TRUE(frame);
    // FLT and FLTP store 4-byte floats; every other case here is DBL or DBLP and is accessed as
    // double.
    const bool single = c.format == AV_SAMPLE_FMT_FLT || c.format == AV_SAMPLE_FMT_FLTP;
    for (int channel = 0; channel < 2; ++channel)
      for (std::size_t i = 0; i < in.size(); ++i) {
        if (single)
          At<float>(*frame, channel, static_cast<int>(i)) = static_cast<float>(in[i]);
        else
          At<double>(*frame, channel, static_cast<int>(i)) = in[i];
      }
    engine::ScaleVolume(*frame, c.volume);
    for (int channel = 0; channel < 2; ++channel)
      for (std::size_t i = 0; i < in.size(); ++i) {
        const double value =
            single ? At<float>(*frame, channel, static_cast<int>(i)) : At<double>(*frame, channel, static_cast<int>(i));
        EXPECT_DOUBLE_EQ(value, c.out[i]) << "channel " << channel << " sample " << i;
      }
  }
}

// ------------------------------------------------------ whole conversions

// The first audio stream of a file read back: every decoded sample per
// channel (full scale 1.0) and each packet's duration in samples.
struct AudioRead {
  // All fields stay zero or empty until ReadAudio fills them, and samples gets one vector per
  // channel.
  int sampleRate = 0;
  int channels = 0;
  std::vector<std::vector<double>> samples;
  // Each entry is a packet's duration converted from the stream time base to samples, so for
  // example an AAC packet at 44.1 kHz reads as 1024.
  std::vector<std::int64_t> packetSamples;
};

// Integer samples are divided by 2^15 or 2^31, so -32768 maps to exactly -1.0 and 32767 to just
// under 1.0. Any other format records a test failure and yields 0.0, so reading goes on with the
// failure noted.
double SampleValue(const AVFrame& frame, int channel, int i) {
  const auto format = static_cast<AVSampleFormat>(frame.format);
  const bool planar = ff::avutil.av_sample_fmt_is_planar(format);
  const int index = planar ? i : i * frame.ch_layout.nb_channels + channel;
  const std::uint8_t* plane = frame.extended_data[planar ? channel : 0];
  switch (format) {
    case AV_SAMPLE_FMT_S16:
    case AV_SAMPLE_FMT_S16P:
      return reinterpret_cast<const std::int16_t*>(plane)[index] / 32768.0;
    case AV_SAMPLE_FMT_S32:
    case AV_SAMPLE_FMT_S32P:
      return reinterpret_cast<const std::int32_t*>(plane)[index] / 2147483648.0;
    case AV_SAMPLE_FMT_FLT:
    case AV_SAMPLE_FMT_FLTP:
      return reinterpret_cast<const float*>(plane)[index];
    case AV_SAMPLE_FMT_DBL:
    case AV_SAMPLE_FMT_DBLP:
      return reinterpret_cast<const double*>(plane)[index];
    default:
      ADD_FAILURE() << "unexpected sample format " << format;
      return 0.0;
  }
}

void ReadAudio(const std::string& path, AudioRead& read) {
  AVFormatContext* opened = nullptr;
  ASSERT_GE(ff::avformat.avformat_open_input(&opened, path.c_str(), nullptr, nullptr), 0) << path;
  // Ownership passes to the smart pointer right after a successful open, so an ASSERT that returns
  // early still closes the input.
  component::InputFormatPtr input(opened);
  ASSERT_GE(ff::avformat.avformat_find_stream_info(opened, nullptr), 0);
  int streamIndex = -1;
  for (unsigned i = 0; i < opened->nb_streams; ++i)
    if (opened->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) streamIndex = static_cast<int>(i);
  ASSERT_GE(streamIndex, 0) << "no audio in " << path;
  const AVStream* stream = opened->streams[streamIndex];
  const AVCodec* codec = ff::avcodec.avcodec_find_decoder(stream->codecpar->codec_id);
  ASSERT_NE(codec, nullptr);
  component::CodecContextPtr decoder(ff::avcodec.avcodec_alloc_context3(codec));
  ASSERT_GE(ff::avcodec.avcodec_parameters_to_context(decoder.get(), stream->codecpar), 0);
  ASSERT_GE(ff::avcodec.avcodec_open2(decoder.get(), codec, nullptr), 0);
  read.sampleRate = stream->codecpar->sample_rate;
  read.channels = stream->codecpar->ch_layout.nb_channels;
  // One empty vector per channel; every decoded frame appends its nb_samples to each, so all
  // channels end with the same length.
  read.samples.assign(read.channels, {});

  component::PacketPtr packet(ff::avcodec.av_packet_alloc());
  component::FramePtr frame(ff::avutil.av_frame_alloc());
  // Pulls every frame the decoder has ready until avcodec_receive_frame returns a negative code
  // (needs more input, or end of stream). Each frame is unreferenced before the next receive
  // reuses it.
  auto receive = [&] {
    while (ff::avcodec.avcodec_receive_frame(decoder.get(), frame.get()) >= 0) {
      for (int channel = 0; channel < read.channels; ++channel)
        for (int i = 0; i < frame->nb_samples; ++i) read.samples[channel].push_back(SampleValue(*frame, channel, i));
      ff::avutil.av_frame_unref(frame.get());
    }
  };
  while (ff::avformat.av_read_frame(opened, packet.get()) >= 0) {
    if (packet->stream_index == streamIndex) {
      // The duration is rescaled to a time base of 1/sampleRate, so it is counted in samples.
      read.packetSamples.push_back(
          ff::avutil.av_rescale_q(packet->duration, stream->time_base, AVRational{1, read.sampleRate}));
      ASSERT_GE(ff::avcodec.avcodec_send_packet(decoder.get(), packet.get()), 0);
      receive();
    }
    // Every packet is unreferenced, used or not, so the next av_read_frame starts from an empty
    // packet.
    ff::avcodec.av_packet_unref(packet.get());
  }
  // A null packet puts the decoder into draining; the last receive then collects the frames it was
  // still holding back.
  ff::avcodec.avcodec_send_packet(decoder.get(), nullptr);
  receive();
}

// First and last sample index where the tone rises above the threshold.
std::pair<int, int> ToneSpan(const std::vector<double>& samples) {
  // Both indices stay -1 when no sample passes the threshold.
  int first = -1, last = -1;
  for (int i = 0; i < static_cast<int>(samples.size()); ++i)
    if (std::fabs(samples[i]) > kToneThreshold) {
      if (first < 0) first = i;
      last = i;
    }
  return {first, last};
}

// The tone's frequency from its rising zero crossings between two indices.
double Frequency(const std::vector<double>& samples, int from, int to, int sampleRate) {
  // The scan starts no lower than index 1 because each test looks at the previous sample. Rising
  // crossings from firstCrossing to lastCrossing span crossings - 1 whole periods: 441 crossings
  // 44100 samples apart at 44100 Hz give 440 * 44100 / 44100 = 440 Hz. Fewer than two crossings
  // return 0.0.
  int firstCrossing = -1, lastCrossing = -1, crossings = 0;
  for (int i = std::max(from, 1); i < to; ++i)
    if (samples[i - 1] < 0.0 && samples[i] >= 0.0) {
      if (firstCrossing < 0) firstCrossing = i;
      lastCrossing = i;
      ++crossings;
    }
  if (crossings < 2) return 0.0;
  return (crossings - 1) * static_cast<double>(sampleRate) / (lastCrossing - firstCrossing);
}

// The range is [from, to). `to` must exceed `from`: an empty range divides 0 by 0.
double Rms(const std::vector<double>& samples, int from, int to) {
  double sum = 0.0;
  for (int i = from; i < to; ++i) sum += samples[i] * samples[i];
  return std::sqrt(sum / (to - from));
}

class AudioOutputTest : public EngineTest {
 protected:
  std::string Clip(const std::string& name, const ClipShape& shape) {
    const std::string path = dir.File(name);
    // EXPECT rather than ASSERT: a clip that failed to build is reported, but the path is still
    // returned.
    const std::string failure = MakeClip(path, shape);
    EXPECT_EQ(failure, "");
    return path;
  }

  // Converts input to output with the options given before the output.
  void Convert(const std::string& input, const Options& options, const std::string& output) {
    ASSERT_TRUE(engine.open_input_file(input)) << engine.LastErrMsg();
    for (const auto& [name, value] : options) ASSERT_EQ(OptionError(name, value), "") << name;
    ASSERT_EQ(engine.open_output_file(output, false), 1) << engine.LastErrMsg();
    engine.run_task();
    ASSERT_FALSE(engine.ErrorOccurred()) << engine.ErrorMessage();
  }
};

// An audio-only clip of `samples` samples.
ClipShape AudioClip(const std::string& codec, int sampleRate, int channels, int samples, std::string container = "wav") {
  // seconds is samples divided by the rate, so 48000 samples at 48000 Hz make 1.0 s. An empty
  // videoCodec leaves the clip audio-only.
  return ClipShape{.container = std::move(container),
                  .seconds = static_cast<double>(samples) / sampleRate,
                  .videoCodec = "",
                  .audioCodec = codec,
                  .sampleRate = sampleRate,
                  .channels = channels};
}

TEST_F(AudioOutputTest, ConversionsKeepEverySampleAndThePitch) {
  const struct {
    const char* name;
    ClipShape input;
    Options options;
    const char* output;
    int rate, channels;
    int samples;  // the tone's length in the output
    bool pcm;     // every sample is written: the output holds exactly `samples`
  } cases[] = {
      // Every packet a full encoder frame but the last.
      {"48 kHz to 44.1 kHz AAC", AudioClip("pcm_s16le", 48000, 2, 48000), {{"ar", "44100"}, {"acodec", "aac"}},
       "resampled.mp4", 44100, 2, 44100, false},
      // Including what the resampling filter still holds at the end.
      {"48 kHz to 44.1 kHz PCM", AudioClip("pcm_s16le", 48000, 2, 48000), {{"ar", "44100"}, {"acodec", "pcm_s16le"}},
       "resampled.wav", 44100, 2, 44100, true},
      {"mono to stereo", AudioClip("pcm_s16le", 44100, 1, 22050), {{"ac", "2"}, {"acodec", "pcm_s16le"}},
       "stereo.wav", 44100, 2, 22050, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The same engine runs every case, so its task is reset first; the new clip is written over
    // the previous case's in.wav.
    engine.ResetTask();
    const std::string input = Clip("in.wav", c.input);
    ASSERT_NO_FATAL_FAILURE(Convert(input, c.options, dir.File(c.output)));
    AudioRead out;
    ASSERT_NO_FATAL_FAILURE(ReadAudio(dir.File(c.output), out));
    EXPECT_EQ(out.sampleRate, c.rate);
    ASSERT_EQ(out.channels, c.channels);
    // Only PCM cases are held to an exact length; the AAC case is checked through the tone span
    // and its packet sizes.
    if (c.pcm) {
      EXPECT_EQ(out.samples[0].size(), static_cast<std::size_t>(c.samples));
    }
    for (int channel = 0; channel < out.channels; ++channel) {
      // The tone's ends are where the sine first and last passes the
      // threshold: up to a quarter period (25 samples) inside them.
      const auto [first, last] = ToneSpan(out.samples[channel]);
      EXPECT_NEAR(last - first + 1, c.samples, 50) << "channel " << channel;
      // A wrong rate would show as a wrong pitch: 48 kHz samples labelled 44.1 kHz would measure
      // 440 * 44100 / 48000, about 404 Hz, far outside the 1 Hz margin.
      EXPECT_NEAR(Frequency(out.samples[channel], first, last, out.sampleRate), kTone, 1.0) << "channel " << channel;
      // Every channel is compared with channel 0 sample by sample, so mono to stereo must copy the
      // source into both channels. Channel 0 compares with itself and trivially gives 0.
      double difference = 0.0;
      for (std::size_t i = 0; i < out.samples[channel].size(); ++i)
        difference = std::max(difference, std::fabs(out.samples[channel][i] - out.samples[0][i]));
      EXPECT_LT(difference, 0.01) << "channel " << channel;
    }
    if (!c.pcm) {
      // Every AAC packet except the last must hold exactly 1024 samples; the last may be shorter.
      ASSERT_GE(out.packetSamples.size(), 2u);
      for (std::size_t i = 0; i + 1 < out.packetSamples.size(); ++i) EXPECT_EQ(out.packetSamples[i], 1024) << i;
      EXPECT_LE(out.packetSamples.back(), 1024);
    }
  }
}

TEST_F(AudioOutputTest, FormatConversionAloneLeavesTheSamplesInPlace) {
  // Float input converted to 16-bit PCM with no rate or channel change.
  const std::string input = Clip("in.wav", AudioClip("pcm_f32le", 44100, 1, 4410));
  ASSERT_NO_FATAL_FAILURE(Convert(input, {{"acodec", "pcm_s16le"}}, dir.File("out.wav")));
  AudioRead in, out;
  ASSERT_NO_FATAL_FAILURE(ReadAudio(input, in));
  ASSERT_NO_FATAL_FAILURE(ReadAudio(dir.File("out.wav"), out));
  // No filter delay, no smearing: sample i is the input's sample i in 16 bits.
  ASSERT_EQ(out.samples[0].size(), in.samples[0].size());
  for (std::size_t i = 0; i < in.samples[0].size(); ++i)
    ASSERT_NEAR(out.samples[0][i], in.samples[0][i], 1.0 / 32768) << i;
}

TEST_F(AudioOutputTest, VolumeScalesAndLimitsEverySample) {
  for (const int volume : {512, 1536}) {
    SCOPED_TRACE(volume);
    engine.ResetTask();
    const std::string input = Clip("in.wav", AudioClip("pcm_s16le", 44100, 1, 4410));
    ASSERT_NO_FATAL_FAILURE(Convert(input, {{"vol", std::to_string(volume)}}, dir.File("out.wav")));
    AudioRead in, out;
    ASSERT_NO_FATAL_FAILURE(ReadAudio(input, in));
    ASSERT_NO_FATAL_FAILURE(ReadAudio(dir.File("out.wav"), out));
    ASSERT_EQ(out.samples[0].size(), in.samples[0].size());
    int limited = 0;
    for (std::size_t i = 0; i < in.samples[0].size(); ++i) {
      // The input is 16-bit PCM, so multiplying by 32768 and rounding recovers its exact integer
      // sample.
      const auto s = static_cast<std::int64_t>(std::lround(in.samples[0][i] * 32768));
      // This is the same rounded fixed-point scaling the integer volume cases check, clamped to 16
      // bits. A quarter-scale peak of 8192 gives (8192 * 512 + 128) >> 8 = 16384 at 512, but 49152
      // at 1536, which is held to 32767.
      const std::int64_t expected = std::clamp<std::int64_t>((s * volume + 128) >> 8, -32768, 32767);
      ASSERT_EQ(std::lround(out.samples[0][i] * 32768), expected) << i;
      // Counts only samples the clamp actually changed.
      if (expected != (s * volume + 128) >> 8) ++limited;
    }
    // The quarter-scale tone stays in range doubled and is cut at 6 times.
    EXPECT_EQ(limited > 0, volume == 1536);
  }
}

// Clock keeping on an input whose audio starts 0.5 s after its video and
// jumps another 80 samples (5 ms at 16 kHz) at 0.5 s of audio. MakeClip
// writes every stream from 0, so a muxing step moves the audio.
TEST_F(AudioOutputTest, SyncMethodsPadALateStartOnceAndTreatSmallDrift) {
  constexpr int kRate = 16000;
  // One second of 16 kHz mono in Matroska. The clip also gets a video stream because the audio's
  // lateness is measured against the video.
  ClipShape shape = AudioClip("pcm_s16le", kRate, 1, kRate, "matroska");
  shape.videoCodec = "mpeg4";
  shape.width = 64;
  shape.height = 48;
  const std::string clip = Clip("clip.mkv", shape);
  const std::string late = dir.File("late.mkv");
  // Offsets are in the same units as the times they are compared with: 500000 is the 0.5 s late
  // start, and the 5000 extra after 0.5 s is the 80-sample jump.
  ASSERT_NO_FATAL_FAILURE(ShiftAudio(clip, late, [](std::int64_t time, int) { return time < 500000 ? 500000 : 505000; }));

  const struct {
    const char* method;
    int minStretch, maxStretch;  // samples the drift adds to silence and input
    bool compensates;
  } cases[] = {
      {"1", 0, 0, false},  // the drift is under the threshold: ignored
      {"1000", 20, 80, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("async ") + c.method);
    engine.ResetTask();
    // Lines of this conversion only.
    const std::size_t addedBefore = LogLines(llVerbose, "audio samples of silence").size();
    const std::size_t compensationsBefore = LogLines(llVerbose, "compensating audio timestamp drift:").size();
    ASSERT_NO_FATAL_FAILURE(
        Convert(late, {{"v", "3"}, {"async", c.method}, {"vn", ""}, {"acodec", "pcm_s16le"}}, dir.File("out.wav")));

    std::vector<std::string> added = LogLines(llVerbose, "audio samples of silence");
    added.erase(added.begin(), added.begin() + addedBefore);
    // Exactly one silence line per conversion: the late start is padded once, and the 80-sample
    // jump is not padded again.
    ASSERT_EQ(added.size(), 1u);
    int silence = 0;
    ASSERT_EQ(std::sscanf(added[0].c_str(), "adding %d audio samples of silence", &silence), 1) << added[0];
    // About 8000 samples, the 0.5 s head start of the video.
    EXPECT_NEAR(silence, kRate / 2, 2);
    // This check is not offset by an earlier count, so no conversion in the whole test may have
    // discarded audio.
    EXPECT_TRUE(LogLines(llVerbose, "discarding").empty());

    AudioRead out;
    ASSERT_NO_FATAL_FAILURE(ReadAudio(dir.File("out.wav"), out));
    EXPECT_NEAR(ToneSpan(out.samples[0]).first, kRate / 2, 20);
    // The output minus 1.5 s (24000 samples: 8000 of silence plus 16000 of input) is what the
    // drift handling added; async 1 must add exactly 0.
    const int stretch = static_cast<int>(out.samples[0].size()) - kRate * 3 / 2;
    EXPECT_GE(stretch, c.minStretch);
    EXPECT_LE(stretch, c.maxStretch);

    std::vector<std::string> compensations = LogLines(llVerbose, "compensating audio timestamp drift:");
    compensations.erase(compensations.begin(), compensations.begin() + compensationsBefore);
    ASSERT_EQ(!compensations.empty(), c.compensates);
    if (!c.compensates) continue;
    double drift = 0.0;
    int compensation = 0, rate = 0;
    // All three numbers must parse: the drift, the samples compensated, and the input rate.
    ASSERT_EQ(std::sscanf(compensations[0].c_str(), "compensating audio timestamp drift:%lf compensation:%d in:%d",
                          &drift, &compensation, &rate),
              3)
        << compensations[0];
    EXPECT_NEAR(compensation, 80, 15);
    // The compensation must match the reported drift to within one sample.
    EXPECT_NEAR(compensation, drift, 1.0);
    EXPECT_EQ(rate, kRate);
  }
}

// A source whose every other audio packet is stamped 15 ms early, as
// containers that stamp packets rather than frames do. Muxers whose audio
// time base is one encoder frame refuse a frame that starts where its
// predecessor did; the output clock must not follow the jitter backwards.
TEST_F(AudioOutputTest, JitteringSourceTimesGiveRisingOutputTimes) {
  // Three seconds of AAC stereo at 44.1 kHz in Matroska, with a video stream alongside.
  ClipShape shape = AudioClip("aac", 44100, 2, 3 * 44100, "matroska");
  shape.videoCodec = "mpeg4";
  shape.width = 64;
  shape.height = 48;
  const std::string clip = Clip("clip.mkv", shape);
  const std::string input = dir.File("jitter.mkv");
  // Packet n moves 15000 earlier when n is odd and stays put when even, in the same units as the
  // sync test's offsets.
  ASSERT_NO_FATAL_FAILURE(ShiftAudio(clip, input, [](std::int64_t, int n) { return n % 2 ? -15000 : 0; }));
  // Each case pairs an audio encoder with a video codec for its container: three go to AVI and
  // Vorbis goes to Ogg with Theora.
  const struct {
    const char* codec;
    const char* videoCodec;
    const char* output;
  } cases[] = {{"libmp3lame", "mpeg4", "out.avi"},
               {"mp2", "mpeg4", "out.avi"},
               {"ac3", "mpeg4", "out.avi"},
               {"libvorbis", "libtheora", "out.ogg"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.codec);
    engine.ResetTask();
    ASSERT_NO_FATAL_FAILURE(Convert(input, {{"acodec", c.codec}, {"vcodec", c.videoCodec}}, dir.File(c.output)));
    AudioRead out;
    ASSERT_NO_FATAL_FAILURE(ReadAudio(dir.File(c.output), out));
    const auto [first, last] = ToneSpan(out.samples[0]);
    // The tone must keep its three seconds to within 1200 samples, about 27 ms.
    EXPECT_NEAR(last - first + 1, 3 * 44100, 1200);
  }
}

TEST_F(AudioOutputTest, DrainPadsTheLastHalfFrameOfAnAacEncoder) {
  // Ten and a half frames of 1024 samples.
  const std::string input = Clip("in.wav", AudioClip("pcm_s16le", 44100, 1, 10 * 1024 + 512));
  ASSERT_NO_FATAL_FAILURE(Convert(input, {{"acodec", "aac"}}, dir.File("out.mp4")));
  AudioRead out;
  ASSERT_NO_FATAL_FAILURE(ReadAudio(dir.File("out.mp4"), out));
  const auto [first, last] = ToneSpan(out.samples[0]);
  // The tone lasts to the input's end: the half frame was encoded, and
  // silence follows it up to the frame's end.
  EXPECT_NEAR(last - first + 1, 10 * 1024 + 512, 40);
  // From the tone's first sample the output must reach the end of the eleventh 1024-sample frame,
  // allowing 64 samples of slack.
  ASSERT_GE(static_cast<int>(out.samples[0].size()) - first, 11 * 1024 - 64);
  // Between 40 samples past the tone's end and the eleventh frame's end, the signal must be near
  // silence (RMS under 0.02).
  EXPECT_LT(Rms(out.samples[0], last + 40, first + 11 * 1024 - 64), 0.02);
  // A frame cut short would show as a last packet of about 512 samples
  // (the container's edit list rounds the end to milliseconds).
  ASSERT_FALSE(out.packetSamples.empty());
  // The 44-sample margin is about 1 ms at 44.1 kHz, the rounding the edit list may apply.
  EXPECT_NEAR(out.packetSamples.back(), 1024, 44);
}

}  // namespace
}  // namespace reelsmith::test
