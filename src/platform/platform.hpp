// The boundary between the interpreter and the outside world: time, events,
// the window's picture, keys, dialogs and sound. Everything the interpreter
// needs from a machine crosses this interface and nothing else does.
// Texts crossing it are UTF-8; paths are real file-system paths (UTF-8).
#pragma once
#include <cstdint>
#include <ctime>
#include <memory>
#include <optional>
#include <string>

#include "core/game_files.hpp"

namespace qlumen {

// What the platform reports back while it processes events.
class EventSink {
 public:
  virtual ~EventSink() = default;
  // The mouse moved over page 0; x and y in page pixels (may be fractional).
  virtual void OnMouseMove(double x, double y) = 0;
  // The platform's timer clock (Platform::TimerTicks) reads `now` while
  // events are processed: the run's timers that are due by then fire.
  virtual void OnClock(uint32_t now) = 0;
  // Milliseconds from `now` until the run's next timer is due (0: due now),
  // none while no timer runs. A wait for events ends by then; a virtual
  // clock moves no further than that in one step. Changes only through
  // OnClock and the script's statements.
  virtual std::optional<uint32_t> MsUntilTimer(uint32_t now) const = 0;
  // The user closed the window. Does not return: it ends the program.
  virtual void OnClose() = 0;
  // The platform is waiting for the player with no script statement running
  // (a box or dialog is open, or the script has ended): the run's time limit
  // and stop signals are looked at here, at least every 100 ms. May end the
  // program by throwing, as OnClose does.
  virtual void OnWaiting() {}
};

enum class Buttons { Ok, YesNo };
enum class Icon { None, Information, Question, Warning, Error };
enum class MusicStatus { NoDevice, Playing, Stopped };

// Message box answers, as the script sees them.
constexpr int kAnswerOk = 1;
constexpr int kAnswerYes = 6;
constexpr int kAnswerNo = 7;

// A platform's part of a run's saved state, as the platform saves it.
class PlatformState {
 public:
  virtual ~PlatformState() = default;
};

class Platform {
 public:
  virtual ~Platform() = default;

  // The sink that receives mouse moves, timer ticks and the close request.
  virtual void SetEventSink(EventSink* sink) = 0;

  // Milliseconds since some fixed start, 32 bits, wrapping. What the script
  // reads as the time (a recording platform writes each reading down).
  virtual uint32_t TickCount() = 0;
  // The same clock, for the run's own timers: never an input of the script,
  // so a platform that records or replays the script's inputs passes it
  // through untouched. It is the clock EventSink::OnClock is given.
  virtual uint32_t TimerTicks() { return TickCount(); }
  // Runs every event that is due (mouse moves, the close request, repaints),
  // tells the sink the time (EventSink::OnClock) and returns when no event is
  // waiting. May end the program through EventSink::OnClose.
  virtual void ProcessEvents() = 0;
  // Waits about one millisecond of the platform's clock without burning a
  // core, never more than `atMostMs` (at least 1). A virtual clock instead
  // moves straight to the next moment something is due (an input event, the
  // run's next timer, EventSink::MsUntilTimer), or by `atMostMs`. Callers
  // yield after each step.
  virtual void WaitStep(uint32_t atMostMs) = 0;

  // Shows page 0's pixels (0x00RRGGBB, row after row) in the window now.
  virtual void Present(const uint32_t* pixels, int width, int height) = 0;
  // Page 0 changed size: the window's client area follows, top-left corner kept.
  virtual void SetScreenSize(int width, int height) = 0;
  virtual void SetCaption(const std::string& caption) = 0;

  // A Windows virtual-key number (1-255, mouse buttons 1, 2, 4, 5, 6): down now,
  // or went down since the last query of that key.
  virtual bool IsKeyPressed(int vk) = 0;

  // Modal boxes and dialogs. MessageBox returns kAnswerOk, kAnswerYes or kAnswerNo.
  virtual int MessageBox(const std::string& text, const std::string& title, Buttons buttons,
                         Icon icon) = 0;
  // Returns the typed text, or the empty text on Cancel.
  virtual std::string InputBox(const std::string& prompt, const std::string& title,
                               const std::string& defaultText) = 0;
  // filter: "description|patterns|description|patterns", patterns separated by ";".
  // Returns the chosen path, or the empty text when cancelled.
  virtual std::string OpenFileDialog(const std::string& filter, const std::string& folder,
                                     const std::string& title) = 0;
  virtual std::string SaveFileDialog(const std::string& filter, const std::string& folder,
                                     const std::string& title) = 0;

  // The music device: at most one MIDI piece is open, under one alias.
  // Sound files come as the file door opened them: `file` holds the
  // descriptor to read (or why there is none) and `name` only names the
  // file in logs and messages; a device never opens a file by its name.
  virtual void MusicStop() = 0;
  virtual void MusicClose() = 0;
  virtual void MusicOpen(const std::string& name, OpenedFile file) = 0;  // failure: nothing is open
  virtual void MusicPlayFromStart() = 0;
  virtual MusicStatus MusicState() = 0;
  // Starts a wave file playing once, mixed over whatever plays; returns at once.
  virtual void PlayWave(const std::string& name, OpenedFile file) = 0;

  // The local calendar time as seconds since 1970 (what /time and /date show).
  virtual int64_t WallClock() { return int64_t(std::time(nullptr)); }

  // The platform's part of a run's saved state: its clock, the input still
  // to come, the music device. Null from a platform that follows the outside
  // world (a window and the real clock), which cannot be taken back.
  virtual std::shared_ptr<const PlatformState> SaveState() const { return nullptr; }
  // Puts back a state this platform's SaveState gave; null changes nothing.
  virtual void RestoreState(const PlatformState* state) { (void)state; }

  // After the script's end: keeps the window alive until the user closes it,
  // telling the sink the time as ProcessEvents does (the music goes on).
  // A platform without a window returns at once.
  virtual void Idle() = 0;
};

}  // namespace qlumen
