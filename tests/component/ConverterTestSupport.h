// What the conversion component's suites share: the libraries loaded once,
// a test dispatcher standing in for the main thread, tiny generated clips,
// and a record of every OnTerminate with the thread it arrived in.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "component/VAvudaZOZ.h"
#include "support/DecodedPictures.h"
#include "support/MediaMaker.h"
#include "support/TempDir.h"
#include "support/TestDispatcher.h"

namespace reelsmith::test {

// 64x48, 25 fps, MPEG-4 video only: ten frames in 0.4 s.
inline ClipShape SmallClip() {
  return {.seconds = 0.4, .width = 64, .height = 48, .audioCodec = ""};
}

class ConverterTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite();
  void SetUp() override;

  std::string Clip(const std::string& name, const ClipShape& shape = SmallClip());
  // A task from `input` to `output` (none when empty); its position.
  int AddConversion(const std::string& input, const std::string& output);
  // A task whose output raises OnCustomHook.
  void AddHookedConversion(const std::string& input, const std::string& output);

  // Runs queued main-thread calls until `done`, for at most 20 s.
  void PumpUntil(const std::function<bool()>& done);
  // Records every OnTerminate; RunEnded once TaskIndex -1 arrived.
  void RecordTerminates();
  std::vector<component::TTerminateInfo> Terminates();
  std::vector<int> TerminatedIndices();
  bool RunEnded();
  bool TerminateCameInMainThread();

  TestDispatcher dispatcher;  // first: the component it outlives may still deliver
  component::TVAvudaZOZ converter;
  TempDir dir;

 private:
  std::mutex m_lock;
  std::vector<component::TTerminateInfo> m_terminates;  // guarded by m_lock
  bool m_terminateInMainThread = false;                 // guarded by m_lock
};

}  // namespace reelsmith::test
