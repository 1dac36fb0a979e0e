// Threads of a run that must never wait for the main thread while they
// hold something the main thread needs, and a main thread that must never
// wait for itself: log lines under the codec lock, hooks of two tasks,
// handlers that call back into the component, and a stop that races the
// start of a task. Each case that used to hang ends through a watchdog.
#include <atomic>
#include <map>
#include <mutex>
#include <thread>

#include "component/ConverterTestSupport.h"
#include "component/FFmpegLoader.h"
#include "component/FFmpegLogger.h"
#include "platform/MainThreadDispatcher.h"
#include "probe/AVProbe.h"
#include "support/Watchdog.h"

namespace reelsmith::test {
namespace {

using namespace std::chrono_literals;
using component::FFLogger;
using component::PHookInfo;
using component::PProgressInfo;
using component::TFFBaseComponent;
using component::TTerminateInfo;

class ConverterWaitsTest : public ConverterTest {
 protected:
  // Collects the log lines delivered in the main thread.
  void LogToMainThread() {
    FFLogger().SetTriggerEventInMainThread(true);
    FFLogger().SetLogLevel(component::llInfo);
    FFLogger().SetOnLog([this](const void*, std::uint32_t, component::TLogLevel, const std::string& line) {
      EXPECT_TRUE(dispatcher.IsMainThread());
      std::lock_guard<std::mutex> hold(m_linesLock);
      m_lines.push_back(line);
    });
  }
  void TearDown() override {
    FFLogger().SetOnLog(nullptr);
    FFLogger().SetTriggerEventInMainThread(true);
  }
  std::vector<std::string> Lines() {
    std::lock_guard<std::mutex> hold(m_linesLock);
    return m_lines;
  }

 private:
  std::mutex m_linesLock;
  std::vector<std::string> m_lines;  // guarded by m_linesLock
};

// A library thread logs while it holds the codec lock, as an encoder does
// while it opens; the main thread meanwhile probes a file, which takes the
// same lock.
TEST_F(ConverterWaitsTest, ALineLoggedUnderTheCodecLockDoesNotWaitForTheMainThread) {
  const std::string clip = Clip("in.mp4");
  LogToMainThread();
  Watchdog watchdog(30s, "a probe while a worker logs under the codec lock");
  std::atomic<bool> holding{false};
  std::thread worker([&] {
    std::lock_guard<std::mutex> hold(component::CodecLock());
    holding = true;
    FFLogger().Log(nullptr, component::llError, "opening an encoder");
  });
  while (!holding) std::this_thread::sleep_for(1ms);
  probe::TAVProbe probe;
  EXPECT_TRUE(probe.LoadFile(clip, "")) << probe.LastErrMsg();
  worker.join();
  PumpUntil([&] { return !Lines().empty(); });
  EXPECT_EQ(Lines(), std::vector<std::string>{"opening an encoder"});
}

// The same with the real thing: a threaded run to H.264, whose encoder logs
// as it opens, while the main thread keeps probing.
TEST_F(ConverterWaitsTest, AThreadedRunLogsToTheMainThreadWhileItProbes) {
  const std::string clip = Clip("in.mp4");
  const int task = AddConversion(clip, "");
  component::TOutputOptions options;
  options.VideoCodec = "libx264";
  ASSERT_TRUE(converter.SetOutputFile(task, dir.File("out.mp4"), &options)) << converter.LastErrMsg();
  LogToMainThread();
  RecordTerminates();
  Watchdog watchdog(60s, "probing while a threaded run logs");
  converter.StartTask(1);
  probe::TAVProbe probe;
  while (!RunEnded()) {
    EXPECT_TRUE(probe.LoadFile(clip, "")) << probe.LastErrMsg();
    dispatcher.RunPending();
  }
  converter.ClearTasks();
  dispatcher.RunPending();
  EXPECT_TRUE(Terminates()[0].Finished) << Terminates()[0].ErrorMessage;
  bool encoderSpoke = false;
  for (const std::string& line : Lines()) encoderSpoke = encoderSpoke || line.find("libx264") != std::string::npos;
  EXPECT_TRUE(encoderSpoke) << "the encoder's lines reached the main thread";
}

// Two tasks at once, each hook waiting to see the other's: one lock for
// both would keep them apart for good.
TEST_F(ConverterWaitsTest, TheHooksOfTwoTasksRunAtOnce) {
  const std::string clip = Clip("in.mp4");
  for (int i = 0; i < 2; ++i) AddHookedConversion(clip, dir.File("out" + std::to_string(i) + ".mp4"));
  std::atomic<int> inside{0};  // hooks running now
  std::atomic<bool> overlapped{false};
  converter.SetOnCustomHook([&](TFFBaseComponent*, PHookInfo info) {
    if (info->FrameNumber != 1) return;
    ++inside;
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (inside < 2 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
    if (inside == 2) overlapped = true;
    --inside;
  });
  RecordTerminates();
  converter.StartTask(2);
  PumpUntil([&] { return RunEnded(); });
  EXPECT_TRUE(overlapped);
  converter.ClearTasks();
}

// A run in a thread of the caller's whose OnTerminate handler waits for the
// main thread, while the main thread stops the run with waiting.
TEST_F(ConverterWaitsTest, StopWaitsServingAHandlerThatWaitsForTheMainThread) {
  const std::string clip = Clip("in.mp4");
  for (int i = 0; i < 3; ++i) AddConversion(clip, dir.File("out" + std::to_string(i) + ".mp4"));
  std::atomic<bool> firstEnded{false};
  std::vector<int> ends;  // main thread
  converter.SetOnTerminate([&](TFFBaseComponent*, const TTerminateInfo& info) {
    firstEnded = true;
    platform::RunInMainThread([&, index = info.TaskIndex] { ends.push_back(index); });
  });
  Watchdog watchdog(30s, "Stop(true) against a handler that waits for the main thread");
  std::thread caller([&] { converter.StartTask(0); });
  while (!firstEnded) std::this_thread::sleep_for(1ms);
  converter.Stop(true);
  dispatcher.PumpUntil([&] { return !ends.empty() && ends.back() == -1; });
  caller.join();
  EXPECT_EQ(ends, (std::vector<int>{0, 1, 2, -1}));
  converter.ClearTasks();
}

// Stop(true) from the run's own progress handler, delivered in the main
// thread while the worker waits for it.
TEST_F(ConverterWaitsTest, StopInsideAHandlerDoesNotWaitForItself) {
  const std::string clip = Clip("in.mp4", {.seconds = 2.0, .width = 64, .height = 48, .audioCodec = ""});
  AddHookedConversion(clip, dir.File("out.mp4"));
  converter.SetProgressInterval(100);
  converter.SetOnCustomHook([](TFFBaseComponent*, PHookInfo) { std::this_thread::sleep_for(5ms); });
  std::atomic<int> stops{0};
  converter.SetOnProgress([&](TFFBaseComponent*, PProgressInfo info) {
    if (info->FileIndex >= 0 && stops++ == 0) converter.Stop(true);
  });
  RecordTerminates();
  Watchdog watchdog(30s, "Stop(true) inside OnProgress");
  converter.StartTask(1);
  PumpUntil([&] { return RunEnded(); });
  EXPECT_EQ(stops, 1) << "no report after the stop but the final one";
  EXPECT_FALSE(Terminates()[0].Finished);
  converter.ClearTasks();
}

// A stop from the main thread while the caller's thread starts task after
// task (each ends at once: no output): every task is reported exactly once,
// however the stop falls between a task's claim and its start. The line
// such a task logs as it ends is made slow, which widens that gap.
TEST_F(ConverterWaitsTest, AStopRacingAStartEndsEachTaskOnce) {
  const std::string clip = Clip("in.mp4");
  constexpr int kTasks = 12;
  FFLogger().SetTriggerEventInMainThread(false);
  FFLogger().SetOnLog([](const void*, std::uint32_t, component::TLogLevel, const std::string& line) {
    if (line == "At least one output file must be specified") std::this_thread::sleep_for(1ms);
  });
  Watchdog watchdog(120s, "stops racing starts");
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE(round);
    for (int i = 0; i < kTasks; ++i) AddConversion(clip, "");
    std::mutex lock;
    std::map<int, int> reported;  // guarded by lock
    converter.SetOnTerminate([&](TFFBaseComponent*, const TTerminateInfo& info) {
      std::lock_guard<std::mutex> hold(lock);
      ++reported[info.TaskIndex];
    });
    std::thread caller([&] { converter.StartTask(0); });
    std::this_thread::sleep_for(std::chrono::microseconds(300 * round));
    converter.Stop(true);
    caller.join();
    PumpUntil([&] { return converter.AllTerminated(); });
    std::lock_guard<std::mutex> hold(lock);
    for (int i = -1; i < kTasks; ++i) EXPECT_EQ(reported[i], 1) << "task " << i;
    converter.ClearTasks();
  }
}

}  // namespace
}  // namespace reelsmith::test
