/*
 * Gives the player suites a display that records what it is shown and a fixture that records every
 * player event. TestDisplay is called from the player's drawing thread, while tests read it from
 * the main thread, so each member is read or written only under m_lock. PlayerTest loads the
 * libraries once per suite. Each SetUp sends error-level log lines, state events and position
 * events into vectors guarded by the fixture's m_lock. Tests wait with PumpUntil or PumpFor, which
 * run the dispatcher's queued main-thread calls, and then read copies of the records.
 */
#include "player/PlayerTestSupport.h"

#include <algorithm>
#include <thread>

#include "component/FFmpegLogger.h"

namespace reelsmith::test {

void TestDisplay::ClientSize(int& width, int& height) {
  width = m_width;
  height = m_height;
}

// The frame index is decoded from this picture's luma plane now, so ShownFrameIndices keeps one
// entry per picture even after m_last is replaced.
void TestDisplay::ShowPicture(const player::TYuvPicture& picture, const player::TDisplayRect& rect) {
  std::lock_guard<std::mutex> hold(m_lock);
  ++m_shown;
  m_last = picture;
  m_lastRect = rect;
  m_shownIndices.push_back(ReadFrameIndex(picture.Plane(0), picture.Linesize(0), picture.Width(), picture.Height()));
}

void TestDisplay::Redraw() {}

int TestDisplay::Shown() const {
  std::lock_guard<std::mutex> hold(m_lock);
  return m_shown;
}

player::TYuvPicture TestDisplay::LastPicture() const {
  std::lock_guard<std::mutex> hold(m_lock);
  return m_last;
}

player::TDisplayRect TestDisplay::LastRect() const {
  std::lock_guard<std::mutex> hold(m_lock);
  return m_lastRect;
}

int TestDisplay::LastFrameIndex() const {
  std::lock_guard<std::mutex> hold(m_lock);
  // Before any picture has been shown, m_last has no planes to read, so the answer is -1.
  if (m_last.Empty()) return -1;
  return ReadFrameIndex(m_last.Plane(0), m_last.Linesize(0), m_last.Width(), m_last.Height());
}

std::vector<int> TestDisplay::ShownFrameIndices() const {
  std::lock_guard<std::mutex> hold(m_lock);
  return m_shownIndices;
}

void PlayerTest::SetUpTestSuite() {
  // The dummy driver is needed only while loading here; each fixture also holds its own
  // audioDriver for its lifetime.
  ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
  player::TDORirude loader;
  ASSERT_TRUE(loader.LoadAVLib("")) << loader.LastErrMsg();
}

void PlayerTest::SetUp() {
  component::FFLogger().SetLogLevel(component::llError);
  component::FFLogger().SetTriggerEventInMainThread(false);
  component::FFLogger().SetOnLog(
      [this](const void*, std::uint32_t, component::TLogLevel level, const std::string& message) {
        // Larger levels are less severe, so only llError and more severe lines are kept.
        if (level > component::llError) return;
        std::lock_guard<std::mutex> hold(m_lock);
        m_errors.push_back(message);
      });
  // This handler requires delivery in the main thread; tests that switch delivery to the event
  // thread install their own handler.
  player.SetOnState([this](component::TFFBaseComponent* sender, player::TPlayState state) {
    EXPECT_EQ(sender, &player);
    EXPECT_TRUE(dispatcher.IsMainThread());
    std::lock_guard<std::mutex> hold(m_lock);
    m_states.push_back(state);
  });
  player.SetOnPosition([this](component::TFFBaseComponent*, std::int64_t position) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_positions.push_back(position);
  });
}

void PlayerTest::TearDown() {
  player.Stop(true);
  component::FFLogger().SetOnLog(nullptr);
}

std::string PlayerTest::Clip(const std::string& name, const ClipShape& shape) {
  const std::string path = dir.File(name);
  EXPECT_EQ(MakeClip(path, shape), "");
  return path;
}

void PlayerTest::PumpUntil(const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // The deadline also ends the pump, so the check below reports a timeout. That ASSERT returns
  // only from this helper, so the calling test goes on after it.
  dispatcher.PumpUntil([&] { return done() || std::chrono::steady_clock::now() > deadline; });
  ASSERT_TRUE(done()) << "timed out";
}

void PlayerTest::PumpFor(std::chrono::milliseconds time) {
  const auto until = std::chrono::steady_clock::now() + time;
  // It serves queued calls for the whole time instead of sleeping, so events delivered meanwhile
  // still reach their handlers.
  dispatcher.PumpUntil([&] { return std::chrono::steady_clock::now() >= until; });
}

std::vector<player::TPlayState> PlayerTest::States() {
  std::lock_guard<std::mutex> hold(m_lock);
  return m_states;
}

std::vector<std::int64_t> PlayerTest::Positions() {
  std::lock_guard<std::mutex> hold(m_lock);
  return m_positions;
}

bool PlayerTest::Reported(player::TPlayState state) {
  std::lock_guard<std::mutex> hold(m_lock);
  return std::find(m_states.begin(), m_states.end(), state) != m_states.end();
}

// Called between the cases of a loop, so that Reported does not find a state left over from the
// previous file.
void PlayerTest::ClearRecords() {
  std::lock_guard<std::mutex> hold(m_lock);
  m_states.clear();
  m_positions.clear();
  m_errors.clear();
}

std::vector<std::string> PlayerTest::Errors() {
  std::lock_guard<std::mutex> hold(m_lock);
  return m_errors;
}

}  // namespace reelsmith::test
