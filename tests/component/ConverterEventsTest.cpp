// The four events: which thread each arrives in, what a hook handler's
// replies do to its own task only, and where preview frames go.
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>

#include "component/ConverterTestSupport.h"

namespace reelsmith::test {
namespace {

using component::PHookInfo;
using component::PProgressInfo;
using component::TFFBaseComponent;
using component::TPreviewInfo;

using ConverterEventsTest = ConverterTest;

// Where a kind of event arrived, and from whom.
struct Arrivals {
  // The counters are atomic because handlers may run on the worker thread while this thread reads
  // them.
  std::atomic<int> inMainThread{0}, elsewhere{0}, otherSender{0};
  void Note(bool mainThread, bool fromConverter) {
    // Picks the counter by reference and then increments it.
    ++(mainThread ? inMainThread : elsewhere);
    if (!fromConverter) ++otherSender;
  }
};

TEST_F(ConverterEventsTest, EachEventArrivesInItsThread) {
  const std::string input = Clip("in.mp4");
  for (bool inMainThread : {true, false}) {
    SCOPED_TRACE(inMainThread);
    // The second pass moves events off the main thread. The hook and terminate checks must hold in
    // both passes.
    converter.SetTriggerEventInMainThread(inMainThread);
    converter.SetPreviewBitmap(true);
    converter.SetThreadPriority(platform::ThreadPriority::Lower);
    AddHookedConversion(input, dir.File("out.mp4"));
    Arrivals hook, preview, progress, terminate;
    std::atomic<int> workerNice{0};
    converter.SetOnCustomHook([&](TFFBaseComponent* sender, PHookInfo) {
      hook.Note(dispatcher.IsMainThread(), sender == &converter);
      // Uses the kernel thread id, so the nice value read is the calling worker thread's and not
      // the process's.
      workerNice = getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)));
    });
    converter.SetOnPreviewBitmap([&](TFFBaseComponent* sender, const TPreviewInfo& info) {
      preview.Note(dispatcher.IsMainThread(), sender == &converter);
      EXPECT_EQ(info.Bitmap->Width(), 64);
    });
    converter.SetOnProgress([&](TFFBaseComponent* sender, PProgressInfo info) {
      progress.Note(dispatcher.IsMainThread(), sender == &converter);
      EXPECT_EQ(info->TaskIndex, 0);
    });
    converter.SetOnTerminate([&](TFFBaseComponent* sender, const component::TTerminateInfo&) {
      terminate.Note(dispatcher.IsMainThread(), sender == &converter);
    });
    converter.StartTask(1);
    // Pumping the dispatcher lets main-thread events be delivered while the test waits for two
    // terminate events.
    PumpUntil([&] { return terminate.elsewhere + terminate.inMainThread == 2; });

    EXPECT_EQ(hook.inMainThread, 0);
    // The clip has ten frames, and every hook call comes from the worker whatever the setting.
    EXPECT_EQ(hook.elsewhere, 10);
    // The worker took the lower priority, counted from the program's own.
    EXPECT_EQ(workerNice, std::min(getpriority(PRIO_PROCESS, static_cast<id_t>(getpid())) + 5, 19));
    EXPECT_EQ(terminate.inMainThread, 0);
    for (Arrivals* asked : {&preview, &progress}) {
      EXPECT_GE(asked->inMainThread + asked->elsewhere, 1);
      // Preview and progress events arrive only in the thread the setting selects.
      EXPECT_EQ(asked->inMainThread > 0, inMainThread);
      EXPECT_EQ(asked->elsewhere > 0, !inMainThread);
    }
    for (Arrivals* each : {&hook, &preview, &progress, &terminate}) EXPECT_EQ(each->otherSender, 0);
    // Clearing is needed before the next pass can add tasks, since the list stays locked after a
    // run.
    converter.ClearTasks();
  }
}

// Task 0 stops its hook at the third frame; task 1 paints every frame but
// keeps it out of the output; task 2 paints every frame into the output.
TEST_F(ConverterEventsTest, HookRepliesHoldForTheirOwnTaskOnly) {
  const std::string input = Clip("in.mp4");
  for (int i = 0; i < 3; ++i) AddHookedConversion(input, dir.File("out" + std::to_string(i) + ".mp4"));
  int calls[3] = {0, 0, 0};  // the run is in this thread
  converter.SetOnCustomHook([&](TFFBaseComponent*, PHookInfo info) {
    ++calls[info->TaskIndex];
    ASSERT_TRUE(info->Update);
    ASSERT_FALSE(info->StopHook);
    if (info->TaskIndex == 0) {
      // Setting StopHook on the third call ends hook calls for task 0 only, while tasks 1 and 2
      // still get all ten.
      info->StopHook = calls[0] == 3;
      return;
    }
    // Fills every byte of the bitmap, stride times height, with 0xff, so the painted frames decode
    // as near-white luma.
    std::memset(info->Bitmap->Bits(), 0xff, static_cast<std::size_t>(info->Bitmap->Stride()) * info->Bitmap->Height());
    // Update false keeps the painted bitmap out of task 1's output, and true writes it into task
    // 2's.
    info->Update = info->TaskIndex == 2;
  });
  converter.StartTask(0);
  EXPECT_EQ(calls[0], 3);
  EXPECT_EQ(calls[1], 10);
  EXPECT_EQ(calls[2], 10);

  std::vector<int> indices;
  for (const LumaPicture& picture : DecodeLuma(dir.File("out1.mp4"))) indices.push_back(picture.Index());
  // Task 1's output still holds all ten original frames, in order, as DecodeLuma reports their
  // indices.
  EXPECT_EQ(indices, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
  const std::vector<LumaPicture> painted = DecodeLuma(dir.File("out2.mp4"));
  ASSERT_EQ(painted.size(), 10u);
  for (const LumaPicture& picture : painted)
    EXPECT_GE(*std::min_element(picture.luma.begin(), picture.luma.end()), 200);
  converter.ClearTasks();
}

class CountingWindow : public engine::TPreviewWindow {
 public:
  explicit CountingWindow(std::atomic<int>& shown) : m_shown(shown) {}
  // Counts each frame it is given and always reports success.
  bool Show(const engine::TBitmap&, int, std::int64_t) override {
    ++m_shown;
    return true;
  }

 private:
  std::atomic<int>& m_shown;
};

TEST_F(ConverterEventsTest, PreviewFramesGoToTheEventOrElseToAWindow) {
  const std::string input = Clip("in.mp4");
  const struct {
    const char* name;
    bool previewBitmap;
    bool factory;
    int windows;          // asked of the factory
    bool eventCalled;
    int flagsAfter;       // preview flags of the task after its run
  } cases[] = {
      {"event wins over the window", true, true, 0, true, engine::kPreviewWindow | engine::kPreviewBitmap},
      {"window", false, true, 1, false, engine::kPreviewWindow},
      {"no factory: the window flag goes", false, false, 0, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::atomic<int> windows{0}, shown{0}, events{0};
    converter.SetPreview(true);
    converter.SetPreviewBitmap(c.previewBitmap);
    // The factory counts the windows it makes, and each window counts its frames into shown.
    if (c.factory)
      converter.SetPreviewWindowFactory([&] {
        ++windows;
        return std::make_unique<CountingWindow>(shown);
      });
    else
      converter.SetPreviewWindowFactory(nullptr);
    converter.SetOnPreviewBitmap([&](TFFBaseComponent*, const TPreviewInfo&) { ++events; });
    AddConversion(input, dir.File("out.mp4"));
    converter.StartTask(0);
    EXPECT_EQ(windows, c.windows);
    EXPECT_EQ(shown > 0, c.windows > 0);
    EXPECT_EQ(events > 0, c.eventCalled);
    // The flags are read after the run because the run itself may drop the window flag.
    EXPECT_EQ(converter.Task(0).PreviewFlags(), c.flagsAfter);
    converter.ClearTasks();
  }
}

}  // namespace
}  // namespace reelsmith::test
