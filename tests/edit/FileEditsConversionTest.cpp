// Conversions whose frame hook applies a file's edits, read back from the
// output: a raw-video output keeps every pixel the hook left.
#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "component/FFmpegLogger.h"
#include "component/VAvudaZOZ.h"
#include "edit/FileEditsHook.h"
#include "edit/WaterMarks.h"
#include "support/DecodedPictures.h"
#include "support/MediaMaker.h"
#include "support/TempDir.h"

namespace reelsmith::edit {
namespace {

// The clip's frame rate. At this rate 3.5 s gives the 35 frames the tests expect, and a frame
// index divided by kFramesPerSecond is the frame's whole second.
constexpr int kFramesPerSecond = 10;

class FileEditsConversion : public ::testing::Test {
 protected:
  // Loads the media libraries once, before any test of the suite runs, because no conversion can
  // happen without them.
  static void SetUpTestSuite() {
    component::TVAvudaZOZ loader;
    ASSERT_TRUE(loader.LoadAVLib("")) << loader.LastErrMsg();
  }

  // Each test gets a fresh video-only clip of 96x64 at 10 frames a second, and a log sink. Log
  // events are not handed to the main thread, so the handler may run on an engine thread and takes
  // m_logLock.
  void SetUp() override {
    ASSERT_EQ(test::MakeClip(m_clip, {.seconds = 3.5, .videoCodec = "mpeg4", .width = 96, .height = 64,
                                      .frameRateNum = kFramesPerSecond, .audioCodec = ""}),
              "");
    component::FFLogger().SetTriggerEventInMainThread(false);
    component::FFLogger().SetOnLog([this](const void*, std::uint32_t, component::TLogLevel, const std::string& text) {
      std::lock_guard<std::mutex> hold(m_logLock);
      m_log.push_back(text);
    });
  }
  // Removes the handler, which captures this, before the fixture goes away.
  void TearDown() override { component::FFLogger().SetOnLog(nullptr); }

  // Converts the clip with `record`'s edits through the frame hook, with
  // the engine's "threads" option; the output.
  std::string Convert(const TlvFilesRecord& record, const std::string& name, int threads = 1) {
    const std::string output = m_dir.File(name);
    component::TInputOptions input;
    component::InitInputOptions(input);
    // threads=0 is the automatic setting that AutomaticThreadsGiveThePicturesOfOneThread compares
    // against one thread.
    input.ExtOptions = "threads=" + std::to_string(threads);
    const int task = m_converter.AddTask(m_clip, &input);
    EXPECT_GE(task, 0) << m_converter.LastErrMsg();
    component::TOutputOptions options;
    // Raw video keeps the hooked pixels as they are, so the decoded output shows exactly what the
    // hook left.
    options.VideoCodec = "rawvideo";
    options.CustomHook = true;
    EXPECT_TRUE(m_converter.SetOutputFile(task, output, &options)) << m_converter.LastErrMsg();
    // The hook holds record by reference. The output is read as soon as Convert returns, so the
    // record has to outlive only the StartTask call.
    m_converter.SetOnCustomHook(
        [&record](component::TFFBaseComponent*, component::PHookInfo hook) { ApplyFileEdits(*hook, record); });
    // Task 0 is the task just added, because each Convert ends by clearing its tasks.
    m_converter.StartTask(0);
    m_converter.ClearTasks();
    return output;
  }

  // Reports whether any logged line begins with start; rfind at position 0 works as a prefix test.
  bool Logged(const std::string& start) {
    std::lock_guard<std::mutex> hold(m_logLock);
    for (const std::string& line : m_log)
      if (line.rfind(start, 0) == 0) return true;
    return false;
  }

  test::TempDir m_dir;
  // Declared after m_dir because it is built from m_dir, and members are initialised in
  // declaration order.
  std::string m_clip = m_dir.File("clip.mp4");
  component::TVAvudaZOZ m_converter;
  std::mutex m_logLock;
  std::vector<std::string> m_log;  // guarded by m_logLock
};

TEST_F(FileEditsConversion, SaturationZeroGivesGreyFrames) {
  // A plain conversion first proves that the clip has colour to lose, so the grey check below
  // cannot pass trivially.
  const std::vector<int> colour = test::ChromaDeviation(Convert({}, "plain.avi"));
  ASSERT_EQ(colour.size(), 35u);
  EXPECT_GT(*std::max_element(colour.begin(), colour.end()), 20);

  TlvFilesRecord grey;
  grey.Saturation = 0;
  const std::vector<int> deviations = test::ChromaDeviation(Convert(grey, "grey.avi"));
  ASSERT_EQ(deviations.size(), 35u);
  for (std::size_t i = 0; i < deviations.size(); ++i) EXPECT_LE(deviations[i], 1) << "frame " << i;
}

// Builds a bold white "12" at its measured size on a filled background, shown in seconds 1 to 2.
TWmRec TextItem(int left, int top) {
  TWmRec text;
  text.Kind = wkText;
  text.Text = "12";
  text.Font = {"DejaVu Sans", 12, fsBold, 0xFFFFFF};
  const TTextBox box = MeasureWaterMarkText(text.Text, text.Font);
  text.TextLeft = left;
  text.TextTop = top;
  text.TextWidth = box.width;
  text.TextHeight = box.height;
  text.TextAlpha = 255;
  text.BackFilled = true;
  text.StartTime = 1;
  text.EndTime = 2;
  return text;
}

TEST_F(FileEditsConversion, TextShownInItsSecondsOnly) {
  TlvFilesRecord marked;
  marked.WaterMarks.push_back(TextItem(40, 30));
  const TWmRec& text = marked.WaterMarks[0];
  const TTextBox box{text.TextWidth, text.TextHeight};

  const std::vector<test::LumaPicture> plain = test::DecodeLuma(Convert({}, "plain.avi"));
  const std::vector<test::LumaPicture> withText = test::DecodeLuma(Convert(marked, "text.avi"));
  ASSERT_EQ(plain.size(), 35u);
  ASSERT_EQ(withText.size(), plain.size());
  for (std::size_t i = 0; i < plain.size(); ++i) {
    // Seconds are whole and inclusive, so frames 10 to 29 show the text; frame 29 is at 2.9 s,
    // still second 2.
    const bool shown = i >= kFramesPerSecond && i < 3 * kFramesPerSecond;
    EXPECT_EQ(withText[i] != plain[i], shown) << "frame " << i;
    // Outside the box nothing changes.
    for (int y = 0; y < plain[i].height; ++y)
      for (int x = 0; x < plain[i].width; ++x) {
        // Only pixels outside the text box must match, since the text or its background may change
        // any pixel inside the box.
        const bool inBox = x >= text.TextLeft && y >= text.TextTop && x < text.TextLeft + box.width &&
                           y < text.TextTop + box.height;
        if (!inBox) {
          ASSERT_EQ(withText[i].At(x, y), plain[i].At(x, y)) << "frame " << i << " at " << x << "," << y;
        }
      }
  }
}

TEST_F(FileEditsConversion, UnreadableImageLeavesTheFrameAndIsLogged) {
  TlvFilesRecord record;
  record.Saturation = 0;
  TWmRec image;
  image.Kind = wkImage;
  image.ImageFile = m_dir.File("missing.bmp");
  image.ImageAlpha = 255;
  image.StartTime = 0;
  image.EndTime = 1;
  record.WaterMarks.push_back(image);
  const std::vector<int> deviations = test::ChromaDeviation(Convert(record, "out.avi"));
  ASSERT_EQ(deviations.size(), 35u);
  // In the image's seconds the whole frame stays as decoded, effects too.
  for (std::size_t i = 0; i < deviations.size(); ++i)
    EXPECT_EQ(deviations[i] > 1, i < 2 * kFramesPerSecond) << "frame " << i;
  // The load failure reaches the log under this text while the conversion still yields all 35
  // frames.
  EXPECT_TRUE(Logged("Error occurs OnCustomHook: Cannot load the picture"));
}

// With automatic threads the task's hook splits its picture routines into
// bands over a pool of its own; the pictures stay those of one thread.
TEST_F(FileEditsConversion, AutomaticThreadsGiveThePicturesOfOneThread) {
  TlvFilesRecord record;
  record.Brightness = 300;
  record.Contrast = 25;
  record.Saturation = 180;
  record.Exposure = 40;
  // Across the middle row, where two bands meet, in every frame.
  record.WaterMarks.push_back(TextItem(10, 26));
  record.WaterMarks[0].StartTime = 0;
  record.WaterMarks[0].EndTime = 3;
  const std::vector<test::LumaPicture> one = test::DecodeLuma(Convert(record, "one.avi", 1));
  // With threads=0 every frame's luma, and the whole file's chroma, must equal the single-thread
  // output.
  const std::vector<test::LumaPicture> automatic = test::DecodeLuma(Convert(record, "automatic.avi", 0));
  ASSERT_EQ(one.size(), 35u);
  ASSERT_EQ(automatic.size(), one.size());
  for (std::size_t i = 0; i < one.size(); ++i) EXPECT_TRUE(automatic[i] == one[i]) << "frame " << i;
  EXPECT_EQ(test::ChromaDeviation(m_dir.File("automatic.avi")), test::ChromaDeviation(m_dir.File("one.avi")));
}

}  // namespace
}  // namespace reelsmith::edit
