// The keyboard and mouse buttons as scripts see them, kept once for every
// backend: physical keys named by their place on the keyboard, the one table
// from physical keys to Windows virtual-key numbers, and the key state that
// IsKeyPressed answers from.
//
// A backend only says "this physical key went down/up" (its own key codes
// mapped to PhysicalKey in a small table of its own); which numbers that key
// gives, the Num Lock rule of the numeric pad and the numbers two keys share
// (16 Shift, 17 Ctrl, 18 Alt, 13 for both Enter keys) are decided here.
// A backend that already has virtual-key numbers (timed input events) feeds
// them straight in.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <string_view>
#include <utility>

namespace qlumen {

// Physical keys, named as the browser's KeyboardEvent.code names them (by
// position on a US keyboard), and the mouse buttons. The order means nothing.
#define QLUMEN_PHYSICAL_KEYS(X)                                                                     \
  X(KeyA) X(KeyB) X(KeyC) X(KeyD) X(KeyE) X(KeyF) X(KeyG) X(KeyH) X(KeyI) X(KeyJ) X(KeyK) X(KeyL) \
  X(KeyM) X(KeyN) X(KeyO) X(KeyP) X(KeyQ) X(KeyR) X(KeyS) X(KeyT) X(KeyU) X(KeyV) X(KeyW) X(KeyX) \
  X(KeyY) X(KeyZ)                                                                                   \
  X(Digit0) X(Digit1) X(Digit2) X(Digit3) X(Digit4) X(Digit5) X(Digit6) X(Digit7) X(Digit8)       \
  X(Digit9)                                                                                         \
  X(F1) X(F2) X(F3) X(F4) X(F5) X(F6) X(F7) X(F8) X(F9) X(F10) X(F11) X(F12) X(F13) X(F14) X(F15) \
  X(F16) X(F17) X(F18) X(F19) X(F20) X(F21) X(F22) X(F23) X(F24)                                   \
  X(Backspace) X(Tab) X(Enter) X(Pause) X(CapsLock) X(Escape) X(Space) X(PageUp) X(PageDown)      \
  X(End) X(Home) X(ArrowLeft) X(ArrowUp) X(ArrowRight) X(ArrowDown) X(PrintScreen) X(Insert)      \
  X(Delete) X(Help) X(MetaLeft) X(MetaRight) X(ContextMenu) X(NumLock) X(ScrollLock)              \
  X(ShiftLeft) X(ShiftRight) X(ControlLeft) X(ControlRight) X(AltLeft) X(AltRight)                \
  X(Numpad0) X(Numpad1) X(Numpad2) X(Numpad3) X(Numpad4) X(Numpad5) X(Numpad6) X(Numpad7)         \
  X(Numpad8) X(Numpad9) X(NumpadDecimal) X(NumpadEnter) X(NumpadMultiply) X(NumpadAdd)            \
  X(NumpadSubtract) X(NumpadDivide)                                                                 \
  X(Backquote) X(Minus) X(Equal) X(BracketLeft) X(BracketRight) X(Backslash) X(Semicolon)         \
  X(Quote) X(Comma) X(Period) X(Slash) X(IntlBackslash) X(IntlRo) X(IntlYen)                      \
  X(KanaMode) X(Convert) X(NonConvert) X(Lang1) X(Lang2) X(Lang3) X(Lang4) X(Lang5)               \
  X(MouseLeft) X(MouseRight) X(MouseMiddle) X(MouseBack) X(MouseForward)

enum class PhysicalKey : uint8_t {
  None,
#define QLUMEN_KEY_ENUM(name) name,
  QLUMEN_PHYSICAL_KEYS(QLUMEN_KEY_ENUM)
#undef QLUMEN_KEY_ENUM
  Count
};

constexpr int kPhysicalKeyCount = int(PhysicalKey::Count);

// The key's name ("ShiftLeft"); "" for None.
std::string_view PhysicalKeyName(PhysicalKey key);
// The key of that name, or None.
PhysicalKey PhysicalKeyNamed(std::string_view name);

// What decides a key's numbers at the moment it goes down.
struct KeyContext {
  bool numLock = false;   // the numeric pad gives digits and the point
  bool japanese = false;  // a Japanese layout (its punctuation keys carry other numbers)
};

// The numbers a physical key gives: its own and, for the left/right Shift,
// Ctrl and Alt keys, the number they share (16, 17, 18). vk 0: none.
struct VirtualKeys {
  int vk = 0;
  int shared = 0;
};
VirtualKeys VirtualKeysOf(PhysicalKey key, const KeyContext& context);

// Which virtual keys are down, and which went down since they were last
// asked about. A virtual key is down while any physical key that gave it is
// held (both Shift keys hold 16; both Enter keys hold 13), or while a fed
// virtual key is down. A key goes up with the numbers it had when it went
// down, whatever Num Lock or the layout is by then.
class KeyState {
 public:
  // Told each time a virtual key goes from up to down or back (recording).
  using Listener = std::function<void(int vk, bool down)>;
  void SetListener(Listener listener) { listener_ = std::move(listener); }

  // A physical key went down. Returns whether the key has a number (a
  // backend may then keep it from the rest of the system). A key already
  // held (auto-repeat) changes nothing.
  bool PhysicalDown(PhysicalKey key, const KeyContext& context);
  // A physical key went up; one that was not held changes nothing.
  void PhysicalUp(PhysicalKey key);

  // A virtual key given as such (0-255), as timed input events give them:
  // down and up as told, apart from what the physical keys hold.
  void VirtualDown(int vk);
  void VirtualUp(int vk);

  // Down now, or went down since the last query of that key; the query
  // forgets the went-down part. Numbers outside 0-255 are never pressed.
  bool Query(int vk);
  // Down now, without touching what Query remembers.
  bool IsDown(int vk) const;

  // Every physical key up (the window lost the keyboard: their key-ups go
  // elsewhere). What went down before is still reported once.
  void ReleaseAll();
  // Every physical key up and none of their presses remembered (after a
  // dialog: nothing typed for it, nor before it, reaches the script).
  // Fed virtual keys are timed input of their own: both leave them alone.
  void Reset();

 private:
  void Change(int vk, int delta);
  void Notify(int vk, bool wasDown);

  std::array<uint8_t, 256> held_{};     // physical keys down that gave this number
  std::array<bool, 256> fed_{};         // fed virtual keys down
  // Went down since the last query: through a physical key, through feeding.
  std::array<bool, 256> latched_{};
  std::array<bool, 256> fedLatched_{};
  std::array<VirtualKeys, kPhysicalKeyCount> given_{};  // what each held key gave
  Listener listener_;
};

}  // namespace qlumen
