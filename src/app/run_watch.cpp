// The run's watch: trace lines, limits and stop signals.
#include "app/run_watch.hpp"

#include <csignal>

#include "analysis/command_data.hpp"
#include "core/failure.hpp"
#include "core/locale.hpp"
#include "core/value.hpp"

namespace qlumen {

namespace {

// The statuses name the two signals caught: 128 plus the signal's number.
static_assert(int(ExitStatus::Interrupted) == 128 + SIGINT && int(ExitStatus::Terminated) == 128 + SIGTERM);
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
  if (trace_) m_.in.WatchStores(this);
}

RunWatch::~RunWatch() {
  m_.in.watch = nullptr;
  m_.in.watchCountdown = INT64_MAX;
  if (trace_) m_.in.WatchStores(nullptr);
  if (trace_ && trace_ != stderr) std::fclose(trace_);
}

std::string RunWatch::Where() {
  return Printable(ToUtf8(m_.in.scriptPath, &m_.in.names)) + ":" + std::to_string(m_.in.ErrorLine());
}

void RunWatch::Stop(ExitStatus status, const std::string& why, const std::string& whyJa) {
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
  if (gStopSignal) Stop(gStopSignal == SIGINT ? ExitStatus::Interrupted : ExitStatus::Terminated,
                        gStopSignal == SIGINT ? "interrupted" : "terminated",
                        gStopSignal == SIGINT ? "中断しました" : "終了させられました");
  if (options_.timeoutMs > 0 && std::chrono::steady_clock::now() >= deadline_)
    Stop(ExitStatus::Stopped, "stopped after --timeout " + std::to_string(options_.timeoutMs) + " ms",
         "--timeout " + std::to_string(options_.timeoutMs) + " ミリ秒で止めました");
}

int64_t RunWatch::OnStatement(const Statement& st) {
  if (options_.maxStatements > 0 && started_ >= options_.maxStatements)
    Stop(ExitStatus::Stopped, "stopped after --max-statements " + std::to_string(options_.maxStatements),
         "--max-statements " + std::to_string(options_.maxStatements) + " で止めました");
  OnWait();
  int64_t next = kLookEvery;
  if (options_.maxStatements > 0) next = std::min(next, options_.maxStatements - started_);
  if (trace_) {
    TraceStatement(st);
    next = 1;
  }
  // The statement about to run is counted now; the next call comes before
  // the statement `next` further on.
  started_ += next;
  return next;
}

// The arguments a command takes: the text after its word, then as many
// statements as it has further arguments. 0 for an unknown word.
int RunWatch::ArgumentCount(const StatementCache& c) {
  if (c.command < 0) return 0;
  if (size_t(c.command) >= argumentCounts_.size()) argumentCounts_.resize(size_t(c.command) + 1, -1);
  int& count = argumentCounts_[size_t(c.command)];
  if (count < 0) {
    std::string word = ToUtf8(c.word);
    const analysis::CommandData* d = analysis::FindCommandData(word.data(), word.size());
    count = d ? d->argCount : 0;
  }
  return count;
}

// "file:line: statement"; a command is shown with every argument it will
// take, the statements after it joined by ", " (they are taken in order,
// before the command does anything else, whichever line they stand on).
void RunWatch::TraceStatement(const Statement& st) {
  auto trimmed = [](const Text& t) {
    TextView text(t);
    size_t k = text.find_first_not_of(u' ');
    return k == TextView::npos ? TextView() : text.substr(k);
  };
  std::string line = Printable(ToUtf8(trimmed(st.text), &m_.in.names));
  const StatementCache* c = st.cache.get();
  if (c && c->kind == StatementCache::Command) {
    const std::vector<Statement>& all = m_.in.statements;
    // The command is the entry the counter points at; its arguments follow it.
    size_t at = size_t(m_.in.statementCounter);
    for (int k = 1; k < ArgumentCount(*c); ++k, ++at) {
      if (at >= all.size() || Interpreter::IsEndMark(all[at].text)) break;
      line += ", " + Printable(ToUtf8(trimmed(all[at].text), &m_.in.names));
    }
  }
  std::fprintf(trace_, "%s: %s\n", Where().c_str(), line.c_str());
  traced_ = true;
}

// "  $name=value", or "  $name[element]=value", as the store happens.
void RunWatch::OnStore(TextView name, int32_t element, const Value& value) {
  // What the run stores before its first statement (the script's folder) is no statement's.
  if (!trace_ || !traced_) return;
  std::string shown = Printable(ToUtf8(name, &m_.in.names));
  if (element >= 0) shown += "[" + std::to_string(element) + "]";
  std::fprintf(trace_, "  %s=%s\n", shown.c_str(), ValueText(value, m_.in.names).c_str());
}

void RunWatch::Finish() {
  if (trace_) std::fflush(trace_);
}

}  // namespace qlumen
