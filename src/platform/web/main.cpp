// The browser program: runs the script the page names (the first argument,
// a path in the game folder the page filled) and reports how the run ended.
// Further arguments: --seed N; and for the tests' runs only (the page passes
// them when a test asks), --virtual-clock, --events FILE (input at moments
// of that clock, as the headless player's --events) and --dump-vars FILE.
#include <emscripten.h>

#include <cstdio>
#include <memory>
#include <string>

#include "commands/machine.hpp"
#include "commands/variable_dump.hpp"
#include "core/paths.hpp"
#include "platform/web/web_platform.hpp"

using namespace qlumen;

EM_JS(void, JsEnded, (int status), { QLumen.ended(status); });

int main(int argc, char** argv) {
  RunOptions run;
  std::string script = argc > 1 ? argv[1] : "";
  bool virtualClock = false;
  std::string events, dumpVars;
  for (int i = 2; i < argc; ++i) {
    const std::string a = argv[i];
    const char* value = i + 1 < argc ? argv[i + 1] : "";
    if (a == "--virtual-clock") {
      virtualClock = true;
      continue;
    }
    if (a == "--seed") {
      run.seedGiven = true;
      run.seed = uint32_t(std::strtoul(value, nullptr, 10));
    } else if (a == "--events") {
      events = value;
    } else if (a == "--dump-vars") {
      dumpVars = value;
    }
    ++i;
  }
  WebPlatform platform;
  if (virtualClock || !events.empty()) {
    try {
      platform.UseVirtualClock(events);
    } catch (const HeadlessInputError& e) {
      std::fprintf(stderr, "%s\n", e.message.c_str());
      JsEnded(e.status);
      return e.status;
    }
  }
  int status;
  {
    auto machine = std::make_unique<Machine>(platform, run);
    machine->in.programFolder = ScriptName("/qlumen/", machine->in.names);
    status = machine->Run(ScriptName(script, machine->in.names));
    platform.ShowFrame();  // the last picture, while page 0 is still there
    if (!dumpVars.empty()) {
      if (std::FILE* f = std::fopen(dumpVars.c_str(), "w")) {
        WriteVariables(*machine, f);
        std::fclose(f);
      } else {
        std::fprintf(stderr, "qlumen: %s に書けません / cannot write %s\n", dumpVars.c_str(), dumpVars.c_str());
      }
    }
  }
  JsEnded(status);
  return status;
}
