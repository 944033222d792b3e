// The browser platform: page 0 in a canvas, keys and the mouse from the page,
// boxes and file dialogs as HTML dialogs, the clock of the browser, music
// through the page's SoundFont synthesiser and effects through Web Audio. The
// interpreter runs as it does everywhere and gives the browser its turn at
// the yield points (the page's script is in shell/qlumen.js).
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/keys.hpp"
#include "platform/platform.hpp"
#include "platform/virtual_clock.hpp"

namespace qlumen {

class WebPlatform : public Platform {
 public:
  WebPlatform();

  // For the tests' runs: the tick count moves only when the script waits,
  // as the headless player's does, and the input of `eventsPath` (if not
  // empty) arrives at its moments of that clock. The music timer and the
  // music's length follow that clock too, and the run does not idle after
  // the script's end. HeadlessInputError when the events cannot be read.
  void UseVirtualClock(const std::string& eventsPath);

  void SetEventSink(EventSink* sink) override { sink_ = sink; }
  uint32_t TickCount() override;
  void ProcessEvents() override;
  void WaitStep(uint32_t atMostMs) override;
  void Present(const uint32_t* pixels, int width, int height) override;
  void SetScreenSize(int width, int height) override;
  void SetCaption(const std::string& caption) override;
  bool IsKeyPressed(int vk) override;
  int MessageBox(const std::string& text, const std::string& title, Buttons buttons, Icon icon) override;
  std::string InputBox(const std::string& prompt, const std::string& title,
                       const std::string& defaultText) override;
  std::string OpenFileDialog(const std::string& filter, const std::string& folder,
                             const std::string& title) override;
  std::string SaveFileDialog(const std::string& filter, const std::string& folder,
                             const std::string& title) override;
  void MusicStop() override;
  void MusicClose() override;
  void MusicOpen(const std::string& name, OpenedFile file) override;
  void MusicPlayFromStart() override;
  MusicStatus MusicState() override;
  void PlayWave(const std::string& name, OpenedFile file) override;
  void Idle() override;

  // Called from the page's event handlers (through the exported C functions).
  // A key of the keyboard, by its KeyboardEvent.code; returns whether the
  // game has a number for it (the page then keeps it from the browser).
  bool PhysicalKeyEvent(const char* code, bool down, const KeyContext& context);
  // A mouse button by MouseEvent.button (0 left, 1 middle, 2 right, 3, 4).
  void ButtonEvent(int button, bool down);
  // A virtual key as such, as timed input events give them (the tests' player).
  void VirtualKeyEvent(int vk, bool down);
  // The page lost the keyboard: key-ups will go elsewhere.
  void ReleaseKeys() { keys_.ReleaseAll(); }
  // The page takes no keys while a box or dialog is open, so a key released
  // behind it would stay down: every key of the keyboard and the mouse is up
  // after one, and nothing pressed before it is reported, as on the desktop.
  void AfterDialog() { keys_.Reset(); }
  void Mouse(double x, double y);
  // The page's beat while a box or dialog waits for the user: the music
  // timer goes on, as it does behind the desktop's dialogs.
  void DialogTick();

  // Sends page 0 to the canvas when it changed since the last frame shown.
  // Present only notes where page 0 is: the frame goes out when the browser
  // is about to paint (before a turn, a sleep, a box) and when the run ends.
  void ShowFrame();

 private:
  // Lets the browser run its events and paint; the interpreter goes on after.
  void GiveTurn();
  // Bookkeeping after the browser had its turn: the clock of the last turn,
  // and what the script wrote goes to the browser's storage now and then.
  void TurnTaken();
  // The sink's timers that are due now, and how long until the next one.
  void RunTimers();
  std::optional<uint32_t> MsUntilTimer();

  EventSink* sink_ = nullptr;
  std::unique_ptr<VirtualClock> clock_;  // null: the browser's clock
  uint32_t musicStartTick_ = 0;          // on the virtual clock
  double start_;
  double lastTurn_;
  double lastPersist_ = 0;
  KeyState keys_;
  bool mouseMoved_ = false;
  double mouseX_ = 0, mouseY_ = 0;
  // Page 0 as Present last gave it (valid until the page changes size, which
  // goes through SetScreenSize) and the frame the canvas shows.
  const uint32_t* pending_ = nullptr;
  int pendingWidth_ = 0, pendingHeight_ = 0;
  std::vector<uint32_t> shown_;
  int shownWidth_ = 0, shownHeight_ = 0;
  bool musicOpen_ = false;     // the page's synthesiser took a piece
  bool musicStarted_ = false;  // played since it was opened or stopped
  double musicSeconds_ = -1;   // the open piece's length, < 0 unknown
  std::vector<uint8_t> rgba_;
};

}  // namespace qlumen
