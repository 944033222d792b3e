// Runs arbitrary bytes as a script on the headless platform, every command
// included: jumps, loops, links, waits, data files, pictures and sound. Each
// run happens inside a temporary game root that is emptied before the next
// (the file door keeps every path beneath it), with virtual time, a budget
// of statements and a cap on the size of any file written, so every run
// ends and leaves nothing behind.
#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "commands/machine.hpp"
#include "core/failure.hpp"
#include "core/paths.hpp"
#include "core/text.hpp"
#include "platform/headless/headless.hpp"

using namespace qlumen;

namespace {

constexpr int64_t kStatementBudget = 5000;
// Writing more than this to one file fails (EFBIG) instead of filling the disk.
constexpr rlim_t kMaxFileBytes = rlim_t(256) << 10;

// Files every run finds in the root: a data file, a picture, a second script.
void PutSeeds(const std::string& root) {
  auto put = [&](const char* name, const std::string& bytes) {
    std::FILE* f = std::fopen((root + "/" + name).c_str(), "wb");
    if (!f) std::abort();
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  };
  put("data.txt", "12\r\n\"ab\"\r\n1,2,3\r\n");
  put("sub.qsf", "$linked=1\r\n/retlnk\r\n");
  // A 2 x 1 24-bit bitmap.
  std::string bmp = "BM";
  auto le32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) bmp.push_back(char(v >> (8 * i)));
  };
  le32(62); le32(0); le32(54); le32(40); le32(2); le32(1);
  bmp += std::string("\x01\x00\x18\x00", 4);
  le32(0); le32(8); le32(3780); le32(3780); le32(0); le32(0);
  bmp += std::string("\x00\x00\xff\x00\xff\x00\x00\x00", 8);
  put("pic.bmp", bmp);
}

// Empties the root (and any folder a run made) and puts the seeds back.
void Reset(const std::string& root) {
  if (DIR* d = ::opendir(root.c_str())) {
    while (dirent* e = ::readdir(d)) {
      std::string n = e->d_name;
      if (n == "." || n == "..") continue;
      std::string p = root + "/" + n;
      if (::unlink(p.c_str()) != 0) std::system(("rm -rf '" + p + "'").c_str());
    }
    ::closedir(d);
  }
  PutSeeds(root);
}

// Outlives every static, so the exit handler can still remove it.
char gRoot[] = "/tmp/qlumen-fuzz-XXXXXX";

const std::string& Root() {
  static const std::string root = [] {
    if (!::mkdtemp(gRoot)) std::abort();
    std::atexit([] { std::system((std::string("rm -rf '") + gRoot + "'").c_str()); });
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{kMaxFileBytes, kMaxFileBytes};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    return std::string(gRoot);
  }();
  return root;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return -1;
  const std::string& root = Root();
  Reset(root);
  const std::string path = root + "/fuzz.qsf";
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);

  HeadlessOptions options;
  options.musicLengthMs = 1500;
  HeadlessPlatform platform(options);
  RunOptions run;
  run.headless = true;
  run.seedGiven = true;
  Machine machine(platform, run);
  machine.in.programFolder = ScriptName(root + "/", machine.in.names);
  machine.in.statementBudget = kStatementBudget;
  // The run works in the game root as its current folder; the fuzzer's own
  // relative paths (corpus, artifacts) need the folder it started in.
  static const int startFolder = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  machine.Run(ScriptName(path, machine.in.names));
  if (startFolder >= 0 && ::fchdir(startFolder) != 0) std::abort();
  return 0;
}
