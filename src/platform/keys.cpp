// The physical-key table and the key state shared by every backend.
#include "platform/keys.hpp"

#include <iterator>

namespace qlumen {
namespace {

using enum PhysicalKey;

// Index 0 holds the name "" for None, and the rest come from the same macro list as the enum, so
// each name sits at its key's value; the static_assert checks the count.
constexpr std::string_view kNames[] = {
    "",
#define QLUMEN_KEY_NAME(name) #name,
    QLUMEN_PHYSICAL_KEYS(QLUMEN_KEY_NAME)
#undef QLUMEN_KEY_NAME
};
static_assert(std::size(kNames) == kPhysicalKeyCount, "one name per physical key");

// A key with one number whatever the layout or Num Lock.
struct Row {
  PhysicalKey key;
  uint8_t vk;
};

// Keys whose number depends on nothing.
constexpr Row kFixed[] = {
    {Backspace, 8}, {Tab, 9}, {Enter, 13}, {NumpadEnter, 13}, {Pause, 19}, {CapsLock, 20},
    {Escape, 27}, {Space, 32}, {PageUp, 33}, {PageDown, 34}, {End, 35}, {Home, 36},
    {ArrowLeft, 37}, {ArrowUp, 38}, {ArrowRight, 39}, {ArrowDown, 40}, {PrintScreen, 44},
    {Insert, 45}, {Delete, 46}, {Help, 47}, {MetaLeft, 91}, {MetaRight, 92}, {ContextMenu, 93},
    {NumpadMultiply, 106}, {NumpadAdd, 107}, {NumpadSubtract, 109}, {NumpadDivide, 111},
    {NumLock, 144}, {ScrollLock, 145},
    // Input-method keys: Kana (Katakana/Hiragana, Hiragana, Katakana), Kanji
    // (Hankaku/Zenkaku on keyboards that have it apart), Convert, Nonconvert.
    {KanaMode, 21}, {Lang1, 21}, {Lang3, 21}, {Lang4, 21}, {Lang2, 25}, {Lang5, 25},
    {Convert, 28}, {NonConvert, 29},
    // Punctuation placed alike on both layouts; the Ro key and the extra key
    // of ISO keyboards are 226, the Yen key 220.
    {Comma, 188}, {Minus, 189}, {Period, 190}, {Slash, 191}, {IntlRo, 226}, {IntlBackslash, 226},
    {IntlYen, 220},
    {MouseLeft, 1}, {MouseRight, 2}, {MouseMiddle, 4}, {MouseBack, 5}, {MouseForward, 6},
};

// Punctuation keys whose number follows the layout: US, then Japanese.
struct LayoutRow {
  PhysicalKey key;
  uint8_t us, japanese;
};
// The two layouts give these keys different numbers: Equal gives 187 on US and 222 on Japanese.
constexpr LayoutRow kByLayout[] = {
    {Backquote, 192, 25},      // ` ~ / Hankaku-Zenkaku
    {Equal, 187, 222},         // = + / ^ ~
    {BracketLeft, 219, 192},   // [ { / @ `
    {BracketRight, 221, 219},  // ] } / [ {
    {Backslash, 220, 221},     // \ | / ] }
    {Semicolon, 186, 187},     // ; : / ; +
    {Quote, 222, 186},         // ' " / : *
};

// The tables are filled at compile time, and 0 means "no number in this table". Letters give
// 65-90, digits 48-57, and F1-F24 112-135; kFixed is applied after the ranges. The layout keys
// stay 0 in `fixed`, which sends them to `us` or `japanese`.
struct Tables {
  std::array<uint8_t, kPhysicalKeyCount> fixed{};
  std::array<uint8_t, kPhysicalKeyCount> us{};
  std::array<uint8_t, kPhysicalKeyCount> japanese{};
  constexpr Tables() {
    for (int i = 0; i < 26; ++i) fixed[int(KeyA) + i] = uint8_t(65 + i);
    for (int i = 0; i < 10; ++i) fixed[int(Digit0) + i] = uint8_t(48 + i);
    for (int i = 0; i < 24; ++i) fixed[int(F1) + i] = uint8_t(112 + i);
    for (const Row& r : kFixed) fixed[int(r.key)] = r.vk;
    for (const LayoutRow& r : kByLayout) {
      us[int(r.key)] = r.us;
      japanese[int(r.key)] = r.japanese;
    }
  }
};
constexpr Tables kTables;

// The numeric pad: digits 96-105 with Num Lock on; with it off the movement
// keys (5 is Clear), in the order Numpad0..Numpad9.
constexpr uint8_t kPadMoves[10] = {45, 35, 40, 34, 37, 12, 39, 36, 38, 33};

}  // namespace

std::string_view PhysicalKeyName(PhysicalKey key) {
  int i = int(key);
  // An out-of-range value gives an empty view rather than reading past the table.
  return i >= 0 && i < kPhysicalKeyCount ? kNames[i] : std::string_view();
}

PhysicalKey PhysicalKeyNamed(std::string_view name) {
  if (name.empty()) return None;
  // A linear search that starts at 1, so None is found only through the empty-name case.
  for (int i = 1; i < kPhysicalKeyCount; ++i) {
    if (kNames[i] == name) return PhysicalKey(i);
  }
  return None;
}

VirtualKeys VirtualKeysOf(PhysicalKey key, const KeyContext& context) {
  switch (key) {
    // The left and right modifiers give their own number plus the shared one.
    case ShiftLeft: return {160, 16};
    case ShiftRight: return {161, 16};
    case ControlLeft: return {162, 17};
    case ControlRight: return {163, 17};
    case AltLeft: return {164, 18};
    case AltRight: return {165, 18};
    // The pad's point gives 110 with Num Lock on, and Delete's 46 with it off.
    case NumpadDecimal: return {context.numLock ? 110 : 46, 0};
    default: break;
  }
  int i = int(key);
  // None and Count give vk 0, which means no number.
  if (i <= 0 || i >= kPhysicalKeyCount) return {};
  if (key >= Numpad0 && key <= Numpad9) {
    int digit = i - int(Numpad0);
    // Numpad7 gives 103 with Num Lock on, and 36 (Home) with it off.
    return {context.numLock ? 96 + digit : kPadMoves[digit], 0};
  }
  int vk = kTables.fixed[i];
  // A key with no number in any table stays 0, and PhysicalDown then reports false.
  if (vk == 0) vk = context.japanese ? kTables.japanese[i] : kTables.us[i];
  return {vk, 0};
}

bool KeyState::PhysicalDown(PhysicalKey key, const KeyContext& context) {
  int i = int(key);
  if (i <= 0 || i >= kPhysicalKeyCount) return false;
  // Auto-repeat changes nothing, so no extra latch or listener call happens.
  if (given_[i].vk != 0) return true;  // held already
  VirtualKeys n = VirtualKeysOf(key, context);
  if (n.vk == 0) return false;
  // The numbers are kept so the key-up releases exactly these, even if Num Lock or the layout has
  // changed since.
  given_[i] = n;
  Change(n.vk, +1);
  if (n.shared) Change(n.shared, +1);
  return true;
}

void KeyState::PhysicalUp(PhysicalKey key) {
  int i = int(key);
  if (i <= 0 || i >= kPhysicalKeyCount || given_[i].vk == 0) return;
  VirtualKeys n = given_[i];
  given_[i] = {};
  Change(n.vk, -1);
  if (n.shared) Change(n.shared, -1);
}

void KeyState::VirtualDown(int vk) {
  if (vk < 0 || vk > 255) return;
  bool was = IsDown(vk);
  fed_[vk] = true;
  fedLatched_[vk] = true;
  Notify(vk, was);
}

void KeyState::VirtualUp(int vk) {
  if (vk < 0 || vk > 255) return;
  bool was = IsDown(vk);
  fed_[vk] = false;
  Notify(vk, was);
}

void KeyState::Change(int vk, int delta) {
  bool was = IsDown(vk);
  // held_ counts the physical keys giving a number. With both Shift keys down, 16 has a count of
  // 2, so it stays down until both are released.
  held_[vk] = uint8_t(held_[vk] + delta);
  // Only a press latches; a release leaves the latch for Query to report.
  if (delta > 0) latched_[vk] = true;
  Notify(vk, was);
}

void KeyState::Notify(int vk, bool wasDown) {
  bool down = IsDown(vk);
  // The listener hears only up/down transitions, not every change of the count.
  if (listener_ && down != wasDown) listener_(vk, down);
}

bool KeyState::Query(int vk) {
  if (vk < 0 || vk > 255) return false;
  // Pressed if the key is down now or was pressed since the last query, and both latches are
  // cleared. A key pressed and released between queries answers true once, then false.
  bool pressed = IsDown(vk) || latched_[vk] || fedLatched_[vk];
  latched_[vk] = fedLatched_[vk] = false;
  return pressed;
}

bool KeyState::IsDown(int vk) const {
  return vk >= 0 && vk <= 255 && (held_[vk] != 0 || fed_[vk]);
}

void KeyState::ReleaseAll() {
  // Each held key goes up through PhysicalUp, so the counts stay balanced while the latches
  // survive.
  for (int i = 1; i < kPhysicalKeyCount; ++i) PhysicalUp(PhysicalKey(i));
}

void KeyState::Reset() {
  ReleaseAll();
  // Only the physical latches are cleared; fed keys and fedLatched_ are left alone.
  latched_.fill(false);
}

}  // namespace qlumen
