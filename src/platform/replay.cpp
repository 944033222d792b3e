// Recording the inputs of a run, and giving them back in a replay.
#include "platform/replay.hpp"

#include <fstream>
#include <sstream>

#include "core/failure.hpp"
#include "core/locale.hpp"
#include "core/text.hpp"

namespace qlumen {

namespace {

// A recorded text answer: what follows its "=".
std::string Answer(const std::string& rest) { return rest.empty() ? rest : rest.substr(1); }

const char* AnswerName(int answer) {
  return answer == kAnswerYes ? "yes" : answer == kAnswerNo ? "no" : "ok";
}

}  // namespace

// ------------------------------------------------------------ recording

RecordingPlatform::RecordingPlatform(Platform& inner, const std::string& path, uint32_t seed, LineSource line)
    : inner_(inner), out_(std::fopen(path.c_str(), "w")), line_(std::move(line)) {
  if (!out_) return;
  Write("qlumen-replay 1");
  Write("seed " + std::to_string(seed));
}

RecordingPlatform::~RecordingPlatform() {
  if (out_) std::fclose(out_);
}

void RecordingPlatform::Write(const std::string& line) {
  if (!out_) return;
  std::fputs(line.c_str(), out_);
  std::fputc('\n', out_);
}

void RecordingPlatform::SetEventSink(EventSink* sink) {
  sink_ = sink;
  inner_.SetEventSink(this);
}

uint32_t RecordingPlatform::TickCount() {
  uint32_t t = inner_.TickCount();
  Write("tick " + std::to_string(line_()) + " " + std::to_string(t));
  return t;
}

int64_t RecordingPlatform::WallClock() {
  int64_t t = inner_.WallClock();
  Write("clock " + std::to_string(line_()) + " " + std::to_string(t));
  return t;
}

void RecordingPlatform::ProcessEvents() {
  ++yield_;
  inner_.ProcessEvents();
}

bool RecordingPlatform::IsKeyPressed(int vk) {
  ++query_;
  bool down = inner_.IsKeyPressed(vk);
  if (down) Write("key " + std::to_string(query_) + " " + std::to_string(line_()) + " " + std::to_string(vk));
  return down;
}

int RecordingPlatform::MessageBox(const std::string& text, const std::string& title, Buttons buttons, Icon icon) {
  ++yield_;
  int answer = inner_.MessageBox(text, title, buttons, icon);
  Write("box " + std::to_string(line_()) + " " + AnswerName(answer));
  if (out_) std::fflush(out_);  // an error box is followed by the program's end
  return answer;
}

std::string RecordingPlatform::InputBox(const std::string& prompt, const std::string& title,
                                        const std::string& defaultText) {
  ++yield_;
  std::string answer = inner_.InputBox(prompt, title, defaultText);
  Write("input " + std::to_string(line_()) + " =" + answer);
  return answer;
}

std::string RecordingPlatform::OpenFileDialog(const std::string& filter, const std::string& folder,
                                              const std::string& title) {
  ++yield_;
  std::string path = inner_.OpenFileDialog(filter, folder, title);
  Write("open " + std::to_string(line_()) + " =" + path);
  return path;
}

std::string RecordingPlatform::SaveFileDialog(const std::string& filter, const std::string& folder,
                                              const std::string& title) {
  ++yield_;
  std::string path = inner_.SaveFileDialog(filter, folder, title);
  Write("save " + std::to_string(line_()) + " =" + path);
  return path;
}

void RecordingPlatform::OnMouseMove(double x, double y) {
  char line[96];
  std::snprintf(line, sizeof line, "mouse %ld %.17g %.17g", yield_, x, y);
  Write(line);
  if (sink_) sink_->OnMouseMove(x, y);
}

void RecordingPlatform::OnClose() {
  Write("close " + std::to_string(yield_));
  if (out_) std::fflush(out_);
  if (sink_) sink_->OnClose();
}

// ------------------------------------------------------------ replaying

ReplayPlatform::ReplayPlatform(std::unique_ptr<Platform> inner, const std::string& path, LineSource line)
    : inner_(std::move(inner)), line_(std::move(line)) {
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
  inner_->SetEventSink(sink);
}

void ReplayPlatform::Diverge(const std::string& why, const std::string& whyJa) {
  if (MessagesInJapanese())
    std::fprintf(stderr, "qlumen: 再生が %d 行目で記録と違う道筋になりました: %s\n", line_(), Printable(whyJa).c_str());
  else
    std::fprintf(stderr, "qlumen: the replay diverges at line %d: %s\n", line_(), Printable(why).c_str());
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
  while (!events_.empty() && events_.front().a <= yield_) {
    Record r = events_.front();
    events_.pop_front();
    if (r.kind == "close") {
      if (sink_) sink_->OnClose();
      continue;
    }
    double x = 0, y = 0;
    std::istringstream(r.rest) >> x >> y;
    if (sink_) sink_->OnMouseMove(x, y);
  }
}

void ReplayPlatform::ProcessEvents() {
  ++yield_;
  Deliver();
}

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
  std::fprintf(stderr, "%s\n%s\n-> %s\n", Printable(title).c_str(), PrintableLines(text).c_str(),
               Printable(r.rest).c_str());
  return r.rest == "yes" ? kAnswerYes : r.rest == "no" ? kAnswerNo : kAnswerOk;
}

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
