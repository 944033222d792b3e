// The one table from SDL scancodes to the engine's physical keys.
#include "platform/desktop/keymap.hpp"

#include <array>

namespace qlumen {
namespace {

using enum PhysicalKey;

// One scancode and the engine key it becomes; several rows may share a key, as Enter and Backslash
// each do here.
struct Row {
  SDL_Scancode code;
  PhysicalKey key;
};

// Keys whose SDL scancodes do not run in a block parallel to the engine's keys. The Table
// constructor applies these rows after its loops, so a row wins over any loop entry for the same
// scancode.
constexpr Row kKeys[] = {
    {SDL_SCANCODE_BACKSPACE, Backspace}, {SDL_SCANCODE_TAB, Tab}, {SDL_SCANCODE_RETURN, Enter},
    // The rare second Return key counts as the main one.
    {SDL_SCANCODE_RETURN2, Enter}, {SDL_SCANCODE_KP_ENTER, NumpadEnter},
    {SDL_SCANCODE_PAUSE, Pause}, {SDL_SCANCODE_CAPSLOCK, CapsLock}, {SDL_SCANCODE_ESCAPE, Escape},
    {SDL_SCANCODE_SPACE, Space}, {SDL_SCANCODE_PAGEUP, PageUp}, {SDL_SCANCODE_PAGEDOWN, PageDown},
    {SDL_SCANCODE_END, End}, {SDL_SCANCODE_HOME, Home}, {SDL_SCANCODE_LEFT, ArrowLeft},
    {SDL_SCANCODE_UP, ArrowUp}, {SDL_SCANCODE_RIGHT, ArrowRight}, {SDL_SCANCODE_DOWN, ArrowDown},
    {SDL_SCANCODE_PRINTSCREEN, PrintScreen}, {SDL_SCANCODE_INSERT, Insert},
    {SDL_SCANCODE_DELETE, Delete}, {SDL_SCANCODE_HELP, Help}, {SDL_SCANCODE_LGUI, MetaLeft},
    {SDL_SCANCODE_RGUI, MetaRight}, {SDL_SCANCODE_APPLICATION, ContextMenu},
    {SDL_SCANCODE_NUMLOCKCLEAR, NumLock}, {SDL_SCANCODE_SCROLLLOCK, ScrollLock},
    {SDL_SCANCODE_LSHIFT, ShiftLeft}, {SDL_SCANCODE_RSHIFT, ShiftRight},
    {SDL_SCANCODE_LCTRL, ControlLeft}, {SDL_SCANCODE_RCTRL, ControlRight},
    {SDL_SCANCODE_LALT, AltLeft}, {SDL_SCANCODE_RALT, AltRight},
    {SDL_SCANCODE_KP_0, Numpad0}, {SDL_SCANCODE_KP_PERIOD, NumpadDecimal},
    {SDL_SCANCODE_KP_MULTIPLY, NumpadMultiply}, {SDL_SCANCODE_KP_PLUS, NumpadAdd},
    {SDL_SCANCODE_KP_MINUS, NumpadSubtract}, {SDL_SCANCODE_KP_DIVIDE, NumpadDivide},
    {SDL_SCANCODE_GRAVE, Backquote}, {SDL_SCANCODE_MINUS, Minus}, {SDL_SCANCODE_EQUALS, Equal},
    {SDL_SCANCODE_LEFTBRACKET, BracketLeft}, {SDL_SCANCODE_RIGHTBRACKET, BracketRight},
    // The key beside Enter on ISO keyboards sits where US keyboards have \.
    {SDL_SCANCODE_BACKSLASH, Backslash}, {SDL_SCANCODE_NONUSHASH, Backslash},
    {SDL_SCANCODE_SEMICOLON, Semicolon}, {SDL_SCANCODE_APOSTROPHE, Quote},
    {SDL_SCANCODE_COMMA, Comma}, {SDL_SCANCODE_PERIOD, Period}, {SDL_SCANCODE_SLASH, Slash},
    {SDL_SCANCODE_NONUSBACKSLASH, IntlBackslash}, {SDL_SCANCODE_INTERNATIONAL1, IntlRo},
    {SDL_SCANCODE_INTERNATIONAL2, KanaMode}, {SDL_SCANCODE_INTERNATIONAL3, IntlYen},
    {SDL_SCANCODE_INTERNATIONAL4, Convert}, {SDL_SCANCODE_INTERNATIONAL5, NonConvert},
    {SDL_SCANCODE_LANG1, Lang1}, {SDL_SCANCODE_LANG2, Lang2}, {SDL_SCANCODE_LANG3, Lang3},
    {SDL_SCANCODE_LANG4, Lang4}, {SDL_SCANCODE_LANG5, Lang5},
};

// A direct lookup array indexed by scancode. Any scancode that neither a loop nor a row sets keeps
// the value-initialized enum value zero.
struct Table {
  std::array<PhysicalKey, SDL_NUM_SCANCODES> keys{};
  Table() {
    // This relies on both SDL_SCANCODE_A..Z and KeyA..KeyZ being consecutive. For example, i = 2
    // maps SDL_SCANCODE_C to KeyA + 2, which is KeyC.
    for (int i = 0; i < 26; ++i) keys[SDL_SCANCODE_A + i] = PhysicalKey(int(KeyA) + i);
    // SDL numbers the digit row and the pad 1..9, 0.
    for (int i = 0; i < 9; ++i) {
      // For example, i = 8 maps SDL_SCANCODE_9 to Digit1 + 8, so Digit1..Digit9 must be
      // consecutive.
      keys[SDL_SCANCODE_1 + i] = PhysicalKey(int(Digit1) + i);
      keys[SDL_SCANCODE_KP_1 + i] = PhysicalKey(int(Numpad1) + i);
    }
    // Zero follows 9 in SDL's numbering, so it is set on its own. Numpad0 comes from the kKeys
    // rows.
    keys[SDL_SCANCODE_0] = Digit0;
    // The second range covers F13..F24.
    for (int i = 0; i < 12; ++i) {
      keys[SDL_SCANCODE_F1 + i] = PhysicalKey(int(F1) + i);
      keys[SDL_SCANCODE_F13 + i] = PhysicalKey(int(F13) + i);
    }
    for (const Row& r : kKeys) keys[r.code] = r.key;
  }
};

}  // namespace

PhysicalKey PhysicalKeyOf(SDL_Scancode code) {
  // The table is built once, on the first call, and C++ makes that first construction thread-safe.
  static const Table table;
  // The check keeps a scancode value outside the array from being read as an index.
  if (code < 0 || code >= SDL_NUM_SCANCODES) return None;
  return table.keys[code];
}

// Buttons other than these five map to None.
PhysicalKey PhysicalKeyOfButton(int sdlButton) {
  switch (sdlButton) {
    case SDL_BUTTON_LEFT: return MouseLeft;
    case SDL_BUTTON_RIGHT: return MouseRight;
    case SDL_BUTTON_MIDDLE: return MouseMiddle;
    case SDL_BUTTON_X1: return MouseBack;
    case SDL_BUTTON_X2: return MouseForward;
    default: return None;
  }
}

}  // namespace qlumen
