// What the command line asks of a run while it goes: a trace of the
// statements and the values they store, a wall-clock limit, a statement
// limit, and ending cleanly on SIGINT or SIGTERM.
#pragma once
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "commands/machine.hpp"

namespace qlumen {

struct WatchOptions {
  bool trace = false;
  std::string tracePath;      // "" standard error
  int64_t maxStatements = 0;  // 0: no limit
  int64_t timeoutMs = 0;      // 0: no limit
};

class RunWatch : public StatementWatch {
 public:
  RunWatch(Machine& m, const WatchOptions& options);
  ~RunWatch() override;
  int64_t OnStatement(const Statement& st) override;
  void OnWait() override;
  void OnStore(TextView name, int32_t element, const Value& value) override;
  // Writes out what the trace holds.
  void Finish();

 private:
  [[noreturn]] void Stop(ExitStatus status, const std::string& why, const std::string& whyJa);
  void TraceStatement(const Statement& st);
  int ArgumentCount(const StatementCache& c);
  std::string Where();
  Machine& m_;
  WatchOptions options_;
  std::FILE* trace_ = nullptr;
  int64_t started_ = 0;
  std::chrono::steady_clock::time_point deadline_;
  bool traced_ = false;            // a statement's line has been written
  std::vector<int> argumentCounts_;  // by command index; -1 not looked up yet
};

// SIGINT and SIGTERM end the run at its next statement or wait, with the
// data file closed and the variables dumped (a second one ends the program
// at once, as InstallEndSignals does).
void CatchStopSignals();

}  // namespace qlumen
