// The virtual clock of the headless player and of the browser's test runs:
// a wait moves it straight to the next moment something is due, and timed
// input arrives at its own moment.
#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/virtual_clock.hpp"

namespace qlumen {
namespace {

struct Moves : EventSink {
  std::vector<std::string> seen;
  void OnMouseMove(double x, double y) override { seen.push_back(std::to_string(int(x)) + "," + std::to_string(int(y))); }
  void OnClock(uint32_t) override {}
  std::optional<uint32_t> MsUntilTimer(uint32_t) const override { return std::nullopt; }
  void OnClose() override {}
};

std::string EventsFile(const std::string& text) {
  const std::string path = testing::TempDir() + "/virtual_clock.events";
  std::ofstream(path) << text;
  return path;
}

TEST(VirtualClock, WaitsStopWhereSomethingIsDue) {
  VirtualClock clock;
  clock.ReadEvents(EventsFile("# comment\n12 keyup 32\n\n5 keydown 32\n5 mouse 7 8\n"));
  // Each step of a 100 ms wait: to the events at 5, the timer at 10, the
  // event at 12, then the rest; a step of 0, or a timer due now, still moves
  // by 1.
  struct Step {
    uint32_t atMost;
    std::optional<uint32_t> msUntilTimer;
    uint32_t now;
  } steps[] = {{100, 10, 5}, {95, 5, 10}, {90, std::nullopt, 12}, {88, std::nullopt, 100},
               {0, std::nullopt, 101}, {50, 0, 102}};
  KeyState keys;
  Moves moves;
  for (const Step& s : steps) {
    clock.Step(s.atMost, s.msUntilTimer);
    EXPECT_EQ(clock.Now(), s.now);
    if (s.now == 5) {
      // A key is seen at its moment without a yield; a mouse move waits for one.
      clock.DeliverDueKeys(keys);
      EXPECT_TRUE(keys.IsDown(32));
      EXPECT_TRUE(moves.seen.empty());
      clock.DeliverDue(keys, &moves);
      EXPECT_EQ(moves.seen, std::vector<std::string>{"7,8"});
    }
    if (s.now == 12) {
      EXPECT_TRUE(keys.IsDown(32));  // due, not yet delivered
      clock.DeliverDue(keys, &moves);
      EXPECT_FALSE(keys.IsDown(32));
    }
  }
}

}  // namespace
}  // namespace qlumen
