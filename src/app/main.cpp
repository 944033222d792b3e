// The qlumen program (qlumen-headless and qlumen-desktop, started by the
// launcher): reads the command line through the options table, then runs the
// start-up routine on a platform and writes what the run leaves behind.
#include <cstdio>
#include <memory>
#include <string>

#include "analysis/convert.hpp"
#include "app/command_help.hpp"
#include "app/options_text.hpp"
#include "app/run_setup.hpp"
#include "core/failure.hpp"
#include "core/locale.hpp"
#include "core/paths.hpp"
#include "graphics/picture_io.hpp"
#include "platform/metafile_loader.hpp"

using namespace qlumen;

namespace {

ExitStatus RunScript(RunRequest& request, const std::string& programFolder) {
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
    if (scriptMissing) {
      // Started from a file manager or a menu, standard error is seen by no
      // one: the box says it too. A run that never began has nothing to show.
      return machine->EndWithBox("\"" + ToUtf8(scriptPath, &machine->in.names) + "\"というファイルは存在しません。",
                                 "エラー", Icon::Warning, ExitStatus::NoInput);
    }
    status = machine->Run(scriptPath);
    watching.Finish();
  }
  const RunOptions& run = request.run;
  if (!run.dumpVarsPath.empty()) DumpVariables(*machine, run.dumpVarsPath);
  if (!run.screenshotPath.empty() && !SavePngFile(machine->pages[0].image, run.screenshotPath))
    std::fprintf(stderr, MessagesInJapanese() ? "qlumen: %s に書けません\n" : "qlumen: cannot write %s\n",
                 run.screenshotPath.c_str());
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string programFolder = ProgramFolder();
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
    case CommandLine::Action::Run: break;
  }
#ifdef QLUMEN_HAVE_DESKTOP
  const bool headlessRun = line->headless || !line->replay.empty();
#else
  const bool headlessRun = true;
#endif
  if (!CheckRunOptions(*line, headlessRun)) return int(ExitStatus::Usage);
  RunRequest request = RequestOf(*line);
  return int(RunScript(request, programFolder));
}
