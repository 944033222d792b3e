// A millisecond clock that moves only when the script waits, with input
// given at fixed moments of it: the headless player's, and the browser's in
// its test runs. The same script and the same input always give the same run.
#pragma once
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "core/exit_status.h"
#include "platform/keys.hpp"
#include "platform/platform.hpp"

namespace qlumen {

// An input file that cannot be used: the program says why and ends with
// `status` before the run (Usage for a line it cannot read, NoInput for a
// file it cannot open, CannotWrite for the sound log it cannot write).
struct HeadlessInputError {
  ExitStatus status;
  std::string message;
};

// The lines of an input file, without their CR; HeadlessInputError NoInput
// when it cannot be opened.
std::vector<std::string> ReadInputLines(const std::string& path);
// HeadlessInputError Usage for line `index` (from 0) of the file, with the forms
// it may take.
[[noreturn]] void BadInputLine(const std::string& path, size_t index, const std::string& line, const char* expected,
                               const char* expectedJa);

class VirtualClock {
 public:
  // Takes the events of an input file: "T keydown VK", "T keyup VK" and
  // "T mouse X Y" lines (T in milliseconds from the start; blank lines and
  // lines starting with # are skipped), kept in the order of their times.
  void ReadEvents(const std::string& path);

  uint32_t Now() const { return now_; }

  // Runs the events that are due, in their order: keys go to `keys`, mouse
  // moves to `sink`. The caller then tells the sink the time (OnClock).
  void DeliverDue(KeyState& keys, EventSink* sink);
  // Only the key events that are due: a key's state is asked of the keyboard
  // at the moment of the query, not delivered with the window's events.
  void DeliverDueKeys(KeyState& keys);
  // One step of a wait: the clock jumps to the next due input event, or by
  // `msUntilTimer` (the run's next timer, EventSink::MsUntilTimer) when a
  // timer runs, or by `atMostMs`, whichever comes first, and always by at
  // least 1. So a long wait costs a few steps, and each event and timer tick
  // still arrives at its own time.
  void Step(uint32_t atMostMs, std::optional<uint32_t> msUntilTimer);

 private:
  struct Event {
    uint32_t time;
    enum { KeyDown, KeyUp, Mouse } kind;
    int a, b;
  };
  uint32_t now_ = 0;
  std::deque<Event> events_;
};

}  // namespace qlumen
