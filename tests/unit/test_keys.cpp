// The key table and key state every backend shares: keys that share a
// number, the numeric pad under Num Lock, the went-down memory of queries.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/keys.hpp"

namespace qlumen {
namespace {

using enum PhysicalKey;

constexpr KeyContext kNumLockOn{true, false};
constexpr KeyContext kNumLockOff{false, false};

struct Step {
  enum { Down, Up } what;
  PhysicalKey key;
  KeyContext context = {};
};

struct Case {
  const char* name;
  std::vector<Step> steps;
  std::vector<std::pair<int, bool>> down;  // virtual key, down after the steps
};

TEST(KeyState, SharedNumbersAndNumLock) {
  const Case cases[] = {
      {"both Shifts, left released",
       {{Step::Down, ShiftLeft}, {Step::Down, ShiftRight}, {Step::Up, ShiftLeft}},
       {{16, true}, {160, false}, {161, true}}},
      {"both Shifts, right released",
       {{Step::Down, ShiftLeft}, {Step::Down, ShiftRight}, {Step::Up, ShiftRight}},
       {{16, true}, {160, true}, {161, false}}},
      {"both Shifts released", {{Step::Down, ShiftLeft}, {Step::Down, ShiftRight}, {Step::Up, ShiftRight},
        {Step::Up, ShiftLeft}}, {{16, false}, {160, false}, {161, false}}},
      {"Ctrl and Alt pairs", {{Step::Down, ControlRight}, {Step::Down, ControlLeft}, {Step::Up, ControlRight},
        {Step::Down, AltRight}}, {{17, true}, {162, true}, {163, false}, {18, true}, {165, true}}},
      {"both Enters, main released", {{Step::Down, Enter}, {Step::Down, NumpadEnter}, {Step::Up, Enter}},
       {{13, true}}},
      {"both Enters released",
       {{Step::Down, NumpadEnter}, {Step::Down, Enter}, {Step::Up, Enter}, {Step::Up, NumpadEnter}},
       {{13, false}}},
      {"pad with Num Lock on", {{Step::Down, Numpad7, kNumLockOn}, {Step::Down, NumpadDecimal, kNumLockOn}},
       {{103, true}, {36, false}, {110, true}, {46, false}}},
      {"pad with Num Lock off", {{Step::Down, Numpad7, kNumLockOff}, {Step::Down, NumpadDecimal, kNumLockOff}},
       {{36, true}, {103, false}, {46, true}, {110, false}}},
      {"pad 5 without Num Lock is Clear", {{Step::Down, Numpad5, kNumLockOff}}, {{12, true}, {101, false}}},
      // Num Lock changed while the key was held: the key goes up with the
      // number it went down with.
      {"released after Num Lock went off",
       {{Step::Down, Numpad4, kNumLockOn}, {Step::Up, Numpad4, kNumLockOff}}, {{100, false}, {37, false}}},
      {"released after Num Lock went on",
       {{Step::Down, Numpad8, kNumLockOff}, {Step::Up, Numpad8, kNumLockOn}}, {{38, false}, {104, false}}},
      // The pad's 4 without Num Lock and the arrow share 37.
      {"pad arrow and arrow key", {{Step::Down, ArrowLeft}, {Step::Down, Numpad4, kNumLockOff},
        {Step::Up, ArrowLeft}}, {{37, true}}},
      {"auto-repeat does not count twice", {{Step::Down, ShiftLeft}, {Step::Down, ShiftLeft},
        {Step::Up, ShiftLeft}}, {{16, false}, {160, false}}},
      {"up of a key never down", {{Step::Down, ShiftRight}, {Step::Up, ShiftLeft}}, {{16, true}, {161, true}}},
      {"mouse buttons", {{Step::Down, MouseLeft}, {Step::Down, MouseRight}, {Step::Down, MouseMiddle},
        {Step::Up, MouseRight}}, {{1, true}, {2, false}, {4, true}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KeyState keys;
    for (const Step& s : c.steps) {
      if (s.what == Step::Down) keys.PhysicalDown(s.key, s.context);
      else keys.PhysicalUp(s.key);
    }
    for (auto [vk, down] : c.down) EXPECT_EQ(keys.IsDown(vk), down) << "vk " << vk;
  }
}

TEST(KeyState, QueryRemembersAPressUntilAsked) {
  KeyState keys;
  // Down and up between two queries: reported once.
  keys.PhysicalDown(KeyA, {});
  keys.PhysicalUp(KeyA);
  EXPECT_TRUE(keys.Query(65));
  EXPECT_FALSE(keys.Query(65));
  // Held: reported at every query.
  keys.PhysicalDown(KeyA, {});
  EXPECT_TRUE(keys.Query(65));
  EXPECT_TRUE(keys.Query(65));
  // The shared number is remembered on its own: 16 was never asked about.
  keys.PhysicalDown(ShiftLeft, {});
  keys.PhysicalUp(ShiftLeft);
  EXPECT_TRUE(keys.Query(160));
  EXPECT_TRUE(keys.Query(16));
  EXPECT_FALSE(keys.Query(16));
  EXPECT_FALSE(keys.Query(-1));
  EXPECT_FALSE(keys.Query(256));
}

TEST(KeyState, ReleaseAllKeepsPressesResetForgetsThem) {
  KeyState keys;
  keys.PhysicalDown(ShiftLeft, {});
  keys.PhysicalDown(ShiftRight, {});
  keys.ReleaseAll();
  EXPECT_FALSE(keys.IsDown(16));
  EXPECT_TRUE(keys.Query(16));  // went down before the window lost the keyboard
  // The keys held are free again: a new press counts from nothing.
  keys.PhysicalDown(ShiftLeft, {});
  keys.PhysicalUp(ShiftLeft);
  EXPECT_FALSE(keys.IsDown(16));

  keys.PhysicalDown(KeyZ, {});
  keys.Reset();
  EXPECT_FALSE(keys.Query(90));

  // Fed keys are timed input of their own: held and remembered through both.
  keys.VirtualDown(39);
  keys.VirtualDown(40);
  keys.VirtualUp(40);
  keys.ReleaseAll();
  keys.Reset();
  EXPECT_TRUE(keys.IsDown(39));
  EXPECT_TRUE(keys.Query(40));
  EXPECT_FALSE(keys.Query(40));
}

TEST(KeyState, FedVirtualKeysAndTheListener) {
  KeyState keys;
  std::vector<std::string> told;
  keys.SetListener([&](int vk, bool down) { told.push_back(std::to_string(vk) + (down ? "+" : "-")); });
  // Fed numbers go up when told, even with a physical key that gives the
  // same number still held, and the other way round.
  keys.VirtualDown(16);
  keys.PhysicalDown(ShiftLeft, {});
  keys.VirtualUp(16);
  EXPECT_TRUE(keys.IsDown(16));
  keys.PhysicalUp(ShiftLeft);
  EXPECT_FALSE(keys.IsDown(16));
  // Only changes are told, each number once.
  EXPECT_EQ(told, (std::vector<std::string>{"16+", "160+", "160-", "16-"}));
  keys.VirtualDown(300);  // out of range: nothing
  EXPECT_EQ(told.size(), 4u);
}

TEST(KeyTable, NumbersAndNames) {
  struct Row {
    PhysicalKey key;
    int us, japanese;
  };
  const Row rows[] = {
      {KeyA, 65, 65},          {KeyZ, 90, 90},          {Digit0, 48, 48},       {Digit9, 57, 57},
      {F1, 112, 112},          {F12, 123, 123},         {F24, 135, 135},        {Escape, 27, 27},
      {Space, 32, 32},         {ArrowDown, 40, 40},     {Minus, 189, 189},      {IntlRo, 226, 226},
      {IntlYen, 220, 220},     {KanaMode, 21, 21},      {Convert, 28, 28},      {NonConvert, 29, 29},
      {Backquote, 192, 25},    {Equal, 187, 222},       {BracketLeft, 219, 192}, {BracketRight, 221, 219},
      {Backslash, 220, 221},   {Semicolon, 186, 187},   {Quote, 222, 186},      {MouseBack, 5, 5},
      {MouseForward, 6, 6},    {ShiftRight, 161, 161},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(PhysicalKeyName(r.key)));
    EXPECT_EQ(VirtualKeysOf(r.key, {}).vk, r.us);
    EXPECT_EQ(VirtualKeysOf(r.key, {false, true}).vk, r.japanese);
  }
  EXPECT_EQ(VirtualKeysOf(ShiftRight, {}).shared, 16);
  EXPECT_EQ(VirtualKeysOf(None, {}).vk, 0);
  // Every key has a number, and its name leads back to it.
  for (int i = 1; i < kPhysicalKeyCount; ++i) {
    PhysicalKey key = PhysicalKey(i);
    SCOPED_TRACE(std::string(PhysicalKeyName(key)));
    EXPECT_NE(VirtualKeysOf(key, {}).vk, 0);
    EXPECT_EQ(PhysicalKeyNamed(PhysicalKeyName(key)), key);
  }
  EXPECT_EQ(PhysicalKeyNamed("NumpadEqual"), None);
  EXPECT_EQ(PhysicalKeyNamed(""), None);
}

}  // namespace
}  // namespace qlumen
