// The one table from SDL scancodes to Windows virtual-key numbers.
#include "platform/desktop/keymap.hpp"

#include <array>

namespace qlumen {
namespace {

struct Row {
  SDL_Scancode code;
  int vk;
};

// Keys whose number does not depend on the layout.
constexpr Row kCommonKeys[] = {
    {SDL_SCANCODE_BACKSPACE, 8}, {SDL_SCANCODE_TAB, 9}, {SDL_SCANCODE_RETURN, 13},
    {SDL_SCANCODE_RETURN2, 13}, {SDL_SCANCODE_KP_ENTER, 13}, {SDL_SCANCODE_PAUSE, 19},
    {SDL_SCANCODE_CAPSLOCK, 20}, {SDL_SCANCODE_ESCAPE, 27}, {SDL_SCANCODE_SPACE, 32},
    {SDL_SCANCODE_PAGEUP, 33}, {SDL_SCANCODE_PAGEDOWN, 34}, {SDL_SCANCODE_END, 35},
    {SDL_SCANCODE_HOME, 36}, {SDL_SCANCODE_LEFT, 37}, {SDL_SCANCODE_UP, 38},
    {SDL_SCANCODE_RIGHT, 39}, {SDL_SCANCODE_DOWN, 40}, {SDL_SCANCODE_PRINTSCREEN, 44},
    {SDL_SCANCODE_INSERT, 45}, {SDL_SCANCODE_DELETE, 46}, {SDL_SCANCODE_HELP, 47},
    {SDL_SCANCODE_LGUI, 91}, {SDL_SCANCODE_RGUI, 92}, {SDL_SCANCODE_APPLICATION, 93},
    {SDL_SCANCODE_KP_MULTIPLY, 106}, {SDL_SCANCODE_KP_PLUS, 107}, {SDL_SCANCODE_KP_MINUS, 109},
    {SDL_SCANCODE_KP_DIVIDE, 111}, {SDL_SCANCODE_NUMLOCKCLEAR, 144},
    {SDL_SCANCODE_SCROLLLOCK, 145},
    // Input-method keys: Kana, Kanji, Convert, Nonconvert.
    {SDL_SCANCODE_LANG1, 21}, {SDL_SCANCODE_LANG3, 21}, {SDL_SCANCODE_LANG4, 21},
    {SDL_SCANCODE_INTERNATIONAL2, 21}, {SDL_SCANCODE_LANG2, 25}, {SDL_SCANCODE_LANG5, 25},
    {SDL_SCANCODE_INTERNATIONAL4, 28}, {SDL_SCANCODE_INTERNATIONAL5, 29},
    // Punctuation placed alike on both layouts; the Ro key and the extra key of
    // ISO keyboards are 226, the Yen key 220.
    {SDL_SCANCODE_COMMA, 188}, {SDL_SCANCODE_MINUS, 189}, {SDL_SCANCODE_PERIOD, 190},
    {SDL_SCANCODE_SLASH, 191}, {SDL_SCANCODE_INTERNATIONAL1, 226},
    {SDL_SCANCODE_NONUSBACKSLASH, 226}, {SDL_SCANCODE_INTERNATIONAL3, 220},
};

// Punctuation keys by position: US layout, then Japanese layout.
struct LayoutRow {
  SDL_Scancode code;
  int us;
  int japanese;
};
constexpr LayoutRow kLayoutKeys[] = {
    {SDL_SCANCODE_GRAVE, 192, 25},         // ` ~ / Hankaku-Zenkaku
    {SDL_SCANCODE_EQUALS, 187, 222},       // = + / ^ ~
    {SDL_SCANCODE_LEFTBRACKET, 219, 192},  // [ { / @ `
    {SDL_SCANCODE_RIGHTBRACKET, 221, 219}, // ] } / [ {
    {SDL_SCANCODE_BACKSLASH, 220, 221},    // \ | / ] }
    {SDL_SCANCODE_NONUSHASH, 220, 221},
    {SDL_SCANCODE_SEMICOLON, 186, 187},    // ; : / ; +
    {SDL_SCANCODE_APOSTROPHE, 222, 186},   // ' " / : *
};

struct Tables {
  std::array<short, SDL_NUM_SCANCODES> common{};
  std::array<short, SDL_NUM_SCANCODES> us{};
  std::array<short, SDL_NUM_SCANCODES> japanese{};
  Tables() {
    for (int i = 0; i < 26; ++i) common[SDL_SCANCODE_A + i] = short(65 + i);
    // SDL numbers the digit row 1..9, 0.
    for (int i = 0; i < 9; ++i) common[SDL_SCANCODE_1 + i] = short(49 + i);
    common[SDL_SCANCODE_0] = 48;
    for (int i = 0; i < 12; ++i) common[SDL_SCANCODE_F1 + i] = short(112 + i);
    for (int i = 0; i < 12; ++i) common[SDL_SCANCODE_F13 + i] = short(124 + i);
    for (const Row& r : kCommonKeys) common[r.code] = short(r.vk);
    for (const LayoutRow& r : kLayoutKeys) {
      us[r.code] = short(r.us);
      japanese[r.code] = short(r.japanese);
    }
  }
};

const Tables& TheTables() {
  static const Tables tables;
  return tables;
}

}  // namespace

KeyNumbers VirtualKeyOf(SDL_Scancode code, bool japanese, bool numLock) {
  switch (code) {
    case SDL_SCANCODE_LSHIFT: return {160, 16};
    case SDL_SCANCODE_RSHIFT: return {161, 16};
    case SDL_SCANCODE_LCTRL: return {162, 17};
    case SDL_SCANCODE_RCTRL: return {163, 17};
    case SDL_SCANCODE_LALT: return {164, 18};
    case SDL_SCANCODE_RALT: return {165, 18};
    default: break;
  }
  // The numeric pad gives digits and the decimal point with Num Lock on, and
  // the movement keys (5 is Clear) with it off.
  static constexpr int kPadDigits[10] = {96, 97, 98, 99, 100, 101, 102, 103, 104, 105};
  static constexpr int kPadMoves[10] = {45, 35, 40, 34, 37, 12, 39, 36, 38, 33};
  if (code >= SDL_SCANCODE_KP_1 && code <= SDL_SCANCODE_KP_0) {
    int digit = code == SDL_SCANCODE_KP_0 ? 0 : code - SDL_SCANCODE_KP_1 + 1;
    return {numLock ? kPadDigits[digit] : kPadMoves[digit], 0};
  }
  if (code == SDL_SCANCODE_KP_PERIOD) return {numLock ? 110 : 46, 0};
  if (code < 0 || code >= SDL_NUM_SCANCODES) return {};
  const Tables& t = TheTables();
  int vk = t.common[code];
  if (vk == 0) vk = japanese ? t.japanese[code] : t.us[code];
  return {vk, 0};
}

int VirtualKeyOfButton(int sdlButton) {
  switch (sdlButton) {
    case SDL_BUTTON_LEFT: return 1;
    case SDL_BUTTON_RIGHT: return 2;
    case SDL_BUTTON_MIDDLE: return 4;
    case SDL_BUTTON_X1: return 5;
    case SDL_BUTTON_X2: return 6;
    default: return 0;
  }
}

}  // namespace qlumen
