#include "component/ConverterTestSupport.h"

#include "component/FFmpegLoader.h"
#include "component/FFmpegLogger.h"
#include "component/FFmpegPtr.h"

namespace reelsmith::test {

void ConverterTest::SetUpTestSuite() {
  component::TVAvudaZOZ loader;
  ASSERT_TRUE(loader.LoadAVLib("")) << loader.LastErrMsg();
}

void ConverterTest::SetUp() {
  // The engine's lines are not what these tests look at.
  component::FFLogger().SetOnLog(nullptr);
  component::FFLogger().SetLogLevel(component::llError);
}

std::string ConverterTest::Clip(const std::string& name, const ClipSpec& spec) {
  const std::string path = dir.File(name);
  EXPECT_EQ(MakeClip(path, spec), "");
  return path;
}

int ConverterTest::AddConversion(const std::string& input, const std::string& output) {
  const int index = converter.AddTask(input);
  EXPECT_GE(index, 0) << converter.LastErrMsg();
  if (index >= 0 && !output.empty()) {
    EXPECT_TRUE(converter.SetOutputFile(index, output)) << converter.LastErrMsg();
  }
  return index;
}

void ConverterTest::PumpUntil(const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  dispatcher.PumpUntil([&] { return done() || std::chrono::steady_clock::now() > deadline; });
  ASSERT_TRUE(done()) << "timed out";
}

void ConverterTest::RecordTerminates() {
  converter.SetOnTerminate([this](component::TFFBaseComponent* sender, const component::TTerminateInfo& info) {
    EXPECT_EQ(sender, &converter);
    std::lock_guard<std::mutex> hold(m_lock);
    m_terminates.push_back(info);
    if (dispatcher.IsMainThread()) m_terminateInMainThread = true;
  });
}

std::vector<component::TTerminateInfo> ConverterTest::Terminates() {
  std::lock_guard<std::mutex> hold(m_lock);
  return m_terminates;
}

std::vector<int> ConverterTest::TerminatedIndices() {
  std::vector<int> indices;
  for (const auto& info : Terminates()) indices.push_back(info.TaskIndex);
  return indices;
}

bool ConverterTest::RunEnded() {
  std::lock_guard<std::mutex> hold(m_lock);
  return !m_terminates.empty() && m_terminates.back().TaskIndex == -1;
}

bool ConverterTest::TerminateCameInMainThread() {
  std::lock_guard<std::mutex> hold(m_lock);
  return m_terminateInMainThread;
}

std::vector<LumaPicture> DecodeLuma(const std::string& path) {
  std::vector<LumaPicture> pictures;
  AVFormatContext* opened = nullptr;
  if (ff::avformat.avformat_open_input(&opened, path.c_str(), nullptr, nullptr) < 0) {
    ADD_FAILURE() << "cannot open " << path;
    return pictures;
  }
  component::InputFormatPtr input(opened);
  const int index = ff::avformat.avformat_find_stream_info(opened, nullptr) < 0
                        ? -1
                        : ff::avformat.av_find_best_stream(opened, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (index < 0) {
    ADD_FAILURE() << "no video in " << path;
    return pictures;
  }
  const AVCodecParameters* parameters = opened->streams[index]->codecpar;
  const AVCodec* decoder = ff::avcodec.avcodec_find_decoder(parameters->codec_id);
  component::CodecContextPtr codec(ff::avcodec.avcodec_alloc_context3(decoder));
  component::FramePtr frame(ff::avutil.av_frame_alloc());
  component::PacketPtr packet(ff::avcodec.av_packet_alloc());
  if (!decoder || !codec || !frame || !packet ||
      ff::avcodec.avcodec_parameters_to_context(codec.get(), parameters) < 0 ||
      ff::avcodec.avcodec_open2(codec.get(), decoder, nullptr) < 0) {
    ADD_FAILURE() << "cannot decode " << path;
    return pictures;
  }
  auto drain = [&] {
    while (ff::avcodec.avcodec_receive_frame(codec.get(), frame.get()) >= 0) {
      LumaPicture picture{frame->width, frame->height, {}};
      for (int y = 0; y < frame->height; ++y) {
        const std::uint8_t* row = frame->data[0] + static_cast<std::ptrdiff_t>(y) * frame->linesize[0];
        picture.luma.insert(picture.luma.end(), row, row + frame->width);
      }
      pictures.push_back(std::move(picture));
      ff::avutil.av_frame_unref(frame.get());
    }
  };
  while (ff::avformat.av_read_frame(opened, packet.get()) >= 0) {
    if (packet->stream_index == index && ff::avcodec.avcodec_send_packet(codec.get(), packet.get()) >= 0) drain();
    ff::avcodec.av_packet_unref(packet.get());
  }
  ff::avcodec.avcodec_send_packet(codec.get(), nullptr);
  drain();
  return pictures;
}

}  // namespace reelsmith::test
