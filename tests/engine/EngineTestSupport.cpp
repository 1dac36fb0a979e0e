/*
 * Implements the shared engine fixture. The converter libraries load once per suite. Each test's
 * SetUp hooks the engine log into a mutex-guarded list and resets the task, and TearDown unhooks
 * it. The query helpers scan that list under the same lock.
 */
#include "engine/EngineTestSupport.h"

#include <exception>

#include "component/FFmpegLoader.h"

namespace reelsmith::test {

void EngineTest::SetUpTestSuite() {
  ASSERT_TRUE(component::FFmpegLoader().LoadLibs(component::kConverterLibraries))
      << component::FFmpegLoader().LastError();
}

void EngineTest::SetUp() {
  auto& logger = component::FFLogger();
  // Off the main thread, the callback runs in whichever thread logs, which is why every access to
  // m_lines takes m_linesLock.
  logger.SetTriggerEventInMainThread(false);
  logger.SetLogLevel(component::llDebug);
  logger.SetOnLog([this](const void*, std::uint32_t, component::TLogLevel level, const std::string& message) {
    std::lock_guard<std::mutex> hold(m_linesLock);
    m_lines.push_back({level, message});
  });
  engine.ResetTask();
}

void EngineTest::TearDown() {
  // Unhooked first, since the callback captures this and the fixture is destroyed after TearDown.
  component::FFLogger().SetOnLog(nullptr);
  component::FFLogger().SetLogLevel(component::llInfo);
}

std::vector<std::string> EngineTest::LogLines(component::TLogLevel level, const std::string& part) const {
  std::lock_guard<std::mutex> hold(m_linesLock);
  std::vector<std::string> found;
  for (const Line& line : m_lines)
    if ((level == component::llQuiet || line.level == level) && line.text.find(part) != std::string::npos)
      found.push_back(line.text);
  return found;
}

bool EngineTest::Logged(component::TLogLevel level, const std::string& text) const {
  std::lock_guard<std::mutex> hold(m_linesLock);
  for (const Line& line : m_lines)
    if (line.level == level && line.text == text) return true;
  return false;
}

std::string EngineTest::OptionError(const std::string& name, const std::string& value) {
  try {
    engine.SetOption(name, value);
  } catch (const std::exception& error) {
    // Only std::exception and its subclasses become text here; any other thrown type escapes the
    // helper.
    return error.what();
  }
  return "";
}

}  // namespace reelsmith::test
