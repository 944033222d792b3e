// The virtual clock and its timed input.
#include "platform/virtual_clock.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "core/locale.hpp"
#include "core/text.hpp"

namespace qlumen {

namespace {

// A whole number in decimal digits with an optional minus sign, within
// [min, max], and nothing else.
bool WholeNumber(const std::string& word, long long min, long long max, long long& out) {
  if (word.empty()) return false;
  size_t i = word[0] == '-' ? 1 : 0;
  // The 12-digit cap keeps std::stoll from overflowing, and a lone "-" is refused because no digit
  // follows the sign.
  if (i == word.size() || word.size() - i > 12) return false;
  for (size_t k = i; k < word.size(); ++k)
    if (word[k] < '0' || word[k] > '9') return false;
  out = std::stoll(word);
  return out >= min && out <= max;
}

std::vector<std::string> Words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

const char* const kEventForms = "\"T keydown VK\", \"T keyup VK\" or \"T mouse X Y\" (T in milliseconds, VK 0-255)";
const char* const kEventFormsJa = "\"T keydown VK\"、\"T keyup VK\"、\"T mouse X Y\"（T はミリ秒、VK は 0～255）";

}  // namespace

std::vector<std::string> ReadInputLines(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  if (!f) {
    const std::string why = std::strerror(errno);
    throw HeadlessInputError{ExitStatus::NoInput, MessagesInJapanese() ? "qlumen: " + path + " を読めません（" + why + "）"
                                                      : "qlumen: " + path + ": " + why};
  }
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(f, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

void BadInputLine(const std::string& path, size_t index, const std::string& line, const char* expected,
                  const char* expectedJa) {
  const std::string at = Printable(path) + ":" + std::to_string(index + 1) + ": ";
  throw HeadlessInputError{ExitStatus::Usage, MessagesInJapanese()
                                   ? at + "「" + Printable(line) + "」を読めません。次の形で書いてください: " + expectedJa
                                   : at + "cannot read \"" + Printable(line) + "\": expected " + expected};
}

void VirtualClock::ReadEvents(const std::string& path) {
  std::vector<std::string> lines = ReadInputLines(path);
  for (size_t i = 0; i < lines.size(); ++i) {
    std::vector<std::string> w = Words(lines[i]);
    // A blank line gives no words, and a line whose first word starts with # is a comment; w[0] is
    // never empty because it is a word.
    if (w.empty() || w[0][0] == '#') continue;
    long long t, a = 0, b = 0;
    Event e{0, Event::KeyDown, 0, 0};
    // T must fit in uint32_t, and every form needs at least a time and a kind word.
    bool ok = w.size() >= 2 && WholeNumber(w[0], 0, UINT32_MAX, t);
    if (ok && (w[1] == "keydown" || w[1] == "keyup")) {
      e.kind = w[1] == "keydown" ? Event::KeyDown : Event::KeyUp;
      ok = w.size() == 3 && WholeNumber(w[2], 0, 255, a);
    } else if (ok && w[1] == "mouse") {
      e.kind = Event::Mouse;
      ok = w.size() == 4 && WholeNumber(w[2], INT32_MIN, INT32_MAX, a) && WholeNumber(w[3], INT32_MIN, INT32_MAX, b);
    } else {
      ok = false;
    }
    // BadInputLine always throws, so only a fully read line is stored below.
    if (!ok) BadInputLine(path, i, lines[i], kEventForms, kEventFormsJa);
    e.time = uint32_t(t);
    e.a = int(a);
    e.b = int(b);
    events_.push_back(e);
  }
  // A stable sort keeps the file's order for equal times, so "100 keydown 65" followed by "100
  // keyup 65" still presses the key before releasing it.
  std::stable_sort(events_.begin(), events_.end(), [](const Event& x, const Event& y) { return x.time < y.time; });
}

void VirtualClock::DeliverDue(KeyState& keys, EventSink* sink) {
  // Every event whose time is at or before now is run, in time order; a mouse move is dropped when
  // there is no sink.
  while (!events_.empty() && events_.front().time <= now_) {
    Event e = events_.front();
    events_.pop_front();
    switch (e.kind) {
      case Event::KeyDown: keys.VirtualDown(e.a); break;
      case Event::KeyUp: keys.VirtualUp(e.a); break;
      case Event::Mouse:
        if (sink) sink->OnMouseMove(e.a, e.b);
        break;
    }
  }
}

void VirtualClock::DeliverDueKeys(KeyState& keys) {
  // Mouse moves are left in the queue in their places, so a later DeliverDue still delivers them
  // at their times and in order with the keys that come after them.
  for (auto it = events_.begin(); it != events_.end() && it->time <= now_;) {
    if (it->kind == Event::Mouse) {
      ++it;
      continue;
    }
    if (it->kind == Event::KeyDown) {
      keys.VirtualDown(it->a);
    } else {
      keys.VirtualUp(it->a);
    }
    it = events_.erase(it);
  }
}

void VirtualClock::Step(uint32_t atMostMs, std::optional<uint32_t> msUntilTimer) {
  // A zero wait still moves the clock by 1 ms, so a loop that waits 0 makes progress.
  uint32_t step = std::max<uint32_t>(atMostMs, 1);
  // The difference is taken in unsigned arithmetic and read as signed. An event already due (for
  // example a mouse move left by DeliverDueKeys, at 1000 with now at 1005) gives -5, which is
  // raised to 1.
  if (!events_.empty()) step = std::min<uint32_t>(step, uint32_t(std::max<int32_t>(int32_t(events_.front().time - now_), 1)));
  // Example: atMostMs 500, the next event 30 ms ahead and a timer in 10 ms give a step of 10; a
  // timer due now still moves the clock by 1.
  if (msUntilTimer) step = std::min(step, std::max<uint32_t>(*msUntilTimer, 1));
  now_ += step;
}

}  // namespace qlumen
