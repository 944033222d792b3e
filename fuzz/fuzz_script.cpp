// Runs arbitrary bytes as a script on the headless platform: the loader,
// expressions, assignments, blocks and every command that neither loops,
// waits nor writes files. Inputs that could jump backwards, wait or touch
// the file system are passed over, so every run ends and writes nothing.
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <string>

#include "commands/machine.hpp"
#include "core/failure.hpp"
#include "core/paths.hpp"
#include "core/text.hpp"
#include "platform/headless/headless.hpp"

using namespace qlumen;

namespace {

bool Refused(const uint8_t* data, size_t size) {
  std::string lower(reinterpret_cast<const char*>(data), size);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return char(std::tolower(c)); });
  static const char* const kWords[] = {"/go",     "/ret",     "/loop",  "/repeat",
                                       "/link",   "/delay",   "/open",  "/write",
                                       "/picsave", "/pngsave", "/pload", "/music"};
  for (const char* w : kWords)
    if (lower.find(w) != std::string::npos) return true;
  return false;
}

std::string ScriptFile() {
  static std::string path = [] {
    char dir[] = "/tmp/qlumen-fuzz-XXXXXX";
    if (!mkdtemp(dir)) std::abort();
    return std::string(dir) + "/fuzz.qsf";
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096 || Refused(data, size)) return -1;
  const std::string path = ScriptFile();
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);

  HeadlessOptions options;
  HeadlessPlatform platform(options);
  RunOptions run;
  run.headless = true;
  run.seedGiven = true;
  Machine machine(platform, run);
  machine.Run(ScriptName(path));
  return 0;
}
