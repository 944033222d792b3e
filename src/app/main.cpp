// The qlumen program (qlumen-headless and qlumen-desktop, started by the
// launcher): reads the command line through the options table, then runs the
// start-up routine on a platform and writes what the run leaves behind.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "analysis/convert.hpp"
#include "app/command_help.hpp"
#include "app/options_text.hpp"
#include "app/run_setup.hpp"
#include "core/failure.hpp"
#include "core/game_files.hpp"
#include "core/locale.hpp"
#include "core/paths.hpp"
#include "dap/adapter.hpp"
#include "graphics/picture_io.hpp"
#include "platform/metafile_loader.hpp"

using namespace qlumen;

namespace {

// `attach` (when given) is called once the run's machine exists, before its
// start-up routine, with the platform it uses.
ExitStatus RunScript(RunRequest& request, const std::string& programFolder, const dap::Attach& attach) {
  const bool scriptMissing = !request.script.empty() && !ScriptReady(request.script, request.scriptReal);
  if (scriptMissing && request.run.headless) return ExitStatus::NoInput;

  ExitStatus status = ExitStatus::Ok;
  // The line a recording or a replay names. What is declared here ends in
  // reverse order: the machine, the platform, the one a recording wraps.
  Machine* running = nullptr;
  LineSource line = [&running] { return running ? int(running->in.ErrorLine()) : 0; };
  // Metafiles are read by the native program's module, whichever platform runs.
  RegisterMetafileModule();
  std::unique_ptr<Platform> inner;
  std::unique_ptr<Platform> platform = OpenPlatform(request, programFolder, scriptMissing, status);
  if (!platform) return status;
  platform = WrapForReplay(std::move(platform), inner, request, line, status);
  if (!platform) return status;

  auto machine = std::make_unique<Machine>(*platform, request.run);
  running = machine.get();
  InstallEndSignals();
  // The folders' names as scripts see them; characters CP932 lacks are
  // carried by the run's name codes.
  Text scriptPath;
  try {
    machine->in.programFolder = ScriptName(programFolder.empty() ? "./" : programFolder, machine->in.names);
    if (!request.scriptReal.empty()) scriptPath = ScriptName(request.scriptReal, machine->in.names);
  } catch (const ScriptErrorEx& e) {
    std::fprintf(stderr, "qlumen: %s\n", e.message.c_str());
    return ExitStatus::NoInput;
  }
  {
    CatchStopSignals();
    RunWatch watching(*machine, request.watch);
    if (attach) attach(*machine, *platform);
    if (scriptMissing) {
      // Started from a file manager or a menu, standard error is seen by no
      // one: the box says it too. A run that never began has nothing to show.
      return machine->EndWithBox("\"" + ToUtf8(scriptPath, &machine->in.names) + "\"というファイルは存在しません。",
                                 "エラー", Icon::Warning, ExitStatus::NoInput);
    }
    status = attach ? dap::RunMachine(*machine, scriptPath) : machine->Run(scriptPath);
    watching.Finish();
    status = watching.EndStatus(status);
  }
  // What the run leaves behind is written however it ended; a file that
  // cannot be written turns a run that ended well into CannotWrite, and
  // leaves another ending's status as it is.
  const RunOptions& run = request.run;
  bool written = run.dumpVarsPath.empty() || DumpVariables(*machine, run.dumpVarsPath);
  if (!run.screenshotPath.empty() && !SavePngFile(machine->pages[0].image, run.screenshotPath)) {
    std::fprintf(stderr, MessagesInJapanese() ? "qlumen: %s に書けません\n" : "qlumen: cannot write %s\n",
                 run.screenshotPath.c_str());
    written = false;
  }
  if (!written && status == ExitStatus::Ok) status = ExitStatus::CannotWrite;
  return status;
}

// --render-picture FILE OUT (not in the help: qlumen-export runs it): what
// /pload makes of FILE when its content is a metafile, for an export to ship
// beside the game. Standard output gets one line:
//   "picture W H"  the picture, written to OUT as PNG, pixel for pixel what
//                  /pload draws from that file;
//   "failure N"    the run-time failure /pload reports for the file;
//   "other"        not a metafile (nor a file /pload reads past its size
//                  limit): no other reader needs a rendering.
// The file is read and decoded as /pload does, through the same readers;
// the result depends on nothing but its bytes (and the fonts installed for
// the text of metafiles). Exit status 0 for any of the three, 64 for a wrong
// command line, 69 when the metafile readers cannot be loaded, 73 when OUT
// cannot be written.
ExitStatus RenderPicture(const std::vector<std::string>& args) {
  if (args.size() != 2) {
    std::fprintf(stderr, "qlumen: --render-picture FILE OUT.png\n");
    return ExitStatus::Usage;
  }
  const std::string& path = args[0];
  const std::string& out = args[1];
  RegisterMetafileModule();
  if (!MetafileModuleReady()) return ExitStatus::NoWindow;
  std::string bytes;
  int failure = 0;
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st;
  if (fd < 0) {
    failure = FileFailure(errno, FileUse::Load, path);
  } else {
    const int err = fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ? EISDIR : ReadWhole(fd, kMaxPictureFileBytes, bytes);
    close(fd);
    // /pload refuses a file past the size limit before it looks at its content.
    if (err == EFBIG) {
      std::puts("other");
      return ExitStatus::Ok;
    }
    if (err != 0) failure = Failure::BadPathName;
  }
  if (failure == 0) {
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    if (!IsMetafile(data, bytes.size())) {
      std::puts("other");
      return ExitStatus::Ok;
    }
    try {
      const Image image = DecodePicture(data, bytes.size());
      if (!SavePngFile(image, out)) {
        std::fprintf(stderr, MessagesInJapanese() ? "qlumen: %s に書けません\n" : "qlumen: cannot write %s\n",
                     out.c_str());
        return ExitStatus::CannotWrite;
      }
      std::printf("picture %d %d\n", image.width, image.height);
      return ExitStatus::Ok;
    } catch (const RunTimeFailureEx& e) {
      failure = e.number;
    }
  }
  std::printf("failure %d\n", failure);
  return ExitStatus::Ok;
}

// The command line `argv` run as qlumen runs it, with `attach` for a run
// under the debugger.
int RunCommandLine(int argc, char** argv, const std::string& programFolder, const dap::Attach& attach) {
  std::optional<CommandLine> line = ParseCommandLine(Program::Qlumen, argc, argv);
  if (!line) return int(ExitStatus::Usage);
  switch (line->action) {
    case CommandLine::Action::Help:
      std::fputs(HelpText(Program::Qlumen, MessagesInJapanese()).c_str(), stdout);
      return int(ExitStatus::Ok);
    case CommandLine::Action::Version:
      std::puts(VersionLine(Program::Qlumen).c_str());
      return int(ExitStatus::Ok);
    case CommandLine::Action::Check: return int(CheckScripts(line->operands));
    case CommandLine::Action::Convert: return int(analysis::ConvertCommand(line->operands));
    case CommandLine::Action::HelpCommand: return int(PrintCommandHelp(line->helpCommand.c_str()));
    case CommandLine::Action::RenderPicture: return int(RenderPicture(line->operands));
    case CommandLine::Action::Run: break;
  }
  if (line->dap || line->dapMemory) {
    // The debugger takes no other option, and its own runs never hold --dap.
    const bool alone = line->operands.empty() &&
                       std::all_of(line->given.begin(), line->given.end(), [](const OptionRow* row) {
                         return std::strcmp(row->flag, "--dap") == 0 || std::strcmp(row->flag, "--dap-memory") == 0;
                       });
    if (attach || !line->dap || !alone) {
      std::fputs(MessagesInJapanese() ? "qlumen: --dap は --dap-memory のほかのオプションなしで使います\n"
                                      : "qlumen: --dap takes no other option but --dap-memory\n",
                 stderr);
      return int(ExitStatus::Usage);
    }
    return dap::RunDebugAdapter(
        [programFolder](int c, char** v, const dap::Attach& a) { return RunCommandLine(c, v, programFolder, a); },
        int64_t(line->dapMemory.value_or(uint64_t(dap::kHistoryBytes))));
  }
#ifdef QLUMEN_HAVE_DESKTOP
  const bool headlessRun = line->headless || !line->replay.empty();
#else
  const bool headlessRun = true;
#endif
  if (!CheckRunOptions(*line, headlessRun)) return int(ExitStatus::Usage);
  if (line->until && *line->until == 0) {
    std::fputs(MessagesInJapanese() ? "qlumen: --until には 1 以上の数が必要です\n"
                                    : "qlumen: --until needs a number of 1 or more\n",
               stderr);
    return int(ExitStatus::Usage);
  }
  RunRequest request = RequestOf(*line);
  return int(RunScript(request, programFolder, attach));
}

}  // namespace

int main(int argc, char** argv) { return RunCommandLine(argc, argv, ProgramFolder(), nullptr); }
