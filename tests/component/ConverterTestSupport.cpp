/*
 * Helpers shared by the converter suites. The libraries are loaded once per suite, and each test
 * silences the engine's log, makes clips in its temporary folder, adds tasks and pumps the test
 * dispatcher until a condition holds. OnTerminate records go into a list under m_lock because the
 * component may call the handler from worker threads. RunEnded, Terminates and
 * TerminateCameInMainThread read that list under the same lock.
 */
#include "component/ConverterTestSupport.h"

#include "component/FFmpegLoader.h"
#include "component/FFmpegLogger.h"
#include "component/FFmpegPtr.h"

namespace reelsmith::test {

void ConverterTest::SetUpTestSuite() {
  component::TVAvudaZOZ loader;
  // An empty path loads through the system's library search.
  ASSERT_TRUE(loader.LoadAVLib("")) << loader.LastErrMsg();
}

void ConverterTest::SetUp() {
  // The engine's lines are not what these tests look at.
  component::FFLogger().SetOnLog(nullptr);
  component::FFLogger().SetLogLevel(component::llError);
}

std::string ConverterTest::Clip(const std::string& name, const ClipShape& shape) {
  const std::string path = dir.File(name);
  // A failure to make the clip is recorded, but the path is still returned, so the test goes on
  // and fails later.
  EXPECT_EQ(MakeClip(path, shape), "");
  return path;
}

int ConverterTest::AddConversion(const std::string& input, const std::string& output) {
  const int index = converter.AddTask(input);
  EXPECT_GE(index, 0) << converter.LastErrMsg();
  // A failed AddTask gives a negative index, so no output is set for it; an empty output leaves
  // the task without one.
  if (index >= 0 && !output.empty()) {
    EXPECT_TRUE(converter.SetOutputFile(index, output)) << converter.LastErrMsg();
  }
  return index;
}

void ConverterTest::PumpUntil(const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  dispatcher.PumpUntil([&] { return done() || std::chrono::steady_clock::now() > deadline; });
  // An ASSERT here leaves only this helper, not the calling test, which goes on after a timeout.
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

void ConverterTest::AddHookedConversion(const std::string& input, const std::string& output) {
  // The task is added without output so that its output can then be set with CustomHook on.
  const int task = AddConversion(input, "");
  component::TOutputOptions options;
  options.CustomHook = true;
  ASSERT_TRUE(converter.SetOutputFile(task, output, &options)) << converter.LastErrMsg();
}

bool ConverterTest::RunEnded() {
  std::lock_guard<std::mutex> hold(m_lock);
  return !m_terminates.empty() && m_terminates.back().TaskIndex == -1;
}

bool ConverterTest::TerminateCameInMainThread() {
  std::lock_guard<std::mutex> hold(m_lock);
  return m_terminateInMainThread;
}

}  // namespace reelsmith::test
