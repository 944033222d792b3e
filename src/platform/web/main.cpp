// The browser program: runs the script the page names (the first argument,
// a path in the game folder the page filled) and reports how the run ended.
#include <emscripten.h>

#include <memory>
#include <string>

#include "commands/machine.hpp"
#include "core/paths.hpp"
#include "platform/web/picture_codecs_web.hpp"
#include "platform/web/web_platform.hpp"

using namespace qlumen;

EM_JS(void, JsEnded, (int status), { QLumen.ended(status); });

int main(int argc, char** argv) {
  RunOptions run;
  std::string script = argc > 1 ? argv[1] : "";
  for (int i = 2; i + 1 < argc; i += 2) {
    if (std::string(argv[i]) == "--seed") {
      run.seedGiven = true;
      run.seed = uint32_t(std::strtoul(argv[i + 1], nullptr, 10));
    }
  }
  RegisterBrowserPictureDecoders();
  WebPlatform platform;
  int status;
  {
    auto machine = std::make_unique<Machine>(platform, run);
    machine->in.programFolder = ScriptName("/qlumen/", machine->in.names);
    status = machine->Run(ScriptName(script, machine->in.names));
    platform.ShowFrame();  // the last picture, while page 0 is still there
  }
  JsEnded(status);
  return status;
}
