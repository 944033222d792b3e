// The headless platform.
#include "platform/headless/headless.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>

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
// The one-line counterpart of WriteText, for titles and other single-line fields: it escapes
// through Printable rather than PrintableLines.
void WriteLine(const std::string& text) { std::fprintf(stderr, "%s\n", Printable(text).c_str()); }

// The answer forms named when a line of the answers file is malformed, in English and in Japanese;
// both are handed to BadInputLine.
const char* const kAnswerForms = "\"ok\", \"yes\", \"no\", \"text T\", \"cancel\" or \"path P\"";
const char* const kAnswerFormsJa = "\"ok\"、\"yes\"、\"no\"、\"text T\"、\"cancel\"、\"path P\" のどれか";

}  // namespace

// Timed events go to the virtual clock and the answers are queued here, once, so a malformed
// answers line stops the run before any script runs.
HeadlessPlatform::HeadlessPlatform(const HeadlessOptions& o) : musicLength_(o.musicLengthMs) {
  RegisterFontLookup(FontconfigFontFile);
  if (!o.eventsPath.empty()) clock_.ReadEvents(o.eventsPath);
  if (!o.answersPath.empty()) {
    answersPath_ = o.answersPath;
    std::vector<std::string> lines = ReadInputLines(o.answersPath);
    for (size_t i = 0; i < lines.size(); ++i) {
      const std::string& l = lines[i];
      // The word is everything before the first space, or the whole line when there is none (find
      // returns npos).
      std::string word = l.substr(0, l.find(' '));
      bool bare = word == "ok" || word == "yes" || word == "no" || word == "cancel";
      // A bare word must be the whole line, so "ok" passes and "ok x" does not. "text" alone
      // passes with an empty text, but "path" needs at least one character after "path ": "path a"
      // is 6 long and passes, while "path " is 5 and fails.
      bool withText = word == "text" || (word == "path" && l.size() > 5);
      if (!((bare && l == word) || withText)) BadInputLine(o.answersPath, i, l, kAnswerForms, kAnswerFormsJa);
      // Each answer keeps its 1-based line number for the messages about it.
      answers_.push_back(Answer{l, int(i + 1)});
    }
  }
  // "-" sends the log to standard output, which the destructor flushes but never closes.
  if (o.soundLogPath == "-") {
    soundLog_ = stdout;
  } else if (!o.soundLogPath.empty()) {
    soundLog_ = std::fopen(o.soundLogPath.c_str(), "w");
    if (!soundLog_) {
      const std::string why = std::strerror(errno);
      // The log is opened before the run, so a path that cannot be written ends it with
      // CannotWrite, in the language MessagesInJapanese picks.
      throw HeadlessInputError{ExitStatus::CannotWrite, MessagesInJapanese() ? "qlumen: " + o.soundLogPath + " に書けません（" + why + "）"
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
  // Timed events due by now reach the key state and the sink before the sink hears the current
  // virtual time.
  clock_.DeliverDue(keys_, sink_);
  if (sink_) sink_->OnClock(clock_.Now());
}

void HeadlessPlatform::WaitStep(uint32_t atMostMs) {
  // The clock gets both the caller's bound and the sink's time until its next timer (none without
  // a sink); how far it moves is VirtualClock's rule.
  clock_.Step(atMostMs, sink_ ? sink_->MsUntilTimer(clock_.Now()) : std::nullopt);
}

bool HeadlessPlatform::IsKeyPressed(int vk) {
  if (vk < 0 || vk > 255) return false;
  // Key events due at the current virtual time are applied first, so a query sees them even when
  // ProcessEvents has not run since.
  clock_.DeliverDueKeys(keys_);
  return keys_.Query(vk);
}

// The next answer, which must be one the box shown can take; one that is
// not ends the run, as a replay that goes another way does. Without answers
// left, the box takes its default.
std::string HeadlessPlatform::NextAnswer(const char* const* kinds, const char* box, const char* boxJa,
                                         const std::string& title, std::string& rest) {
  // An empty word is the default: MessageBox turns it into OK or Yes, InputBox into "", and
  // FileDialog into "" with "Cancel" printed.
  if (answers_.empty()) return "";
  Answer answer = answers_.front();
  std::string word = answer.line.substr(0, answer.line.find(' '));
  for (const char* const* k = kinds; *k; ++k) {
    if (word == *k) {
      // The rest is what follows the word and its one space: "text hello world" gives "hello
      // world", and a bare "text" gives "".
      rest = answer.line.size() > word.size() ? answer.line.substr(word.size() + 1) : "";
      answers_.pop_front();
      return word;
    }
  }
  std::string takes;
  // The accepted words, joined for the message: a Yes/No box lists "yes", "no".
  for (const char* const* k = kinds; *k; ++k) takes += std::string(takes.empty() ? "" : ", ") + "\"" + *k + "\"";
  if (MessagesInJapanese())
    std::fprintf(stderr, "qlumen: %s:%d: 答え「%s」は%s「%s」に合いません。答えられるのは %s です\n",
                 Printable(answersPath_).c_str(), answer.number, Printable(answer.line).c_str(), boxJa,
                 Printable(title).c_str(), takes.c_str());
  else
    std::fprintf(stderr, "qlumen: %s:%d: the answer \"%s\" does not fit the %s \"%s\", which takes %s\n",
                 Printable(answersPath_).c_str(), answer.number, Printable(answer.line).c_str(), box,
                 Printable(title).c_str(), takes.c_str());
  // The queue is emptied before the throw, so the destructor does not also warn about the unused
  // answers.
  answers_.clear();
  // The answers went another way than the run, as a replay can.
  throw ProgramEnd{ExitStatus::Diverged};
}

int HeadlessPlatform::MessageBox(const std::string& text, const std::string& title, Buttons buttons, Icon) {
  static const char* const okKinds[] = {"ok", nullptr};
  static const char* const yesNoKinds[] = {"yes", "no", nullptr};
  std::string rest;
  std::string a = buttons == Buttons::Ok ? NextAnswer(okKinds, "message box (OK)", "メッセージボックス（OK）", title, rest)
                                         : NextAnswer(yesNoKinds, "message box (Yes/No)", "メッセージボックス（はい/いいえ）", title, rest);
  int code;
  // An OK box always gives OK. On a Yes/No box only "no" gives No, so both "yes" and no answer at
  // all give Yes.
  if (buttons == Buttons::Ok) code = kAnswerOk;
  else code = a == "no" ? kAnswerNo : kAnswerYes;
  // The transcript order is the title, the text, then the chosen button.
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
  // Only a "text" answer returns text; "cancel" or no answer returns "".
  std::string result = a == "text" ? rest : "";
  WriteLine(title);
  WriteText(prompt);
  // The default text is shown in brackets, followed by the answer in quotes or "Cancel".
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
  // Open and save dialogs share FileDialog and its "file dialog" label, so the answers file cannot
  // tell them apart.
  return FileDialog(filter, folder, title);
}

std::string HeadlessPlatform::SaveFileDialog(const std::string& filter, const std::string& folder,
                                             const std::string& title) {
  return FileDialog(filter, folder, title);
}

void HeadlessPlatform::Log(const std::string& line) {
  if (soundLog_) {
    // Each line starts with the virtual time in milliseconds. The flush after every line keeps the
    // log current even if the process ends without closing it.
    std::fprintf(soundLog_, "%u %s\n", clock_.Now(), line.c_str());
    std::fflush(soundLog_);
  }
}

void HeadlessPlatform::MusicStop() {
  // Stop leaves the piece open, so MusicState reports Stopped rather than NoDevice; Close below
  // clears both.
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
  // ReadMidi classifies the file, and the log line carries that classification as a suffix.
  const SoundFile kind = ReadMidi(name, file);
  Log("open " + Printable(name) +
      (kind == SoundFile::Midi       ? ""
       : kind == SoundFile::Missing  ? " (missing)"
       : kind == SoundFile::TooLarge ? " (too large)"
                                     : " (not MIDI)"));
  // Only a playable MIDI file counts as open; every other kind leaves the device at NoDevice, as a
  // failed open does.
  musicOpen_ = kind == SoundFile::Midi;
  musicPlaying_ = false;
}

void HeadlessPlatform::MusicPlayFromStart() {
  // Playing with nothing open is logged and changes no state.
  if (!musicOpen_) {
    Log("play (no device)");
    return;
  }
  Log("play");
  musicPlaying_ = true;
  // The start is virtual time, so the length below is measured in the script's own waits.
  musicStart_ = clock_.Now();
}

MusicStatus HeadlessPlatform::MusicState() {
  if (!musicOpen_) return MusicStatus::NoDevice;
  // A piece plays for musicLength_ ms after its start. With a length of 3000 and a start at 1000,
  // it is Playing at 3999 and Stopped at 4000.
  if (musicPlaying_ && clock_.Now() - musicStart_ < musicLength_) return MusicStatus::Playing;
  return MusicStatus::Stopped;
}

// The mirror of the members that change during a run; the sink, the log file, the answers path and
// the music length stay as they are.
struct HeadlessPlatform::SavedState : PlatformState {
  VirtualClock clock;
  long presents;
  int width, height;
  std::string caption;
  std::deque<Answer> answers;
  KeyState keys;
  bool musicOpen, musicPlaying;
  uint32_t musicStart;
};

std::shared_ptr<const PlatformState> HeadlessPlatform::SaveState() const {
  auto s = std::make_shared<SavedState>();
  s->clock = clock_;
  s->presents = presents_;
  s->width = width_;
  s->height = height_;
  s->caption = caption_;
  s->answers = answers_;
  s->keys = keys_;
  s->musicOpen = musicOpen_;
  s->musicPlaying = musicPlaying_;
  s->musicStart = musicStart_;
  return s;
}

void HeadlessPlatform::RestoreState(const PlatformState* state) {
  // A state saved by another kind of platform fails the cast and is ignored.
  const auto* s = dynamic_cast<const SavedState*>(state);
  if (!s) return;
  clock_ = s->clock;
  presents_ = s->presents;
  width_ = s->width;
  height_ = s->height;
  caption_ = s->caption;
  // Answers used after the save are given again after a restore.
  answers_ = s->answers;
  keys_ = s->keys;
  musicOpen_ = s->musicOpen;
  musicPlaying_ = s->musicPlaying;
  musicStart_ = s->musicStart;
}

// A file that is missing or not a wave file plays nothing; the log says which.
void HeadlessPlatform::PlayWave(const std::string& name, OpenedFile file) {
  // Any kind other than Wave or Missing is logged as "not a wave file".
  const SoundFile kind = CheckWave(file);
  Log("wave " + Printable(name) +
      (kind == SoundFile::Wave ? "" : kind == SoundFile::Missing ? " (missing)" : " (not a wave file)"));
}

}  // namespace qlumen
