// qlumen --dap: a debugger for editors. It speaks the Debug Adapter
// Protocol on standard input and output, runs the game it is asked to
// launch through the same command line as qlumen, and holds the game
// between statements to show where it is and what it holds.
#pragma once
#include <functional>
#include <cstdint>
#include <memory>

#include "core/exit_status.h"
#include "core/text.hpp"

namespace qlumen {
class Machine;
class Platform;
struct RunSnapshot;
}  // namespace qlumen

namespace qlumen::dap {

// Called once a run's machine exists, before its start-up routine, with
// the platform the machine uses.
using Attach = std::function<void(Machine&, Platform&)>;
// Runs a command line as qlumen does, with `attach` (when given).
using RunLine = std::function<int(int argc, char** argv, const Attach& attach)>;

// The default bound of the run's states kept for going back.
constexpr int64_t kHistoryBytes = int64_t(256) << 20;

// The whole program under --dap: serves the editor on standard input and
// output, running the game it launches through `run`, keeping at most
// `historyBytes` of the run's states for going back; returns the run's
// exit status.
int RunDebugAdapter(RunLine run, int64_t historyBytes);

// Thrown by the debugger from between two statements (or from an error it
// holds the run at) to take the run back to an earlier moment.
struct TravelBack {
  std::shared_ptr<const RunSnapshot> snapshot;
};
// Runs the script as Machine::Run does, under a debugger that may take the
// run back: each time, the moment is put back and the run goes on from it.
ExitStatus RunMachine(Machine& m, const Text& scriptPath);

}  // namespace qlumen::dap
