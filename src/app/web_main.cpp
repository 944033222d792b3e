// The browser program: runs the script the page names (a path in the game
// folder the page filled), with the options the page passes (the options
// table's rows for the browser), and reports how the run ended. A test's run
// (the page passes these only when a test asks) adds --virtual-clock,
// --events FILE (input at moments of that clock, as the headless player's
// --events; it implies the virtual clock) and --dump-vars FILE.
#include <emscripten.h>

#include <cstdio>
#include <memory>
#include <string>

#include "app/options.hpp"
#include "commands/machine.hpp"
#include "core/paths.hpp"
#include "platform/web/picture_codecs_web.hpp"
#include "platform/web/web_platform.hpp"

using namespace qlumen;

EM_JS(void, JsEnded, (int status), { QLumen.ended(status); });

namespace {

// The variables at the end of the run, to `path` (- for standard output).
void DumpVariables(const Machine& m, const std::string& path) {
  const std::string dump = VariableDump(m);
  if (path == "-") {
    std::fputs(dump.c_str(), stdout);
    std::fflush(stdout);
  } else if (std::FILE* f = std::fopen(path.c_str(), "w")) {
    std::fputs(dump.c_str(), f);
    std::fclose(f);
  } else {
    std::fprintf(stderr, "qlumen: %s に書けません / cannot write %s\n", path.c_str(), path.c_str());
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::optional<CommandLine> line = ParseCommandLine(Program::Web, argc, argv);
  if (!line) {
    JsEnded(int(ExitStatus::Usage));
    return int(ExitStatus::Usage);
  }
  RunOptions run;
  run.seedGiven = line->seed.has_value();
  run.seed = uint32_t(line->seed.value_or(0));
  RegisterBrowserPictureDecoders();
  WebPlatform platform;
  if (line->virtualClock || !line->events.empty()) {
    try {
      platform.UseVirtualClock(line->events);
    } catch (const HeadlessInputError& e) {
      std::fprintf(stderr, "%s\n", e.message.c_str());
      JsEnded(int(e.status));
      return int(e.status);
    }
  }
  ExitStatus status;
  {
    auto machine = std::make_unique<Machine>(platform, run);
    machine->in.programFolder = ScriptName("/qlumen/", machine->in.names);
    status = machine->Run(ScriptName(line->operands[0], machine->in.names));
    platform.ShowFrame();  // the last picture, while page 0 is still there
    if (!line->dumpVars.empty()) DumpVariables(*machine, line->dumpVars);
  }
  JsEnded(int(status));
  return int(status);
}
