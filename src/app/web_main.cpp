// The browser program: runs the script the page names (a path in the game
// folder the page filled), with the options the page passes (the options
// table's rows for the browser), and reports how the run ended.
#include <emscripten.h>

#include <memory>
#include <string>

#include "app/options.hpp"
#include "commands/machine.hpp"
#include "core/paths.hpp"
#include "platform/web/picture_codecs_web.hpp"
#include "platform/web/web_platform.hpp"

using namespace qlumen;

EM_JS(void, JsEnded, (int status), { QLumen.ended(status); });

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
  ExitStatus status;
  {
    auto machine = std::make_unique<Machine>(platform, run);
    machine->in.programFolder = ScriptName("/qlumen/", machine->in.names);
    status = machine->Run(ScriptName(line->operands[0], machine->in.names));
    platform.ShowFrame();  // the last picture, while page 0 is still there
  }
  JsEnded(int(status));
  return int(status);
}
