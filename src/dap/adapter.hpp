// qlumen --dap: a debugger for editors. It speaks the Debug Adapter
// Protocol on standard input and output, runs the game it is asked to
// launch through the same command line as qlumen, and holds the game
// between statements to show where it is and what it holds.
#pragma once
#include <functional>

namespace qlumen {
class Machine;
class Platform;
}  // namespace qlumen

namespace qlumen::dap {

// Called once a run's machine exists, before its start-up routine, with
// the platform the machine uses.
using Attach = std::function<void(Machine&, Platform&)>;
// Runs a command line as qlumen does, with `attach` (when given).
using RunLine = std::function<int(int argc, char** argv, const Attach& attach)>;

// The whole program under --dap: serves the editor on standard input and
// output, running the game it launches through `run`; returns the run's
// exit status.
int RunDebugAdapter(RunLine run);

}  // namespace qlumen::dap
