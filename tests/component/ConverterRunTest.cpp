// Runs of the task list on tiny clips: in the caller's thread and in
// workers, a task that cannot run, the number of workers at once, Stop,
// Pause and Resume, and the order of the OnTerminate events.
#include <algorithm>
#include <atomic>
#include <stdexcept>

#include "component/ConverterTestSupport.h"

namespace reelsmith::test {
namespace {

using namespace std::chrono_literals;
using component::PHookInfo;
using component::TFFBaseComponent;

class ConverterRunTest : public ConverterTest {
 protected:
  void ExpectFrames(const std::string& output, int count) {
    std::vector<int> indices, expected;
    for (const LumaPicture& picture : DecodeLuma(output)) indices.push_back(picture.Index());
    for (int i = 0; i < count; ++i) expected.push_back(i);
    EXPECT_EQ(indices, expected) << output;
  }
};

TEST_F(ConverterRunTest, InTheCallersThreadEveryTaskEndsBeforeStartTaskReturns) {
  const std::string input = Clip("in.mp4");
  for (int i = 0; i < 3; ++i) AddConversion(input, dir.File("out" + std::to_string(i) + ".mp4"));
  RecordTerminates();
  converter.StartTask(0);
  EXPECT_EQ(TerminatedIndices(), (std::vector<int>{0, 1, 2, -1}));
  for (const component::TTerminateInfo& info : Terminates()) {
    EXPECT_TRUE(info.Finished);
    EXPECT_FALSE(info.ErrorOccurred) << info.ErrorMessage;
  }
  EXPECT_TRUE(converter.AllTerminated());
  for (int i = 0; i < 3; ++i) ExpectFrames(dir.File("out" + std::to_string(i) + ".mp4"), 10);
  converter.ClearTasks();
}

TEST_F(ConverterRunTest, ATaskWithoutOutputIsReportedAndTheRunGoesOn) {
  const std::string input = Clip("in.mp4");
  AddConversion(input, dir.File("out0.mp4"));
  AddConversion(input, "");
  AddConversion(input, dir.File("out2.mp4"));
  RecordTerminates();
  converter.StartTask(1);
  PumpUntil([&] { return RunEnded(); });
  converter.ClearTasks();  // returns once every delivery of the run has been made
  ASSERT_EQ(TerminatedIndices(), (std::vector<int>{0, 1, 2, -1}));
  const std::vector<component::TTerminateInfo> ends = Terminates();
  EXPECT_TRUE(ends[0].Finished);
  EXPECT_FALSE(ends[1].Finished);
  EXPECT_TRUE(ends[1].ErrorOccurred);
  EXPECT_EQ(ends[1].ErrorMessage, "At least one output file must be specified");
  EXPECT_TRUE(ends[2].Finished);
  ExpectFrames(dir.File("out2.mp4"), 10);
}

TEST_F(ConverterRunTest, NoMoreWorkersThanTheConcurrency) {
  const std::string input = Clip("in.mp4");
  for (int i = 0; i < 5; ++i) AddHookedConversion(input, dir.File("out" + std::to_string(i) + ".mp4"));
  std::atomic<int> mostRunning{0};
  converter.SetOnCustomHook([&](TFFBaseComponent*, PHookInfo) {
    int running = 0;
    for (int i = 0; i < converter.TaskCount(); ++i) running += converter.Task(i).Running() ? 1 : 0;
    mostRunning = std::max(mostRunning.load(), running);
    std::this_thread::sleep_for(2ms);  // so that the workers overlap
  });
  RecordTerminates();
  converter.StartTask(2);
  PumpUntil([&] { return RunEnded(); });
  EXPECT_EQ(mostRunning, 2);
  std::vector<int> indices = TerminatedIndices();
  ASSERT_EQ(indices.size(), 6u);
  EXPECT_EQ(indices.back(), -1);  // the run end after every task's end
  std::sort(indices.begin(), indices.end());
  EXPECT_EQ(indices, (std::vector<int>{-1, 0, 1, 2, 3, 4}));
  converter.ClearTasks();
}

TEST_F(ConverterRunTest, StopEndsTheRunningTaskAndTheOnesNotStarted) {
  const std::string input = Clip("in.mp4");
  for (int i = 0; i < 3; ++i) AddHookedConversion(input, dir.File("out" + std::to_string(i) + ".mp4"));
  std::atomic<bool> reached{false};
  converter.SetOnCustomHook([&](TFFBaseComponent*, PHookInfo info) {
    if (info->TaskIndex != 0 || info->FrameNumber != 2) return;
    reached = true;
    // Hold the first task in the middle of its run until the stop comes.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!converter.Task(0).StopRequested() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(1ms);
  });
  // The stopped task's final report waits for the main thread, which
  // must serve it while Stop waits.
  std::atomic<int> finalReports{0};
  converter.SetOnProgress([&](TFFBaseComponent*, component::PProgressInfo info) {
    if (info->FileIndex == -1 && dispatcher.IsMainThread()) ++finalReports;
  });
  RecordTerminates();
  converter.StartTask(1);
  PumpUntil([&] { return reached.load(); });
  converter.Stop(true);
  EXPECT_EQ(finalReports, 1);
  EXPECT_TRUE(converter.AllTerminated());
  PumpUntil([&] { return RunEnded(); });
  ASSERT_EQ(TerminatedIndices(), (std::vector<int>{0, 1, 2, -1}));
  for (int i = 0; i < 3; ++i) {
    const component::TTerminateInfo info = Terminates()[i];
    EXPECT_FALSE(info.Finished) << i;
    EXPECT_FALSE(info.ErrorOccurred) << info.ErrorMessage;
  }
  // The stopped output was finalised with the frame before the stop (the
  // one held in the hook is not written).
  const std::vector<LumaPicture> pictures = DecodeLuma(dir.File("out0.mp4"));
  EXPECT_GE(pictures.size(), 1u);
  EXPECT_LT(pictures.size(), 10u);
  converter.ClearTasks();
  EXPECT_EQ(converter.TaskCount(), 0);
}

TEST_F(ConverterRunTest, APausedTaskDoesNoWorkUntilResumed) {
  const std::string input = Clip("in.mp4");
  AddHookedConversion(input, dir.File("out.mp4"));
  std::atomic<int> hooks{0}, reports{0};
  converter.SetOnCustomHook([&](TFFBaseComponent*, PHookInfo) {
    if (++hooks == 3) converter.Pause();
  });
  converter.SetOnProgress([&](TFFBaseComponent*, component::PProgressInfo) { ++reports; });
  converter.SetProgressInterval(100);
  RecordTerminates();
  converter.StartTask(1);
  PumpUntil([&] { return converter.Task(0).Paused(); });

  auto pumpFor = [&](std::chrono::milliseconds span) {
    const auto until = std::chrono::steady_clock::now() + span;
    PumpUntil([&] { return std::chrono::steady_clock::now() >= until; });
  };
  pumpFor(50ms);  // the worker reaches the pause gate at its next packet
  const int hooksWhilePaused = hooks, reportsWhilePaused = reports;
  pumpFor(300ms);
  EXPECT_EQ(hooks, hooksWhilePaused);
  EXPECT_EQ(reports, reportsWhilePaused);
  EXPECT_LT(hooks, 10);
  // The list, and the probes of the demuxers the worker reads, are locked.
  try {
    converter.ClearTasks();
    ADD_FAILURE() << "ClearTasks during a run";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "Cannot ClearTasks while working.");
  }
  try {
    converter.InputProbe(0, 0);
    ADD_FAILURE() << "InputProbe during a run";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "Cannot InputProbe while working.");
  }

  converter.Resume();
  PumpUntil([&] { return RunEnded(); });
  EXPECT_EQ(hooks, 10);
  EXPECT_GE(reports, 1);
  EXPECT_TRUE(Terminates()[0].Finished);
  ExpectFrames(dir.File("out.mp4"), 10);
  converter.ClearTasks();
}

TEST_F(ConverterRunTest, AnEmptyListEndsAtOnce) {
  RecordTerminates();
  for (int concurrency : {0, 1}) {
    SCOPED_TRACE(concurrency);
    const std::size_t before = Terminates().size();
    converter.StartTask(concurrency);
    PumpUntil([&] { return Terminates().size() > before; });
    EXPECT_EQ(TerminatedIndices().back(), -1);
    converter.ClearTasks();
    EXPECT_FALSE(converter.Working());
  }
}

}  // namespace
}  // namespace reelsmith::test
