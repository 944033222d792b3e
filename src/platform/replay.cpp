// Recording the inputs of a run, and giving them back in a replay.
#include "platform/replay.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "core/failure.hpp"
#include "core/locale.hpp"
#include "core/text.hpp"

namespace qlumen {

namespace {

// A recorded yield's event, given to the run again: the window closed, or
// the mouse moved to "X Y".
void DeliverEvent(EventSink* sink, const std::string& kind, const std::string& rest) {
  // Records are consumed before they are delivered, so with no sink set yet the event is simply
  // dropped rather than kept for later.
  if (!sink) return;
  if (kind == "close") {
    sink->OnClose();
    return;
  }
  // Any kind other than "close" is taken as a mouse move; values that fail to parse stay 0. For
  // example, a rest of " 12.5 40" gives OnMouseMove(12.5, 40).
  double x = 0, y = 0;
  std::istringstream(rest) >> x >> y;
  sink->OnMouseMove(x, y);
}

// A recorded text answer: what follows its "=".
std::string Answer(const std::string& rest) { return rest.empty() ? rest : rest.substr(1); }

// Any answer other than yes or no is written as "ok". This mirrors the reading back, where
// anything other than "yes" or "no" becomes kAnswerOk.
const char* AnswerName(int answer) {
  return answer == kAnswerYes ? "yes" : answer == kAnswerNo ? "no" : "ok";
}

}  // namespace

// ------------------------------------------------------------ recording

RecordingPlatform::RecordingPlatform(Platform& inner, const std::string& path, uint32_t seed, LineSource line)
    : inner_(inner), out_(std::fopen(path.c_str(), "w")), line_(std::move(line)) {
  // When the file cannot be opened for writing, the platform only passes calls through: Write does
  // nothing and in_ stays null, so SaveState gives null.
  if (!out_) return;
  // Read back through a descriptor of its own, opened now: the path may
  // name another file later.
  in_ = std::fopen(path.c_str(), "r");
  // The check runs on the writing stream. Only a regular file can be read back, and without in_
  // there is no SaveState or RestoreState.
  struct stat st {};
  if (in_ && (::fstat(::fileno(out_), &st) != 0 || !S_ISREG(st.st_mode))) {
    std::fclose(in_);  // a pipe or a device cannot be read back: no going back
    in_ = nullptr;
  }
  // ReplayPlatform insists on this exact first line and reads the seed from the second.
  Write("qlumen-replay 1");
  Write("seed " + std::to_string(seed));
}

RecordingPlatform::~RecordingPlatform() {
  if (out_) std::fclose(out_);
  if (in_) std::fclose(in_);
  std::free(lineBuffer_);
}

// Each character counts as one byte. written_ is the offset just past the last record, which
// reading back and truncation both rely on.
void RecordingPlatform::Write(const std::string& line) {
  if (!out_) return;
  std::fputs(line.c_str(), out_);
  std::fputc('\n', out_);
  written_ += long(line.size()) + 1;
}

// The inner platform reports to this object, so mouse moves and the close request are written down
// before they reach the run's sink.
void RecordingPlatform::SetEventSink(EventSink* sink) {
  sink_ = sink;
  inner_.SetEventSink(this);
}

// ---- reading back

const RecordingPlatform::Entry& RecordingPlatform::Peek() {
  // One entry is cached until Consume. An empty kind means nothing is left before written_, and
  // its end equals readAt_, so consuming it moves nothing.
  if (peeked_) return next_;
  peeked_ = true;
  next_ = Entry();
  next_.end = readAt_;
  if (!in_ || readAt_ >= written_) return next_;
  // The buffer is reused across calls and freed in the destructor. The stream's position must
  // equal readAt_, which RestoreState ensures by seeking.
  ssize_t n = ::getline(&lineBuffer_, &lineRoom_, in_);
  if (n <= 0) return next_;
  // The end includes the newline, so after Consume readAt_ is the offset of the next line's start.
  next_.end = readAt_ + long(n);
  std::string text(lineBuffer_, size_t(n));
  if (!text.empty() && text.back() == '\n') text.pop_back();
  std::istringstream s(text);
  s >> next_.kind;
  bool ok;
  // Key records read "key QUERY LINE VK". Every other kind reads "kind NUMBER value", where NUMBER
  // is a yield for mouse and close records and a script line for answers.
  if (next_.kind == "key") {
    ok = bool(s >> next_.a >> next_.b >> next_.rest);
  } else {
    ok = bool(s >> next_.a);
    if (next_.kind == "mouse") {
      std::getline(s, next_.rest);
    } else if (next_.kind != "close") {
      s.get();  // the blank before the value
      std::getline(s, next_.rest);
    }
  }
  // A line whose numbers do not parse becomes kind "?", which every caller treats as a mismatch
  // and leaves the replay.
  if (!ok) next_.kind = "?";  // not a record: nothing asked for matches it
  return next_;
}

// This is only meaningful after a Peek, whose end offset it takes.
void RecordingPlatform::Consume() {
  readAt_ = next_.end;
  peeked_ = false;
}

void RecordingPlatform::CheckCaughtUp() {
  // Replay ends only when everything up to written_ has been consumed and both counters are back
  // where they stood when the run went back. Live input then takes over and the withheld picture
  // is shown.
  if (replaying_ && readAt_ >= written_ && yield_ == endYield_ && query_ == endQuery_) {
    replaying_ = false;
    ShowKept();
  }
}

void RecordingPlatform::Leave(const std::string& why, const std::string& whyJa) {
  if (MessagesInJapanese())
    std::fprintf(stderr, "qlumen: 戻った後の実行が %d 行目で記録した入力から外れました（%s）。ここからは実際の入力を使います\n",
                 line_(), Printable(whyJa).c_str());
  else
    std::fprintf(stderr, "qlumen: after going back, the run leaves its recorded inputs at line %d (%s); live input is used from here\n",
                 line_(), Printable(why).c_str());
  // From here on every input is live. Resetting peeked_ drops the cached entry so it is not
  // mistaken for a match later.
  replaying_ = false;
  peeked_ = false;
  ShowKept();
  if (!out_) return;
  // What was recorded past this place is another run's: cut off, so that
  // the file stays the record of the run as it went on.
  std::fflush(out_);
  // Cutting at readAt_ makes the next Write follow the last record that was replayed. If the cut
  // fails, writing resumes after the old records instead.
  if (::ftruncate(::fileno(out_), readAt_) == 0) {
    std::fseek(out_, readAt_, SEEK_SET);
    written_ = readAt_;
  } else {
    std::fseek(out_, 0, SEEK_END);
  }
}

const RecordingPlatform::Entry* RecordingPlatform::AnswerFor(const char* kind) {
  const Entry& e = Peek();
  if (e.kind == kind && e.a == line_()) return &e;
  Leave(std::string("it asks for a ") + kind + (e.kind.empty() ? std::string(" past the recording's end")
                                                               : "; the recording holds a " + e.kind),
        std::string(kind) + " を求めていますが、" +
            (e.kind.empty() ? std::string("記録はもう終わりです") : "記録にあるのは " + e.kind + " です"));
  return nullptr;
}

bool RecordingPlatform::DeliverRecorded() {
  // yield_ has already been counted by the caller. Going past endYield_ means the run now waits
  // more often than it did when recorded.
  if (yield_ > endYield_) {
    Leave("more yields than recorded", "記録より多く待ちます");
    return false;
  }
  for (;;) {
    const Entry& e = Peek();
    // Events are delivered only when their yield number is the current one. A later number waits
    // for its own yield, and an earlier one still unread means the run no longer takes the
    // recorded path.
    if (e.kind != "mouse" && e.kind != "close") return true;
    if (e.a != yield_) {
      if (e.a > yield_) return true;
      Leave("an event recorded earlier is left over", "前に記録した出来事が残っています");
      return false;
    }
    // The entry is copied because the next Peek reuses next_. It is consumed before delivery
    // because OnClose may end the program.
    Entry r = e;
    Consume();
    DeliverEvent(sink_, r.kind, r.rest);
  }
}

// offset is where reading resumes. The counters and caption put the run back at that point, and
// inner holds the inner platform's own part.
struct RecordingPlatform::SavedState : PlatformState {
  long offset, yield, query;
  std::string caption;
  std::shared_ptr<const PlatformState> inner;
};

std::shared_ptr<const PlatformState> RecordingPlatform::SaveState() const {
  // This returns null when the file cannot be read back, so the run cannot go back.
  if (!in_) return nullptr;
  auto s = std::make_shared<SavedState>();
  // While replaying, the place is the read position; otherwise it is the end of what has been
  // recorded.
  s->offset = replaying_ ? readAt_ : written_;
  s->yield = yield_;
  s->query = query_;
  s->caption = caption_;
  s->inner = inner_.SaveState();
  return s;
}

void RecordingPlatform::RestoreState(const PlatformState* state) {
  const auto* s = dynamic_cast<const SavedState*>(state);
  if (!s || !in_) return;
  std::fflush(out_);
  innerSaves_ = s->inner != nullptr;
  // The first going back remembers how far the live run had got. A nested going back during replay
  // keeps those targets, so catching up still means reaching that furthest point.
  if (!replaying_) {
    endYield_ = yield_;
    endQuery_ = query_;
  }
  yield_ = s->yield;
  query_ = s->query;
  peeked_ = false;
  // The offset is clamped because a Leave may since have cut the file shorter than the saved
  // offset.
  readAt_ = std::min(s->offset, written_);
  // Here the inner platform saved its own state, so it will give the same inputs again. The
  // records past this point are therefore rewritten live instead of being replayed.
  if (innerSaves_) {
    // Put back, the inner platform gives the same inputs again: they are
    // written again over what follows.
    inner_.RestoreState(s->inner.get());
    replaying_ = false;
    if (::ftruncate(::fileno(out_), readAt_) == 0) written_ = readAt_;
    std::fseek(out_, written_, SEEK_SET);
  } else {
    replaying_ = true;
    std::fseek(in_, readAt_, SEEK_SET);
    // Restoring to the very end of the recording finishes the replay at once.
    CheckCaughtUp();
  }
  // An empty saved caption leaves the current one alone. SetCaption also updates caption_.
  if (!s->caption.empty() && s->caption != caption_) SetCaption(s->caption);
}

// ---- the inputs

uint32_t RecordingPlatform::TickCount() {
  // Each input follows the same pattern: answer from the recording while replaying; otherwise,
  // including after a Leave, ask the inner platform and record "kind LINE value".
  if (replaying_) {
    if (const Entry* e = AnswerFor("tick")) {
      uint32_t t = uint32_t(std::strtoul(e->rest.c_str(), nullptr, 10));
      Consume();
      CheckCaughtUp();
      return t;
    }
  }
  uint32_t t = inner_.TickCount();
  Write("tick " + std::to_string(line_()) + " " + std::to_string(t));
  return t;
}

int64_t RecordingPlatform::WallClock() {
  if (replaying_) {
    if (const Entry* e = AnswerFor("clock")) {
      int64_t t = std::strtoll(e->rest.c_str(), nullptr, 10);
      Consume();
      CheckCaughtUp();
      return t;
    }
  }
  int64_t t = inner_.WallClock();
  Write("clock " + std::to_string(line_()) + " " + std::to_string(t));
  return t;
}

void RecordingPlatform::ProcessEvents() {
  // Every yield is counted, live or replayed, because mouse and close records are numbered by
  // yield.
  ++yield_;
  if (replaying_ && DeliverRecorded()) {
    // The window repaints and lets keys go, but nothing live reaches the
    // script; closing it ends the run as always.
    if (inner_.RepaintWhilePaused()) {
      Leave("the window was closed", "ウィンドウが閉じられました");
      OnClose();
    }
    // TimerTicks is never recorded, so the run's timers keep following the real clock while
    // replaying.
    if (sink_) sink_->OnClock(inner_.TimerTicks());
    CheckCaughtUp();
    return;
  }
  inner_.ProcessEvents();
}

void RecordingPlatform::WaitStep(uint32_t atMostMs) {
  // While replaying the recorded clock jumps ahead, so no real wait is needed.
  if (!replaying_) inner_.WaitStep(atMostMs);  // the recorded clock moves without waiting
}

bool RecordingPlatform::IsKeyPressed(int vk) {
  ++query_;
  if (replaying_) {
    const Entry& e = Peek();
    if (query_ > endQuery_) {
      Leave("more key queries than recorded", "記録より多くキーを問い合わせます");
    } else if (e.kind == "key" && e.a <= query_) {
      if (e.a == query_ && e.rest == std::to_string(vk) && e.b == line_()) {
        Consume();
        CheckCaughtUp();
        return true;
      }
      Leave("key query " + std::to_string(query_) + " asks for key " + std::to_string(vk) +
                "; the recording found key " + e.rest + " pressed at line " + std::to_string(e.b),
            std::to_string(query_) + " 回目の問い合わせはキー " + std::to_string(vk) + " ですが、記録では " +
                std::to_string(e.b) + " 行目でキー " + e.rest + " が押されていました");
    } else {
      // No key record carries this query number, so the key was recorded as not pressed.
      CheckCaughtUp();
      return false;
    }
  }
  bool down = inner_.IsKeyPressed(vk);
  if (down) Write("key " + std::to_string(query_) + " " + std::to_string(line_()) + " " + std::to_string(vk));
  return down;
}

int RecordingPlatform::MessageBox(const std::string& text, const std::string& title, Buttons buttons, Icon icon) {
  ++yield_;
  // Events recorded for this yield reach the sink before the box's answer is taken, which keeps
  // the same order as the live run.
  if (replaying_ && DeliverRecorded()) {
    if (const Entry* e = AnswerFor("box")) {
      int answer = e->rest == "yes" ? kAnswerYes : e->rest == "no" ? kAnswerNo : kAnswerOk;
      Consume();
      CheckCaughtUp();
      return answer;
    }
  }
  int answer = inner_.MessageBox(text, title, buttons, icon);
  Write("box " + std::to_string(line_()) + " " + AnswerName(answer));
  if (out_) std::fflush(out_);  // an error box is followed by the program's end
  return answer;
}

std::string RecordingPlatform::InputBox(const std::string& prompt, const std::string& title,
                                        const std::string& defaultText) {
  ++yield_;
  if (replaying_ && DeliverRecorded()) {
    if (const Entry* e = AnswerFor("input")) {
      std::string answer = Answer(e->rest);
      Consume();
      CheckCaughtUp();
      return answer;
    }
  }
  std::string answer = inner_.InputBox(prompt, title, defaultText);
  // The "=" keeps an empty answer, or one with leading blanks, intact on reading back.
  Write("input " + std::to_string(line_()) + " =" + answer);
  return answer;
}

std::string RecordingPlatform::OpenFileDialog(const std::string& filter, const std::string& folder,
                                              const std::string& title) {
  ++yield_;
  if (replaying_ && DeliverRecorded()) {
    if (const Entry* e = AnswerFor("open")) {
      std::string path = Answer(e->rest);
      Consume();
      CheckCaughtUp();
      return path;
    }
  }
  std::string path = inner_.OpenFileDialog(filter, folder, title);
  Write("open " + std::to_string(line_()) + " =" + path);
  return path;
}

std::string RecordingPlatform::SaveFileDialog(const std::string& filter, const std::string& folder,
                                              const std::string& title) {
  ++yield_;
  if (replaying_ && DeliverRecorded()) {
    if (const Entry* e = AnswerFor("save")) {
      std::string path = Answer(e->rest);
      Consume();
      CheckCaughtUp();
      return path;
    }
  }
  std::string path = inner_.SaveFileDialog(filter, folder, title);
  Write("save " + std::to_string(line_()) + " =" + path);
  return path;
}

void RecordingPlatform::Idle() {
  // The recording still holds inputs, so live input takes over and the window stays open.
  if (replaying_) Leave("the script ends before the recording does", "記録の終わりより前にスクリプトが終わります");
  inner_.Idle();
}

// ---- the window and the sounds

void RecordingPlatform::Present(const uint32_t* pixels, int w, int h) {
  // While Quiet() holds, only the latest frame is kept. ShowKept shows it when replay stops or
  // when the window repaints.
  if (!Quiet()) {
    inner_.Present(pixels, w, h);
    return;
  }
  // Negative sizes are clamped to zero pixels.
  kept_.assign(pixels, pixels + size_t(std::max(w, 0)) * size_t(std::max(h, 0)));
  keptWidth_ = w;
  keptHeight_ = h;
}

void RecordingPlatform::ShowKept() {
  if (kept_.empty()) return;
  inner_.Present(kept_.data(), keptWidth_, keptHeight_);
  kept_.clear();
}

bool RecordingPlatform::RepaintWhilePaused() {
  // The withheld frame is shown first so that a repaint while paused shows the current picture.
  ShowKept();
  return inner_.RepaintWhilePaused();
}

void RecordingPlatform::SetCaption(const std::string& caption) {
  caption_ = caption;
  inner_.SetCaption(caption);
}

void RecordingPlatform::MusicStop() {
  // Sound calls are dropped, not queued, while Quiet() holds.
  if (!Quiet()) inner_.MusicStop();
}

void RecordingPlatform::MusicClose() {
  if (!Quiet()) inner_.MusicClose();
}

void RecordingPlatform::MusicOpen(const std::string& name, OpenedFile file) {
  if (!Quiet()) inner_.MusicOpen(name, std::move(file));
}

void RecordingPlatform::MusicPlayFromStart() {
  if (!Quiet()) inner_.MusicPlayFromStart();
}

void RecordingPlatform::PlayWave(const std::string& name, OpenedFile file) {
  if (!Quiet()) inner_.PlayWave(name, std::move(file));
}

// ---- what the inner platform reports

void RecordingPlatform::OnMouseMove(double x, double y) {
  char line[96];
  // %.17g writes each double so it reads back exactly. The yield number ties the move to the
  // ProcessEvents call that received it.
  std::snprintf(line, sizeof line, "mouse %ld %.17g %.17g", yield_, x, y);
  Write(line);
  if (sink_) sink_->OnMouseMove(x, y);
}

void RecordingPlatform::OnClose() {
  Write("close " + std::to_string(yield_));
  // The record is flushed first because the sink's OnClose does not return.
  if (out_) std::fflush(out_);
  if (sink_) sink_->OnClose();
}

// ------------------------------------------------------------ replaying

ReplayPlatform::ReplayPlatform(std::unique_ptr<Platform> inner, const std::string& path, LineSource line)
    : inner_(std::move(inner)), line_(std::move(line)) {
  // The whole file is read at once into three queues: events by yield, pressed keys by query
  // number, and answers in recorded order.
  std::ifstream in(path);
  if (!in) {
    error_ = MessagesInJapanese() ? path + " を読めません" : "cannot read " + path;
    return;
  }
  std::string text;
  if (!std::getline(in, text) || text != "qlumen-replay 1") {
    error_ = MessagesInJapanese() ? path + " は qlumen --record の記録ではありません"
                                  : path + " is not a recording of qlumen --record";
    return;
  }
  int number = 1;
  while (std::getline(in, text)) {
    ++number;
    std::istringstream s(text);
    Record r;
    s >> r.kind;
    bool ok = true;
    if (r.kind == "seed") {
      ok = bool(s >> seed_);
      hasSeed_ = ok;
    } else if (r.kind == "mouse") {
      ok = bool(s >> r.a);
      std::getline(s, r.rest);
      events_.push_back(r);
    } else if (r.kind == "close") {
      ok = bool(s >> r.a);
      events_.push_back(r);
    } else if (r.kind == "key") {
      ok = bool(s >> r.a >> r.b >> r.rest);
      keys_.push_back(r);
    } else if (r.kind == "tick" || r.kind == "clock" || r.kind == "box" || r.kind == "input" ||
               r.kind == "open" || r.kind == "save") {
      ok = bool(s >> r.a);
      s.get();  // the blank before the value
      std::getline(s, r.rest);
      answers_.push_back(r);
    } else {
      // Blank lines are allowed; any other unknown kind stops reading with an error.
      ok = r.kind.empty();
    }
    if (!ok) {
      error_ = path + ":" + std::to_string(number) + (MessagesInJapanese() ? ": 記録として読めません" : ": not a record");
      return;
    }
  }
}

ReplayPlatform::~ReplayPlatform() = default;

void ReplayPlatform::SetEventSink(EventSink* sink) {
  sink_ = sink;
  // The inner platform reports straight to the run's sink.
  inner_->SetEventSink(sink);
}

void ReplayPlatform::Diverge(const std::string& why, const std::string& whyJa) {
  if (MessagesInJapanese())
    std::fprintf(stderr, "qlumen: 再生が %d 行目で記録と違う道筋になりました: %s\n", line_(), Printable(whyJa).c_str());
  else
    std::fprintf(stderr, "qlumen: the replay diverges at line %d: %s\n", line_(), Printable(why).c_str());
  // A divergence ends the run with its own exit status instead of going on with live input.
  throw ProgramEnd{ExitStatus::Diverged};
}

ReplayPlatform::Record ReplayPlatform::Take(const char* kind) {
  if (answers_.empty())
    Diverge(std::string("the script asks for a ") + kind + " after the recording's end",
            std::string("記録の終わりの後で、スクリプトが ") + kind + " を求めています");
  Record r = answers_.front();
  if (r.kind != kind || r.a != line_())
    Diverge(std::string("the script asks for a ") + kind + "; the recording holds a " + r.kind + " of line " +
                std::to_string(r.a),
            std::string("スクリプトは ") + kind + " を求めていますが、記録にあるのは " + std::to_string(r.a) +
                " 行目の " + r.kind + " です");
  answers_.pop_front();
  return r;
}

uint32_t ReplayPlatform::TickCount() { return uint32_t(std::stoul(Take("tick").rest)); }

int64_t ReplayPlatform::WallClock() { return std::stoll(Take("clock").rest); }

void ReplayPlatform::Deliver() {
  // This delivers every event recorded for this yield or an earlier one.
  while (!events_.empty() && events_.front().a <= yield_) {
    Record r = events_.front();
    events_.pop_front();
    DeliverEvent(sink_, r.kind, r.rest);
  }
}

void ReplayPlatform::ProcessEvents() {
  // The inner platform's events are not processed, so no live input reaches the run.
  ++yield_;
  Deliver();
}

// The queues are copied whole, so restoring gives back exactly the inputs that were still unread
// at saving.
struct ReplayPlatform::SavedState : PlatformState {
  std::deque<Record> events, keys, answers;
  long yield, query;
  std::shared_ptr<const PlatformState> inner;
};

std::shared_ptr<const PlatformState> ReplayPlatform::SaveState() const {
  auto s = std::make_shared<SavedState>();
  s->events = events_;
  s->keys = keys_;
  s->answers = answers_;
  s->yield = yield_;
  s->query = query_;
  s->inner = inner_->SaveState();
  return s;
}

void ReplayPlatform::RestoreState(const PlatformState* state) {
  const auto* s = dynamic_cast<const SavedState*>(state);
  if (!s) return;
  events_ = s->events;
  keys_ = s->keys;
  answers_ = s->answers;
  yield_ = s->yield;
  query_ = s->query;
  inner_->RestoreState(s->inner.get());
}

bool ReplayPlatform::IsKeyPressed(int vk) {
  ++query_;
  // As when recording, a query number with no key record means the key was not down.
  if (keys_.empty() || keys_.front().a != query_) return false;
  Record r = keys_.front();
  keys_.pop_front();
  if (r.rest != std::to_string(vk) || r.b != line_())
    Diverge("key query " + std::to_string(query_) + " asks for key " + std::to_string(vk) +
                "; the recording found key " + r.rest + " pressed at line " + std::to_string(r.b),
            std::to_string(query_) + " 回目のキーの問い合わせはキー " + std::to_string(vk) + " ですが、記録では " +
                std::to_string(r.b) + " 行目でキー " + r.rest + " が押されていました");
  return true;
}

int ReplayPlatform::MessageBox(const std::string& text, const std::string& title, Buttons buttons, Icon icon) {
  ++yield_;
  Deliver();
  Record r = Take("box");
  // No box is shown; its title, text and recorded answer go to standard error instead.
  std::fprintf(stderr, "%s\n%s\n-> %s\n", Printable(title).c_str(), PrintableLines(text).c_str(),
               Printable(r.rest).c_str());
  return r.rest == "yes" ? kAnswerYes : r.rest == "no" ? kAnswerNo : kAnswerOk;
}

// No dialog is shown, so its texts are unused.
std::string ReplayPlatform::InputBox(const std::string&, const std::string&, const std::string&) {
  ++yield_;
  Deliver();
  return Answer(Take("input").rest);
}

std::string ReplayPlatform::OpenFileDialog(const std::string&, const std::string&, const std::string&) {
  ++yield_;
  Deliver();
  return Answer(Take("open").rest);
}

std::string ReplayPlatform::SaveFileDialog(const std::string&, const std::string&, const std::string&) {
  ++yield_;
  Deliver();
  return Answer(Take("save").rest);
}

}  // namespace qlumen
