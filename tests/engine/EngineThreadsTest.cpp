// Starting a task in the calling thread or in its worker, ending a task
// that cannot run or never ran, and the events that say when each is done.
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <future>
#include <iterator>
#include <thread>

#include "engine/EngineTestSupport.h"
#include "support/DecodedPictures.h"
#include "support/MediaMaker.h"

namespace reelsmith::test {
namespace {

using component::llQuiet;
using platform::ThreadPriority;
using namespace std::chrono_literals;

// A file descriptor closed with its owner.
struct Descriptor {
  int fd = -1;
  ~Descriptor() {
    if (fd >= 0) close(fd);
  }
};

// Bytes waiting in a pipe.
int Queued(int fd) {
  int bytes = 0;
  return ioctl(fd, FIONREAD, &bytes) == 0 ? bytes : -1;
}

// Runs RequestStop and WaitForRunDone in a thread of their own; true when
// both returned within the time given.
bool StopsWithin(engine::TCustomFFmpeg& task, std::chrono::seconds limit, std::thread& stopper) {
  auto stopped = std::make_shared<std::promise<void>>();
  std::future<void> done = stopped->get_future();
  stopper = std::thread([&task, stopped] {
    task.RequestStop();
    task.WaitForRunDone();
    stopped->set_value();
  });
  return done.wait_for(limit) == std::future_status::ready;
}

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

// A stop ends a run whose input waits for data that does not come: a pipe,
// handed over by its descriptor ("pipe:N"), whose writer sent the start of
// a clip and then stays silent. (A FIFO named as a file is refused when it
// is opened; the pipe protocol is the way to read from one.)
TEST_F(EngineThreadsTest, AStopEndsAReadThatWaitsForData) {
  const std::string clip = dir.File("in.ts");
  ASSERT_EQ(MakeClip(clip, {.container = "mpegts", .seconds = 4.0, .width = 160, .height = 120}), "");
  std::ifstream source(clip, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(source)), std::istreambuf_iterator<char>());
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  const Descriptor readEnd{ends[0]};

  // The writer sends half of the clip, then keeps the pipe open until
  // released; released, it closes the pipe, which a waiting read takes as
  // the end of the file, so that no failure can leave the run waiting.
  std::atomic<bool> release{false};
  std::atomic<std::size_t> sent{0};
  std::atomic<int> writer{-1};
  std::thread feeder([&, writeEnd = ends[1]] {
    const Descriptor pipeEnd{writeEnd};
    fcntl(pipeEnd.fd, F_SETFL, O_NONBLOCK);
    writer = pipeEnd.fd;
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (!release && std::chrono::steady_clock::now() < deadline) {
      if (sent < bytes.size() / 2) {
        const ssize_t written = write(pipeEnd.fd, bytes.data() + sent, bytes.size() / 2 - sent);
        if (written > 0) sent += static_cast<std::size_t>(written);
      }
      pollfd wait{pipeEnd.fd, POLLOUT, 0};
      poll(&wait, 1, 10);
    }
    writer = -1;
  });
  struct Join {
    std::atomic<bool>& release;
    std::thread& thread;
    ~Join() {
      release = true;
      if (thread.joinable()) thread.join();
    }
  } joinFeeder{release, feeder};

  ASSERT_TRUE(engine.open_input_file("pipe:" + std::to_string(readEnd.fd))) << engine.LastErrMsg();
  const std::string output = dir.File("out.avi");
  ASSERT_GT(engine.open_output_file(output, false), 0) << engine.LastErrMsg();
  engine::TConvertThread* worker = engine.Start(true, ThreadPriority::Normal);
  ASSERT_NE(worker, nullptr);
  worker->Resume();
  // Everything sent was taken out of the pipe; the run then waits in a read.
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  while ((sent < bytes.size() / 2 || Queued(writer) != 0) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(10ms);
  ASSERT_EQ(sent, bytes.size() / 2);
  std::this_thread::sleep_for(300ms);

  std::thread stopper;
  const bool prompt = StopsWithin(engine, 5s, stopper);
  release = true;
  stopper.join();
  EXPECT_TRUE(prompt) << "the stop waited for the input";
  EXPECT_FALSE(engine.ErrorOccurred()) << engine.ErrorMessage();
  EXPECT_FALSE(engine.Finished());
  EXPECT_FALSE(DecodeLuma(output).empty()) << "the output was finalised";
}

// An output that takes no more data cannot be finalised: once it has
// taken nothing for a while after a stop, its writes are abandoned and the
// task fails, instead of waiting for ever.
TEST_F(EngineThreadsTest, AStopAbandonsAnOutputThatTakesNoData) {
  const std::string clip = dir.File("in.mp4");
  ASSERT_EQ(MakeClip(clip, {.seconds = 4.0, .width = 160, .height = 120}), "");
  const std::string pipe = dir.File("sink");
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  // The reading end, opened first so that the engine's open does not wait,
  // is never read while the run goes on.
  Descriptor reader{open(pipe.c_str(), O_RDONLY | O_NONBLOCK)};
  ASSERT_GE(reader.fd, 0);

  ASSERT_TRUE(engine.open_input_file(clip)) << engine.LastErrMsg();
  for (const auto& [name, value] : {std::pair{"f", "mpegts"}, {"vcodec", "mpeg4"}, {"b", "2000000"}, {"an", "1"}})
    ASSERT_EQ(OptionError(name, value), "");
  ASSERT_GT(engine.open_output_file(pipe, false), 0) << engine.LastErrMsg();
  engine::TConvertThread* worker = engine.Start(true, ThreadPriority::Normal);
  ASSERT_NE(worker, nullptr);
  worker->Resume();
  // The pipe fills and then stays as it is: the run waits in a write.
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  for (int queued = 0, previous = -1; queued == 0 || queued != previous;) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the pipe did not fill";
    previous = queued;
    std::this_thread::sleep_for(300ms);
    queued = Queued(reader.fd);
  }

  std::thread stopper;
  const bool prompt = StopsWithin(engine, 15s, stopper);
  // A run still writing is let go by reading what it writes.
  char drain[65536];
  while (!prompt && !engine.Terminated()) {
    pollfd wait{reader.fd, POLLIN, 0};
    if (poll(&wait, 1, 10) > 0 && read(reader.fd, drain, sizeof drain) <= 0) break;
  }
  stopper.join();
  EXPECT_TRUE(prompt) << "the stop waited for the output";
  EXPECT_TRUE(engine.ErrorOccurred());
  EXPECT_EQ(engine.ErrorMessage(),
            pipe + ": nothing could be written for 5 seconds after the stop; the output was given up");
  EXPECT_FALSE(engine.Finished());
}

}  // namespace
}  // namespace reelsmith::test
