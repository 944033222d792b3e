// The headless platform.
#include "platform/headless/headless.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "core/failure.hpp"
#include "core/locale.hpp"
#include "core/text.hpp"
#include "platform/fontconfig_fonts.hpp"
#include "platform/sound_files.hpp"

namespace qlumen {

namespace {

// Box texts and titles go to standard error escaped (core/text.hpp): a game
// cannot send the terminal control characters through them.
void WriteText(const std::string& text) { std::fprintf(stderr, "%s\n", PrintableLines(text).c_str()); }
void WriteLine(const std::string& text) { std::fprintf(stderr, "%s\n", Printable(text).c_str()); }

// Reads an input file whole; one that cannot be opened stops the program
// before the run (exit 66, as a missing script).
std::vector<std::string> ReadLines(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  if (!f) {
    const std::string why = std::strerror(errno);
    throw HeadlessInputError{66, MessagesInJapanese() ? "qlumen: " + path + " を読めません（" + why + "）"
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

[[noreturn]] void BadLine(const std::string& path, size_t index, const std::string& line, const char* expected,
                          const char* expectedJa) {
  const std::string at = Printable(path) + ":" + std::to_string(index + 1) + ": ";
  throw HeadlessInputError{64, MessagesInJapanese()
                                   ? at + "「" + Printable(line) + "」を読めません。次の形で書いてください: " + expectedJa
                                   : at + "cannot read \"" + Printable(line) + "\": expected " + expected};
}

// A whole number in decimal digits with an optional minus sign, within
// [min, max], and nothing else.
bool WholeNumber(const std::string& word, long long min, long long max, long long& out) {
  if (word.empty()) return false;
  size_t i = word[0] == '-' ? 1 : 0;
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
const char* const kAnswerForms = "\"ok\", \"yes\", \"no\", \"text T\", \"cancel\" or \"path P\"";
const char* const kEventFormsJa = "\"T keydown VK\"、\"T keyup VK\"、\"T mouse X Y\"（T はミリ秒、VK は 0～255）";
const char* const kAnswerFormsJa = "\"ok\"、\"yes\"、\"no\"、\"text T\"、\"cancel\"、\"path P\" のどれか";

}  // namespace

HeadlessPlatform::HeadlessPlatform(const HeadlessOptions& o) : musicLength_(o.musicLengthMs) {
  RegisterFontLookup(FontconfigFontFile);
  if (!o.eventsPath.empty()) {
    std::vector<std::string> lines = ReadLines(o.eventsPath);
    for (size_t i = 0; i < lines.size(); ++i) {
      std::vector<std::string> w = Words(lines[i]);
      if (w.empty() || w[0][0] == '#') continue;
      long long t, a = 0, b = 0;
      Event e{0, Event::KeyDown, 0, 0};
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
      if (!ok) BadLine(o.eventsPath, i, lines[i], kEventForms, kEventFormsJa);
      e.time = uint32_t(t);
      e.a = int(a);
      e.b = int(b);
      events_.push_back(e);
    }
    std::stable_sort(events_.begin(), events_.end(),
                     [](const Event& x, const Event& y) { return x.time < y.time; });
  }
  if (!o.answersPath.empty()) {
    answersPath_ = o.answersPath;
    std::vector<std::string> lines = ReadLines(o.answersPath);
    for (size_t i = 0; i < lines.size(); ++i) {
      const std::string& l = lines[i];
      std::string word = l.substr(0, l.find(' '));
      bool bare = word == "ok" || word == "yes" || word == "no" || word == "cancel";
      bool withText = word == "text" || (word == "path" && l.size() > 5);
      if (!((bare && l == word) || withText)) BadLine(o.answersPath, i, l, kAnswerForms, kAnswerFormsJa);
      answers_.push_back(Answer{l, int(i + 1)});
    }
  }
  if (o.soundLogPath == "-") {
    soundLog_ = stdout;
  } else if (!o.soundLogPath.empty()) {
    soundLog_ = std::fopen(o.soundLogPath.c_str(), "w");
    if (!soundLog_) {
      const std::string why = std::strerror(errno);
      throw HeadlessInputError{73, MessagesInJapanese() ? "qlumen: " + o.soundLogPath + " に書けません（" + why + "）"
                                                        : "qlumen: " + o.soundLogPath + ": " + why};
    }
  }
}

HeadlessPlatform::~HeadlessPlatform() {
  if (soundLog_ == stdout) std::fflush(stdout);
  else if (soundLog_) std::fclose(soundLog_);
  if (!answers_.empty() && MessagesInJapanese())
    std::fprintf(stderr, "qlumen: 警告: %s: %d 行目からの %zu 個の答えが使われませんでした\n",
                 Printable(answersPath_).c_str(), answers_.front().number, answers_.size());
  else if (!answers_.empty())
    std::fprintf(stderr, "qlumen: warning: %s: %zu answer%s left unused, from line %d on\n",
                 Printable(answersPath_).c_str(), answers_.size(), answers_.size() == 1 ? "" : "s",
                 answers_.front().number);
}

void HeadlessPlatform::ProcessEvents() {
  while (!events_.empty() && events_.front().time <= now_) {
    Event e = events_.front();
    events_.pop_front();
    switch (e.kind) {
      case Event::KeyDown: keys_.VirtualDown(e.a); break;
      case Event::KeyUp: keys_.VirtualUp(e.a); break;
      case Event::Mouse:
        if (sink_) sink_->OnMouseMove(e.a, e.b);
        break;
    }
  }
  if (timerEnabled_ && int32_t(now_ - nextTimer_) >= 0) {
    nextTimer_ += 1000;
    if (int32_t(now_ - nextTimer_) >= 0) nextTimer_ = now_ + 1000;
    if (sink_) sink_->OnMusicTimer();
  }
}

// The clock jumps to the next due input event or timer tick, so a long
// wait costs a few steps, and each event still arrives at its own time.
void HeadlessPlatform::WaitStep(uint32_t atMostMs) {
  uint32_t step = std::max<uint32_t>(atMostMs, 1);
  if (!events_.empty()) step = std::min<uint32_t>(step, uint32_t(std::max<int32_t>(int32_t(events_.front().time - now_), 1)));
  if (timerEnabled_) step = std::min<uint32_t>(step, uint32_t(std::max<int32_t>(int32_t(nextTimer_ - now_), 1)));
  now_ += step;
}

bool HeadlessPlatform::IsKeyPressed(int vk) {
  if (vk < 0 || vk > 255) return false;
  // Key states are asked of the keyboard at the moment of the query, not
  // delivered with the window's events: due key events count even before a yield.
  for (auto it = events_.begin(); it != events_.end() && it->time <= now_;) {
    if (it->kind == Event::Mouse) {
      ++it;
      continue;
    }
    if (it->kind == Event::KeyDown) {
      keys_.VirtualDown(it->a);
    } else {
      keys_.VirtualUp(it->a);
    }
    it = events_.erase(it);
  }
  return keys_.Query(vk);
}

// The next answer, which must be one the box shown can take; one that is
// not ends the run, as a replay that goes another way does. Without answers
// left, the box takes its default.
std::string HeadlessPlatform::NextAnswer(const char* const* kinds, const char* box, const char* boxJa,
                                         const std::string& title, std::string& rest) {
  if (answers_.empty()) return "";
  Answer answer = answers_.front();
  std::string word = answer.line.substr(0, answer.line.find(' '));
  for (const char* const* k = kinds; *k; ++k) {
    if (word == *k) {
      rest = answer.line.size() > word.size() ? answer.line.substr(word.size() + 1) : "";
      answers_.pop_front();
      return word;
    }
  }
  std::string takes;
  for (const char* const* k = kinds; *k; ++k) takes += std::string(takes.empty() ? "" : ", ") + "\"" + *k + "\"";
  if (MessagesInJapanese())
    std::fprintf(stderr, "qlumen: %s:%d: 答え「%s」は%s「%s」に合いません。答えられるのは %s です\n",
                 Printable(answersPath_).c_str(), answer.number, Printable(answer.line).c_str(), boxJa,
                 Printable(title).c_str(), takes.c_str());
  else
    std::fprintf(stderr, "qlumen: %s:%d: the answer \"%s\" does not fit the %s \"%s\", which takes %s\n",
                 Printable(answersPath_).c_str(), answer.number, Printable(answer.line).c_str(), box,
                 Printable(title).c_str(), takes.c_str());
  answers_.clear();
  throw ProgramEnd{kExitAnswerMismatch};
}

int HeadlessPlatform::MessageBox(const std::string& text, const std::string& title, Buttons buttons, Icon) {
  static const char* const okKinds[] = {"ok", nullptr};
  static const char* const yesNoKinds[] = {"yes", "no", nullptr};
  std::string rest;
  std::string a = buttons == Buttons::Ok ? NextAnswer(okKinds, "message box (OK)", "メッセージボックス（OK）", title, rest)
                                         : NextAnswer(yesNoKinds, "message box (Yes/No)", "メッセージボックス（はい/いいえ）", title, rest);
  int code;
  if (buttons == Buttons::Ok) code = kAnswerOk;
  else code = a == "no" ? kAnswerNo : kAnswerYes;
  WriteLine(title);
  WriteText(text);
  std::fprintf(stderr, "-> %s\n", code == kAnswerOk ? "OK" : code == kAnswerYes ? "Yes" : "No");
  return code;
}

std::string HeadlessPlatform::InputBox(const std::string& prompt, const std::string& title,
                                       const std::string& defaultText) {
  static const char* const kinds[] = {"text", "cancel", nullptr};
  std::string rest;
  std::string a = NextAnswer(kinds, "input box", "入力ボックス", title, rest);
  std::string result = a == "text" ? rest : "";
  WriteLine(title);
  WriteText(prompt);
  std::fprintf(stderr, "[%s]\n-> %s\n", Printable(defaultText).c_str(),
               a == "text" ? ("\"" + Printable(rest) + "\"").c_str() : "Cancel");
  return result;
}

std::string HeadlessPlatform::FileDialog(const std::string& filter,
                                         const std::string& folder, const std::string& title) {
  static const char* const kinds[] = {"path", "cancel", nullptr};
  std::string rest;
  std::string a = NextAnswer(kinds, "file dialog", "ファイルダイアログ", title, rest);
  WriteLine(title);
  std::fprintf(stderr, "%s\n%s\n-> %s\n", Printable(filter).c_str(), Printable(folder).c_str(),
               a == "path" ? Printable(rest).c_str() : "Cancel");
  return a == "path" ? rest : "";
}

std::string HeadlessPlatform::OpenFileDialog(const std::string& filter, const std::string& folder,
                                             const std::string& title) {
  return FileDialog(filter, folder, title);
}

std::string HeadlessPlatform::SaveFileDialog(const std::string& filter, const std::string& folder,
                                             const std::string& title) {
  return FileDialog(filter, folder, title);
}

void HeadlessPlatform::Log(const std::string& line) {
  if (soundLog_) {
    std::fprintf(soundLog_, "%u %s\n", now_, line.c_str());
    std::fflush(soundLog_);
  }
}

void HeadlessPlatform::MusicStop() {
  Log("stop");
  musicPlaying_ = false;
}

void HeadlessPlatform::MusicClose() {
  Log("close");
  musicOpen_ = false;
  musicPlaying_ = false;
}

// Only a MIDI file that a synthesiser could play opens the device; a missing
// file, one of another kind or one too large to play leaves nothing open, as
// a failed open does.
void HeadlessPlatform::MusicOpen(const std::string& name, OpenedFile file) {
  const SoundFile kind = ReadMidi(name, file);
  Log("open " + Printable(name) +
      (kind == SoundFile::Midi       ? ""
       : kind == SoundFile::Missing  ? " (missing)"
       : kind == SoundFile::TooLarge ? " (too large)"
                                     : " (not MIDI)"));
  musicOpen_ = kind == SoundFile::Midi;
  musicPlaying_ = false;
}

void HeadlessPlatform::MusicPlayFromStart() {
  if (!musicOpen_) {
    Log("play (no device)");
    return;
  }
  Log("play");
  musicPlaying_ = true;
  musicStart_ = now_;
}

MusicStatus HeadlessPlatform::MusicState() {
  if (!musicOpen_) return MusicStatus::NoDevice;
  if (musicPlaying_ && now_ - musicStart_ < musicLength_) return MusicStatus::Playing;
  return MusicStatus::Stopped;
}

void HeadlessPlatform::SetMusicTimer(bool enabled) {
  if (enabled && !timerEnabled_) nextTimer_ = now_ + 1000;
  timerEnabled_ = enabled;
}

// A file that is missing or not a wave file plays nothing; the log says which.
void HeadlessPlatform::PlayWave(const std::string& name, OpenedFile file) {
  const SoundFile kind = CheckWave(file);
  Log("wave " + Printable(name) +
      (kind == SoundFile::Wave ? "" : kind == SoundFile::Missing ? " (missing)" : " (not a wave file)"));
}

}  // namespace qlumen
