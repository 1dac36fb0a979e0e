// The ring between the player's threads and its event thread.
#include <gtest/gtest.h>

#include "player/EventRing.h"

namespace reelsmith::test {
namespace {

using player::TEventRing;
using player::TPlayerEvent;
using Kind = TPlayerEvent::Kind;

TPlayerEvent State(int state) { return {Kind::State, state, 0}; }
TPlayerEvent Position(std::int64_t position) { return {Kind::Position, 0, position}; }

std::vector<TPlayerEvent> Drain(TEventRing& ring, std::size_t count) {
  std::vector<TPlayerEvent> events;
  for (std::size_t i = 0; i < count; ++i) events.push_back(ring.Pop());
  return events;
}

TEST(EventRingTest, PositionsMergeStatesNever) {
  TEventRing ring;
  ring.Push(State(0));
  ring.Push(Position(1));
  ring.Push(Position(2));
  ring.Push(State(1));
  ring.Push(State(5));
  ring.Push(Position(3));
  const std::vector<TPlayerEvent> events = Drain(ring, 5);
  EXPECT_EQ(events[0].state, 0);
  EXPECT_EQ(events[1].position, 2);  // the newer position replaced the older
  EXPECT_EQ(events[2].state, 1);
  EXPECT_EQ(events[3].state, 5);
  EXPECT_EQ(events[4].position, 3);
}

// Full, the ring gives up its oldest position before any state change.
TEST(EventRingTest, FullRingDropsPositionsFirst) {
  TEventRing ring;
  ring.Push(State(0));
  ring.Push(Position(7));
  for (int i = 1; i < 9; ++i) ring.Push(State(i));
  ring.Push(State(9));  // the eleventh entry
  const std::vector<TPlayerEvent> events = Drain(ring, TEventRing::kCapacity);
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(events[i].kind, Kind::State) << i;
    EXPECT_EQ(events[i].state, i);
  }
  ring.Push(State(10));  // only states: the oldest gives way
  for (int i = 11; i < 21; ++i) ring.Push(State(i));
  EXPECT_EQ(ring.Pop().state, 11);
}

// A file's last event (its psStop, which ends the event thread's count of
// files) stays when states crowd the ring; the oldest other state gives way.
TEST(EventRingTest, FullRingKeepsAFilesLastEvent) {
  TEventRing ring;
  ring.Push({Kind::State, 4, 0, true});
  for (int i = 0; i < 10; ++i) ring.Push(State(i));  // the eleventh entry last
  const std::vector<TPlayerEvent> events = Drain(ring, TEventRing::kCapacity);
  EXPECT_TRUE(events[0].last);
  for (int i = 1; i < 10; ++i) EXPECT_EQ(events[i].state, i) << i;
}

}  // namespace
}  // namespace reelsmith::test
