// The run's watch: trace lines, limits and stop signals.
#include "app/run_watch.hpp"

#include <csignal>

#include "core/failure.hpp"
#include "core/locale.hpp"
#include "core/value.hpp"

namespace qlumen {

namespace {

volatile std::sig_atomic_t gStopSignal = 0;

void OnStopSignal(int sig) {
  gStopSignal = sig;
  // A second one ends the program at once, keeping what the data file holds.
  InstallEndSignals();
}

// Statements between looks at the clock and the stop signal.
constexpr int64_t kLookEvery = 1024;

// Game text in the trace is escaped (core/text.hpp), like everything the
// program writes to a terminal or a log.
std::string ValueText(const Value& v, const NameCodes& names) {
  return v.isText ? "\"" + Printable(ToUtf8(v.text, &names)) + "\"" : NumberAscii(v.number);
}

bool Same(const Value& a, const Value& b) {
  return a.isText == b.isText && (a.isText ? a.text == b.text : (a.number == b.number || (a.number != a.number && b.number != b.number)));
}

}  // namespace

void CatchStopSignals() {
  std::signal(SIGINT, OnStopSignal);
  std::signal(SIGTERM, OnStopSignal);
}

RunWatch::RunWatch(Machine& m, const WatchOptions& options) : m_(m), options_(options) {
  if (options_.trace) {
    trace_ = options_.tracePath.empty() ? stderr : std::fopen(options_.tracePath.c_str(), "w");
    if (!trace_) {
      std::fprintf(stderr, MessagesInJapanese() ? "qlumen: %s に書けません\n" : "qlumen: cannot write %s\n",
                   Printable(options_.tracePath).c_str());
      options_.trace = false;
    }
  }
  deadline_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(options_.timeoutMs);
  m_.in.watch = this;
  m_.in.watchCountdown = 1;
}

RunWatch::~RunWatch() {
  m_.in.watch = nullptr;
  m_.in.watchCountdown = INT64_MAX;
  if (trace_ && trace_ != stderr) std::fclose(trace_);
}

std::string RunWatch::Where() {
  return Printable(ToUtf8(m_.in.scriptPath, &m_.in.names)) + ":" + std::to_string(m_.in.ErrorLine());
}

void RunWatch::Stop(int status, const std::string& why, const std::string& whyJa) {
  const bool ja = MessagesInJapanese();
  const std::string& said = ja ? whyJa : why;
  if (m_.in.scriptPath.empty())
    std::fprintf(stderr, ja ? "qlumen: %s（スクリプトの実行前）\n" : "qlumen: %s before a script ran\n", said.c_str());
  else if (m_.in.ended)
    std::fprintf(stderr, ja ? "qlumen: %s（%s の終了後）\n" : "qlumen: %s after the end of %s\n", said.c_str(),
                 Printable(ToUtf8(m_.in.scriptPath, &m_.in.names)).c_str());
  else
    std::fprintf(stderr, ja ? "qlumen: %s: %s: %s\n" : "qlumen: %s at %s: %s\n", said.c_str(), Where().c_str(),
                 Printable(ToUtf8(m_.in.CurrentStatement(), &m_.in.names)).c_str());
  Finish();
  throw ProgramEnd{status};
}

void RunWatch::OnWait() {
  if (gStopSignal) Stop(kExitSignalBase + gStopSignal, gStopSignal == SIGINT ? "interrupted" : "terminated",
                        gStopSignal == SIGINT ? "中断しました" : "終了させられました");
  if (options_.timeoutMs > 0 && std::chrono::steady_clock::now() >= deadline_)
    Stop(kExitLimit, "stopped after --timeout " + std::to_string(options_.timeoutMs) + " ms",
         "--timeout " + std::to_string(options_.timeoutMs) + " ミリ秒で止めました");
}

int64_t RunWatch::OnStatement(const Statement& st) {
  if (options_.maxStatements > 0 && started_ >= options_.maxStatements)
    Stop(kExitLimit, "stopped after --max-statements " + std::to_string(options_.maxStatements),
         "--max-statements " + std::to_string(options_.maxStatements) + " で止めました");
  OnWait();
  int64_t next = kLookEvery;
  if (options_.maxStatements > 0) next = std::min(next, options_.maxStatements - started_);
  if (trace_) {
    TraceStores();
    TextView text = TextView(st.text);
    size_t k = text.find_first_not_of(u' ');
    std::fprintf(trace_, "%s: %s\n", Where().c_str(),
                 Printable(ToUtf8(k == TextView::npos ? TextView() : text.substr(k))).c_str());
    next = 1;
  }
  // The statement about to run is counted now; the next call comes before
  // the statement `next` further on.
  started_ += next;
  return next;
}

// Lines "  $name=value" for every slot that changed since the last look.
void RunWatch::TraceStores() {
  VariableStore& vars = m_.in.vars;
  const int32_t count = vars.SlotCount();
  // What the run holds before its first statement is not a store of one.
  const bool first = before_.empty();
  if (before_.size() < size_t(count) + 1) before_.resize(size_t(count) + 1, Value::Num(0));
  for (int32_t i = 1; i <= count; ++i) {
    const Value& now = vars.Slot(i);
    if (Same(before_[i], now)) continue;
    if (first) {
      before_[i] = now;
      continue;
    }
    before_[i] = now;
    std::string name;
    for (const NameEntry& e : vars.Names()) {
      bool array = e.name.find(u'[') != Text::npos;
      if (!array && e.slot == i) name = Printable(ToUtf8(e.name));
      if (array && i >= e.slot && i < e.slot + e.count) {
        size_t dollar = e.name.find(u'$');
        name = Printable(ToUtf8(e.name.substr(dollar, e.name.size() - dollar - 1))) + "[" + std::to_string(i - e.slot) + "]";
      }
      if (!name.empty()) break;
    }
    if (!name.empty()) std::fprintf(trace_, "  %s=%s\n", name.c_str(), ValueText(now, m_.in.names).c_str());
  }
}

void RunWatch::Finish() {
  if (!trace_) return;
  TraceStores();
  std::fflush(trace_);
}

}  // namespace qlumen
