// Starting a task in the calling thread or in its worker, ending a task
// that cannot run or never ran, and the events that say when each is done.
#include <atomic>
#include <thread>

#include "engine/EngineTestSupport.h"
#include "support/MediaMaker.h"

namespace reelsmith::test {
namespace {

using component::llQuiet;
using platform::ThreadPriority;

class EngineThreadsTest : public EngineTest {
 protected:
  void CountTerminations() {
    engine.SetOnTerminate([this] {
      ++terminations;
      terminatedInThread = std::this_thread::get_id();
    });
  }
  std::atomic<int> terminations{0};
  std::thread::id terminatedInThread;  // read after the thread that wrote it is done
};

TEST_F(EngineThreadsTest, ATaskWithoutFilesEndsAtOnceWithTheReason) {
  const struct {
    bool withOutput;
    const char* message;
  } cases[] = {{false, "At least one output file must be specified"},
               {true, "At least one input file must be specified"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    engine.ResetTask();
    if (c.withOutput) {
      ASSERT_EQ(engine.open_output_file(dir.File("out.mp4"), false), 1) << engine.LastErrMsg();
    }
    terminations = 0;
    CountTerminations();
    EXPECT_EQ(engine.Start(true, ThreadPriority::Normal), nullptr);
    EXPECT_EQ(terminations, 1);
    EXPECT_TRUE(engine.Terminated());
    EXPECT_FALSE(engine.Running());
    EXPECT_TRUE(engine.ErrorOccurred());
    EXPECT_EQ(engine.ErrorMessage(), c.message);
    EXPECT_TRUE(Logged(llQuiet, c.message));
    EXPECT_EQ(engine.Start(true, ThreadPriority::Normal), nullptr) << "a terminated task stays so";
    EXPECT_EQ(terminations, 1);
  }
}

TEST_F(EngineThreadsTest, AThreadedRunWaitsForResumeAndSignalsItsEnd) {
  ASSERT_EQ(MakeClip(dir.File("in.mp4"), {.seconds = 0.2, .width = 64, .height = 48, .audioCodec = ""}), "");
  ASSERT_TRUE(engine.open_input_file(dir.File("in.mp4"))) << engine.LastErrMsg();
  ASSERT_GT(engine.open_output_file(dir.File("out.mp4"), false), 0) << engine.LastErrMsg();
  CountTerminations();
  engine::TConvertThread* worker = engine.Start(true, ThreadPriority::Normal);
  ASSERT_NE(worker, nullptr);
  EXPECT_TRUE(engine.Running());
  EXPECT_FALSE(worker->Started());
  EXPECT_EQ(engine.Start(true, ThreadPriority::Normal), nullptr) << "a running task is not started twice";
  worker->Resume();
  engine.WaitForRunDone();
  EXPECT_EQ(terminations, 1);
  EXPECT_NE(terminatedInThread, std::this_thread::get_id());
  EXPECT_TRUE(engine.Finished());
  EXPECT_FALSE(engine.ErrorOccurred()) << engine.ErrorMessage();
}

TEST_F(EngineThreadsTest, ATaskThatNeverRanEndsInAThreadOfItsOwn) {
  ASSERT_EQ(engine.open_output_file(dir.File("out.mp4"), false), 1) << engine.LastErrMsg();
  CountTerminations();
  engine.TerminateUnstarted();
  engine.WaitForTerminateDone();
  EXPECT_EQ(terminations, 1);
  EXPECT_NE(terminatedInThread, std::this_thread::get_id());
  EXPECT_TRUE(engine.Terminated());
  EXPECT_FALSE(engine.Finished());
  EXPECT_FALSE(engine.ErrorOccurred());
  engine.TerminateUnstarted();
  EXPECT_EQ(terminations, 1) << "a terminated task is left alone";
}

}  // namespace
}  // namespace reelsmith::test
