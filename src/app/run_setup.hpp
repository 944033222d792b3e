// The steps of a qlumen run around the interpreter, each on its own: the
// command line's paths made absolute, the script looked at before the run,
// the platform opened and wrapped for --record and --replay, and what is
// written after the run.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "app/options.hpp"
#include "app/run_watch.hpp"
#include "commands/machine.hpp"
#include "platform/headless/headless.hpp"
#include "platform/replay.hpp"

namespace qlumen {

// What the command line asks of a run, in the pieces the run's parts take.
struct RunRequest {
  RunOptions run;
  HeadlessOptions headless;
  WatchOptions watch;
  bool noHotkeys = false;
  std::string soundfont, record, replay;
  std::string script;      // as named on the command line ("" none)
  std::string scriptReal;  // its absolute path, links resolved
};

// The run's request. The run's current folder becomes the game's, so every
// path given is taken from the caller's folder first; the script's links are
// resolved, so its real folder is the game's.
RunRequest RequestOf(const CommandLine& line);

// The program's folder, where autorun.qsx is looked for: the launcher's,
// when it started this program. Read before any library starts a thread.
std::string ProgramFolder();

// The script named on the command line: false when it does not exist (said
// on standard error). A plain script saved in another form than Shift-JIS
// with CR LF gets its warnings once; it runs all the same.
bool ScriptReady(const std::string& name, const std::string& scriptReal);

// The platform of the run: headless, or a window (with the folder where the
// start-up dialog begins, when no script is named). Nothing when it cannot
// be opened; `status` then says how the program ends.
std::unique_ptr<Platform> OpenPlatform(RunRequest& request, const std::string& programFolder, bool scriptMissing,
                                       ExitStatus& status);

// The platform wrapped by one that records its inputs (--record) or gives
// them back (--replay). `inner` keeps a recorded platform alive. Nothing
// when the recording cannot be read or written; `status` then says how the
// program ends.
std::unique_ptr<Platform> WrapForReplay(std::unique_ptr<Platform> platform, std::unique_ptr<Platform>& inner,
                                        RunRequest& request, LineSource line, ExitStatus& status);

// Every variable, one "name=value" line each, to `path` ("-": standard output).
bool DumpVariables(Machine& m, const std::string& path);

// --check: the findings of every script named; Error when one is an error.
ExitStatus CheckScripts(const std::vector<std::string>& names);

}  // namespace qlumen
