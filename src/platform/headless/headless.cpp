// The headless platform.
#include "platform/headless/headless.hpp"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "core/text.hpp"
#include "platform/sound_files.hpp"

namespace qlumen {

namespace {

// Box texts and titles go to standard error escaped (core/text.hpp): a game
// cannot send the terminal control characters through them.
void WriteText(const std::string& text) { std::fprintf(stderr, "%s\n", PrintableLines(text).c_str()); }
void WriteLine(const std::string& text) { std::fprintf(stderr, "%s\n", Printable(text).c_str()); }

bool ReadLines(const std::string& path, std::vector<std::string>& lines) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return false;
  std::string line;
  while (std::getline(f, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return true;
}

}  // namespace

HeadlessPlatform::HeadlessPlatform(const HeadlessOptions& o) : musicLength_(o.musicLengthMs) {
  std::vector<std::string> lines;
  if (!o.eventsPath.empty()) {
    if (!ReadLines(o.eventsPath, lines)) std::fprintf(stderr, "qlumen: cannot read %s\n", o.eventsPath.c_str());
    for (const std::string& line : lines) {
      std::istringstream in(line);
      long t;
      std::string kind;
      if (!(in >> t >> kind) || t < 0) continue;
      Event e{uint32_t(t), Event::KeyDown, 0, 0};
      if (kind == "keydown" || kind == "keyup") {
        e.kind = kind == "keydown" ? Event::KeyDown : Event::KeyUp;
        if (!(in >> e.a) || e.a < 0 || e.a > 255) continue;
      } else if (kind == "mouse") {
        e.kind = Event::Mouse;
        if (!(in >> e.a >> e.b)) continue;
      } else {
        continue;
      }
      events_.push_back(e);
    }
    std::stable_sort(events_.begin(), events_.end(),
                     [](const Event& x, const Event& y) { return x.time < y.time; });
  }
  if (!o.answersPath.empty()) {
    lines.clear();
    if (!ReadLines(o.answersPath, lines)) std::fprintf(stderr, "qlumen: cannot read %s\n", o.answersPath.c_str());
    for (auto& l : lines) answers_.push_back(l);
  }
  if (!o.soundLogPath.empty()) soundLog_ = std::fopen(o.soundLogPath.c_str(), "w");
}

HeadlessPlatform::~HeadlessPlatform() {
  if (soundLog_) std::fclose(soundLog_);
}

void HeadlessPlatform::ProcessEvents() {
  while (!events_.empty() && events_.front().time <= now_) {
    Event e = events_.front();
    events_.pop_front();
    switch (e.kind) {
      case Event::KeyDown:
        down_[e.a] = true;
        latched_[e.a] = true;
        break;
      case Event::KeyUp: down_[e.a] = false; break;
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
    down_[it->a] = it->kind == Event::KeyDown;
    if (it->kind == Event::KeyDown) latched_[it->a] = true;
    it = events_.erase(it);
  }
  bool pressed = down_[vk] || latched_[vk];
  latched_[vk] = false;
  return pressed;
}

std::string HeadlessPlatform::NextAnswer(const char* const* kinds, std::string& rest) {
  if (answers_.empty()) return "";
  const std::string& line = answers_.front();
  std::string word = line.substr(0, line.find(' '));
  for (const char* const* k = kinds; *k; ++k) {
    if (word == *k) {
      rest = line.size() > word.size() ? line.substr(word.size() + 1) : "";
      answers_.pop_front();
      return word;
    }
  }
  return "";
}

int HeadlessPlatform::MessageBox(const std::string& text, const std::string& title, Buttons buttons, Icon) {
  static const char* const kinds[] = {"ok", "yes", "no", nullptr};
  std::string rest;
  std::string a = NextAnswer(kinds, rest);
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
  std::string a = NextAnswer(kinds, rest);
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
  std::string a = NextAnswer(kinds, rest);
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

// Only a MIDI file opens the device; a missing file or one of another kind
// leaves nothing open, as a failed open does.
void HeadlessPlatform::MusicOpen(const std::string& path) {
  const SoundFile kind = CheckMidiFile(path);
  Log("open " + Printable(path) + (kind == SoundFile::Midi ? "" : kind == SoundFile::Missing ? " (missing)" : " (not MIDI)"));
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
void HeadlessPlatform::PlayWave(const std::string& path) {
  const SoundFile kind = CheckWaveFile(path);
  Log("wave " + Printable(path) +
      (kind == SoundFile::Wave ? "" : kind == SoundFile::Missing ? " (missing)" : " (not a wave file)"));
}

}  // namespace qlumen
