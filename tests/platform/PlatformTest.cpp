/*
 * Tests the platform layer: the data and output folders derived from environment variables, file
 * and folder checks, version text formatting, the replaceable power-off call, the mapping of
 * setting values to thread priorities and their effect on one thread only, and the main-thread
 * dispatcher when it is destroyed with calls still queued. Each test builds its own temporary
 * folders and environment values inside scopes.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/FileSystem.h"
#include "platform/Identity.h"
#include "platform/MainThreadDispatcher.h"
#include "platform/Paths.h"
#include "platform/Power.h"
#include "platform/ThreadPriority.h"
#include "support/TempDir.h"
#include "support/TestDispatcher.h"
#include "support/Watchdog.h"

namespace reelsmith::platform {
namespace {

using test::ScopedEnv;
using test::TempDir;

// Order checked: REELSMITH_DATA_DIR wins, then an absolute XDG_CONFIG_HOME plus "reelsmith", then
// HOME plus ".config/reelsmith"; every result ends in one slash, so "/cfg/" gives
// "/cfg/reelsmith/", not a doubled slash.
TEST(PathsTest, DataFolderFollowsEnvironmentInOrder) {
  ScopedEnv home("HOME", "/home/ana");
  {
    ScopedEnv data("REELSMITH_DATA_DIR", "/srv/rs");
    ScopedEnv config("XDG_CONFIG_HOME", "/cfg");
    EXPECT_EQ(CommonDataFolder(), "/srv/rs/");
  }
  {
    // The nullptr value makes the data variable have no effect, so the XDG rule is reached.
    ScopedEnv data("REELSMITH_DATA_DIR", nullptr);
    ScopedEnv config("XDG_CONFIG_HOME", "/cfg/");
    EXPECT_EQ(CommonDataFolder(), "/cfg/reelsmith/");
  }
  {
    ScopedEnv data("REELSMITH_DATA_DIR", nullptr);
    // A relative XDG_CONFIG_HOME is invalid and ignored.
    ScopedEnv config("XDG_CONFIG_HOME", "cfg");
    EXPECT_EQ(CommonDataFolder(), "/home/ana/.config/reelsmith/");
  }
  // Both output folders come from HOME alone and, unlike the data folder, have no trailing slash.
  EXPECT_EQ(DefaultOutputFolder(), "/home/ana/Videos/clipmill");
  EXPECT_EQ(UserFallbackOutputFolder(), "/home/ana/clipmill");
}

TEST(PathsTest, ProgramFolderHoldsTheTestProgram) {
  const std::string folder = ProgramFolder();
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(folder.back(), '/');
  EXPECT_TRUE(DirectoryExists(folder));
}

// The folder must still be empty afterwards, so any probe file used for the check has to be
// removed; a missing folder and an empty path both give false.
TEST(FileSystemTest, WritabilityLeavesNoFileBehind) {
  TempDir dir;
  EXPECT_TRUE(IsDirectoryWritable(dir.path()));
  EXPECT_TRUE(IsDirectoryWritable(dir.path() + "/"));
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
  EXPECT_FALSE(IsDirectoryWritable(dir.File("missing")));
  EXPECT_FALSE(IsDirectoryWritable(""));
}

TEST(FileSystemTest, FilesAndFoldersAreTellApart) {
  TempDir dir;
  std::ofstream(dir.File("clip.mp4")) << "x";
  EXPECT_TRUE(FileExists(dir.File("clip.mp4")));
  EXPECT_FALSE(FileExists(dir.path()));
  EXPECT_TRUE(DirectoryExists(dir.path()));
  EXPECT_FALSE(DirectoryExists(dir.File("clip.mp4")));

  // All three missing levels are created in one call.
  EXPECT_TRUE(ForceDirectories(dir.File("a/b/c")));
  EXPECT_TRUE(DirectoryExists(dir.File("a/b/c")));
  // A level that is a file cannot become a folder.
  EXPECT_FALSE(ForceDirectories(dir.File("clip.mp4/sub")));
  EXPECT_FALSE(IsOnOpticalDisc(dir.path()));
}

TEST(IdentityTest, VersionTextJoinsMinorReleaseAndBuild) {
  // Minor, release and build are written as decimal digits one after another: 8, 0, 16 gives
  // "8016" and 80, 2, 3 gives "8023", with a blank on each side.
  EXPECT_EQ(FormatVersionText(4, 8, 0, 16), " 4.8016 ");
  EXPECT_EQ(FormatVersionText(1, 80, 2, 3), " 1.8023 ");
  const std::string text = GetFileVersionText();
  EXPECT_EQ(text.front(), ' ');
  EXPECT_EQ(text.back(), ' ');
}

TEST(IdentityTest, RightStrTakesTheLastCharacters) {
  struct Case {
    const char* text;
    std::uint16_t count;
    const char* expected;
  };
  // A count beyond the length returns the whole text; a zero count or empty text returns an empty
  // string.
  for (const Case& c : {Case{"clipmill", 4, "mill"}, Case{"ab", 5, "ab"}, Case{"abc", 0, ""}, Case{"", 3, ""}})
    EXPECT_EQ(RightStr(c.text, c.count), c.expected) << c.text << " " << c.count;
}

TEST(IdentityTest, LoginNameIsKnown) { EXPECT_FALSE(GetLoginName().empty()); }

TEST(PowerTest, ReplacedCallRunsInsteadOfTheSystem) {
  int calls = 0;
  // The previous function is returned and restored at the end, so later tests see the system call
  // again.
  PowerOffFunction previous = SetPowerOffFunction([&calls] {
    ++calls;
    return true;
  });
  EXPECT_TRUE(PowerOff());
  EXPECT_EQ(calls, 1);
  SetPowerOffFunction(previous);
}

TEST(ThreadPriorityTest, SettingValuesMapToPriorities) {
  // 0 is Idle, 1 Normal, 2 Lower, 3 Lowest; an out-of-range value such as 7 falls back to Normal.
  EXPECT_EQ(ThreadPriorityFromSetting(0), ThreadPriority::Idle);
  EXPECT_EQ(ThreadPriorityFromSetting(1), ThreadPriority::Normal);
  EXPECT_EQ(ThreadPriorityFromSetting(2), ThreadPriority::Lower);
  EXPECT_EQ(ThreadPriorityFromSetting(3), ThreadPriority::Lowest);
  EXPECT_EQ(ThreadPriorityFromSetting(7), ThreadPriority::Normal);
}

TEST(ThreadPriorityTest, AppliesToTheCallingThreadOnly) {
  const int before = getpriority(PRIO_PROCESS, 0);
  int lowestNice = 0;
  int idlePolicy = -1;
  std::thread worker([&] {
    // The kernel thread id lets getpriority read this thread's own nice value.
    const auto self = static_cast<id_t>(syscall(SYS_gettid));
    ASSERT_TRUE(SetCurrentThreadPriority(ThreadPriority::Lowest));
    lowestNice = getpriority(PRIO_PROCESS, self);
    ASSERT_TRUE(SetCurrentThreadPriority(ThreadPriority::Idle));
    idlePolicy = sched_getscheduler(0);
  });
  worker.join();
  // Lowest adds 10 to the program's nice value, capped at 19: nice 0 gives 10, nice 15 gives 19;
  // the main thread's own value must stay as it was.
  EXPECT_EQ(lowestNice, std::min(before + 10, 19));  // counted from the program's own
  EXPECT_EQ(idlePolicy, SCHED_IDLE);
  EXPECT_EQ(getpriority(PRIO_PROCESS, 0), before);
}

// A worker waiting in the dispatcher while the main thread removes it: the
// removal runs the call before the dispatcher goes, and later calls run
// where they are made.
TEST(MainThreadDispatcherTest, RemovalServesTheCallsStillWaiting) {
  test::Watchdog watchdog(std::chrono::seconds(20), "removing a dispatcher with a waiting caller");
  auto dispatcher = std::make_unique<test::TestDispatcher>();
  const std::thread::id mainThread = std::this_thread::get_id();
  std::thread::id waitedCallRan, postedCallRan, laterCallRan;
  std::thread worker([&] {
    PostToMainThread([&] { postedCallRan = std::this_thread::get_id(); });
    RunInMainThread([&] { waitedCallRan = std::this_thread::get_id(); });
  });
  while (dispatcher->PendingCount() < 2) std::this_thread::yield();
  // Destroying the dispatcher must run both queued calls on this thread; that releases the worker,
  // so join can return.
  dispatcher.reset();
  worker.join();
  EXPECT_EQ(postedCallRan, mainThread);
  EXPECT_EQ(waitedCallRan, mainThread);
  // Without a dispatcher this thread no longer counts as the main thread, and RunInMainThread then
  // runs the call on the calling thread.
  EXPECT_FALSE(IsMainThread());
  std::thread([&] { RunInMainThread([&] { laterCallRan = std::this_thread::get_id(); }); }).join();
  EXPECT_NE(laterCallRan, mainThread);
}

}  // namespace
}  // namespace reelsmith::platform
