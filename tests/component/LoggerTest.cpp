/*
 * Checks the logger that turns the media library's log callback and the component's own messages
 * into whole lines for one OnLog handler. Library text arrives in pieces, which are joined per
 * thread until a newline, with a prefix taken from the first piece's context. Levels convert
 * between the two scales. SetUp makes delivery happen in the calling thread, so each test sees its
 * lines at once; one test instead delivers through a test dispatcher that stands for the main
 * thread.
 */
#include <gtest/gtest.h>

#include <cstdarg>
#include <mutex>
#include <thread>
#include <vector>

#include "component/FFmpegFunctions.h"
#include "component/FFmpegLogger.h"
#include "support/TestDispatcher.h"

namespace reelsmith::component {
namespace {

struct LoggedLine {
  const void* sender;
  std::uint32_t threadId;
  TLogLevel level;
  std::string message;
  std::thread::id deliveredOn;
};

// A library context: its first member points to the class description.
const char* DemoItemName(void*) { return "demo"; }
// Library contexts begin with a pointer to such a class, and the logger builds the line prefix
// from its item_name and the context's address.
AVClass MakeDemoClass() {
  AVClass demo{};
  demo.class_name = "demo";
  demo.item_name = DemoItemName;
  demo.version = LIBAVUTIL_VERSION_INT;
  return demo;
}
const AVClass kDemoClass = MakeDemoClass();
struct DemoContext {
  const AVClass* type = &kDemoClass;
};

// Passes the variable arguments on as a va_list, the form in which the library's log callback
// receives them.
void FeedLibrary(void* context, int level, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  TFFLogger::LibraryCallback(context, level, format, arguments);
  va_end(arguments);
}

class LoggerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_logger.SetTriggerEventInMainThread(false);
    m_logger.SetLogLevel(llInfo);
    m_logger.SetOnLog([this](const void* sender, std::uint32_t thread, TLogLevel level, const std::string& text) {
      std::lock_guard lock(m_lock);
      m_lines.push_back({sender, thread, level, text, std::this_thread::get_id()});
    });
  }
  void TearDown() override {
    m_logger.SetOnLog(nullptr);
    m_logger.SetTriggerEventInMainThread(true);
    m_logger.SetLogLevel(llInfo);
  }
  std::vector<std::string> Messages() {
    std::lock_guard lock(m_lock);
    std::vector<std::string> messages;
    for (const LoggedLine& line : m_lines) messages.push_back(line.message);
    return messages;
  }

  TFFLogger& m_logger = FFLogger();
  std::mutex m_lock;
  std::vector<LoggedLine> m_lines;
};

TEST_F(LoggerTest, LibraryPiecesBecomeOneLineWithThePrefixOfTheFirstPiece) {
  DemoContext first;
  DemoContext second;
  FeedLibrary(&first, AV_LOG_INFO, "abc");
  EXPECT_TRUE(Messages().empty()) << "an unfinished line waits";
  FeedLibrary(&second, AV_LOG_INFO, "%s\n", "def");
  char prefix[64];
  // The prefix holds the class item name and the first piece's context address; the second piece's
  // context plays no part.
  std::snprintf(prefix, sizeof prefix, "[demo @ %p]", static_cast<void*>(&first));
  ASSERT_EQ(Messages(), std::vector<std::string>{std::string(prefix) + "abcdef"});
  EXPECT_EQ(m_lines[0].sender, &m_logger);
  EXPECT_EQ(m_lines[0].level, llInfo);
  EXPECT_EQ(m_lines[0].threadId, CurrentThreadId());

  // With no context there is no prefix. One call holding two newlines gives two lines, and its
  // remaining text waits for the next call.
  FeedLibrary(nullptr, AV_LOG_ERROR, "one\ntwo\nthr");
  FeedLibrary(nullptr, AV_LOG_ERROR, "ee\n");
  EXPECT_EQ(Messages(), (std::vector<std::string>{std::string(prefix) + "abcdef", "one", "two", "three"}));
  EXPECT_EQ(m_lines.back().level, llError);
}

TEST_F(LoggerTest, EachThreadAssemblesItsOwnLine) {
  FeedLibrary(nullptr, AV_LOG_INFO, "main-");
  std::uint32_t workerId = 0;
  std::thread worker([&] {
    workerId = CurrentThreadId();
    FeedLibrary(nullptr, AV_LOG_WARNING, "worker-1\n");
  });
  worker.join();
  // The main thread's unfinished piece survives the worker's whole line and is completed after it.
  FeedLibrary(nullptr, AV_LOG_INFO, "2\n");
  ASSERT_EQ(Messages(), (std::vector<std::string>{"worker-1", "main-2"}));
  EXPECT_EQ(m_lines[0].threadId, workerId);
  EXPECT_EQ(m_lines[0].level, llWarning);
  EXPECT_EQ(m_lines[1].threadId, CurrentThreadId());
}

TEST_F(LoggerTest, LevelsMapBothWays) {
  const std::pair<TLogLevel, int> levels[] = {{llQuiet, -8},  {llPanic, 0},  {llFatal, 8},    {llError, 16},
                                              {llWarning, 24}, {llInfo, 32}, {llVerbose, 40}, {llDebug, 48}};
  for (const auto& [level, library] : levels) {
    EXPECT_EQ(LibraryLevelFromLogLevel(level), library);
    EXPECT_EQ(LogLevelFromLibraryLevel(library), level);
  }
  // Library values between the named ones: -1 and 7 give llPanic, 31 gives llWarning, anything
  // below -8 gives llQuiet and anything above 48 gives llDebug.
  const std::pair<int, TLogLevel> between[] = {{-9, llQuiet}, {-100, llQuiet}, {-1, llPanic}, {7, llPanic},
                                               {31, llWarning}, {56, llDebug}, {1000, llDebug}};
  for (const auto& [library, level] : between) EXPECT_EQ(LogLevelFromLibraryLevel(library), level) << library;
}

TEST_F(LoggerTest, LogLevelByNameOrNumber) {
  // Names match without regard to case, and a whole number is read as a library level.
  const std::pair<const char*, TLogLevel> names[] = {{"Warning", llWarning}, {"QUIET", llQuiet}, {"debug", llDebug},
                                                     {"16", llError},        {"-8", llQuiet},    {"40", llVerbose}};
  for (const auto& [name, level] : names) {
    m_logger.SetLogLevelByName(name);
    EXPECT_EQ(m_logger.LogLevel(), level) << name;
  }
  // Text that is neither a level name nor a whole number, such as 16x or 1.5, throws.
  for (const char* bad : {"loud", "", "16x", "1.5"})
    EXPECT_THROW(m_logger.SetLogLevelByName(bad), std::invalid_argument) << bad;
}

TEST_F(LoggerTest, OwnMessagesFollowTheLevelWithVerboseShownUnlessQuiet) {
  struct Case {
    TLogLevel setting;
    TLogLevel message;
    bool delivered;
  };
  // A message is delivered when its level is at or below the setting. llVerbose is also delivered
  // at every setting except llQuiet, and at llQuiet only llQuiet messages pass.
  const Case cases[] = {{llInfo, llVerbose, true},   {llInfo, llDebug, false},   {llInfo, llError, true},
                        {llError, llWarning, false}, {llError, llVerbose, true}, {llQuiet, llVerbose, false},
                        {llQuiet, llQuiet, true},    {llQuiet, llPanic, false}};
  int sender = 0;
  for (const Case& c : cases) {
    // Delivery happens in this thread, so the list can be cleared and read here without waiting.
    m_lines.clear();
    m_logger.SetLogLevel(c.setting);
    m_logger.LogFmt(&sender, c.message, "frame=%d", 7);
    ASSERT_EQ(m_lines.size(), c.delivered ? 1u : 0u) << c.setting << " " << c.message;
    if (c.delivered) {
      EXPECT_EQ(m_lines[0].message, "frame=7");
      EXPECT_EQ(m_lines[0].sender, &sender);
    }
  }
}

TEST_F(LoggerTest, DeliveryInTheMainThreadWhenAsked) {
  test::TestDispatcher dispatcher;
  for (bool inMain : {true, false}) {
    m_lines.clear();
    m_logger.SetTriggerEventInMainThread(inMain);
    std::atomic<bool> done{false};
    std::thread worker([&] {
      m_logger.Log(nullptr, llError, "from worker");
      FeedLibrary(nullptr, AV_LOG_ERROR, "library line\n");
      done = true;
    });
    // The test thread pumps the dispatcher and so stands for the main thread; with main-thread
    // delivery off, the lines arrive in the worker instead.
    dispatcher.PumpUntil([&] { return done.load(); });
    worker.join();
    ASSERT_EQ(Messages(), (std::vector<std::string>{"from worker", "library line"}));
    for (const LoggedLine& line : m_lines)
      EXPECT_EQ(line.deliveredOn == std::this_thread::get_id(), inMain) << line.message;
  }
}

}  // namespace
}  // namespace reelsmith::component
