// The steps of a qlumen run around the interpreter.
#include "app/run_setup.hpp"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "analysis/check.hpp"
#include "core/locale.hpp"
#include "core/paths.hpp"
#include "core/scramble.hpp"
#include "platform/replay.hpp"
#ifdef QLUMEN_HAVE_DESKTOP
#include "platform/desktop/desktop.hpp"
#endif

namespace qlumen {

namespace {

// One message in the locale's language.
const char* Say(const char* ja, const char* en) { return MessagesInJapanese() ? ja : en; }

// A path given on the command line, made absolute from the caller's folder
// ("" and "-" stay as they are).
void MakeAbsolute(std::string& path) {
  std::error_code ec;
  if (path.empty() || path == "-") return;
  // When absolute() fails, ec is set and the path stays as the caller wrote it; otherwise
  // lexically_normal drops "." and ".." parts, so "../out/./v.txt" given from /home/u/game becomes
  // /home/u/out/v.txt.
  std::filesystem::path abs = std::filesystem::absolute(path, ec);
  if (!ec) path = abs.lexically_normal().string();
}

#ifdef QLUMEN_HAVE_DESKTOP
// Where the start-up open dialog begins when no script is named: the demo's
// folder of an installed tree, otherwise the user's home. The program's own
// folder (/usr/bin for an installed program) holds no games.
std::string ChooserFolder(const std::string& programFolder) {
  // Passing ec makes each check answer false instead of throwing, so an unreadable demo folder or
  // home falls through to the next choice.
  std::error_code ec;
#ifdef QLUMEN_BIN_TO_DEMO
  std::filesystem::path demo = std::filesystem::path(programFolder) / QLUMEN_BIN_TO_DEMO;
  if (std::filesystem::is_regular_file(demo / "demo.qsf", ec)) return demo.lexically_normal().string();
#endif
  // An unset or empty HOME, or one that is not a folder, leaves the program's own folder as the
  // last choice.
  const char* home = std::getenv("HOME");
  if (home && *home && std::filesystem::is_directory(home, ec)) return home;
  return programFolder;
}
#endif

// Building the headless platform may throw HeadlessInputError; its message goes to standard error,
// its status is handed back, and the null result tells the caller to end.
std::unique_ptr<Platform> Headless(const HeadlessOptions& options, ExitStatus& status) {
  try {
    return std::make_unique<HeadlessPlatform>(options);
  } catch (const HeadlessInputError& e) {
    std::fprintf(stderr, "%s\n", e.message.c_str());
    status = e.status;
    return nullptr;
  }
}

}  // namespace

RunRequest RequestOf(const CommandLine& line) {
  RunRequest r;
  // A replay always runs headless, even without --headless.
  r.run.headless = line.headless || !line.replay.empty();
  r.run.dumpVarsPath = line.dumpVars;
  r.run.screenshotPath = line.screenshot;
  r.run.seedGiven = line.seed.has_value();
  // seedGiven keeps a seed of 0 given on the command line apart from no seed, since both leave 0
  // in seed.
  r.run.seed = uint32_t(line.seed.value_or(0));
  r.run.keepCwd = line.keepCwd;
  r.run.allowDirs = line.allowDirs;
  r.run.unconfined = line.unconfined;
  if (line.memoryLimit) r.run.memoryLimit = int64_t(*line.memoryLimit);
  r.headless.answersPath = line.answers;
  r.headless.eventsPath = line.events;
  r.headless.soundLogPath = line.soundLog;
  if (line.musicLength) r.headless.musicLengthMs = uint32_t(*line.musicLength);
  r.watch.trace = line.trace.has_value();
  r.watch.tracePath = line.trace.value_or("");
  // An absent limit becomes 0, which WatchOptions reads as no limit.
  r.watch.timeoutMs = int64_t(line.timeout.value_or(0));
  r.watch.maxStatements = int64_t(line.maxStatements.value_or(0));
  r.watch.untilStatement = int64_t(line.until.value_or(0));
  r.noHotkeys = line.noHotkeys;
  r.soundfont = line.soundfont;
  r.record = line.record;
  r.replay = line.replay;
  // Only the first operand is taken as the script here.
  r.script = line.operands.empty() ? "" : line.operands[0];

  MakeAbsolute(r.run.dumpVarsPath);
  MakeAbsolute(r.run.screenshotPath);
  // The events and answers are read whole before the run starts, from the
  // caller's folder, and named in messages as the caller wrote them.
  MakeAbsolute(r.headless.soundLogPath);
  MakeAbsolute(r.record);
  MakeAbsolute(r.soundfont);
  if (!r.script.empty()) {
    std::error_code ec;
    // weakly_canonical resolves links in the part of the path that exists; if it fails, an
    // absolute normalised path without resolved links is used, and if that fails too, scriptReal
    // is the name as given.
    std::filesystem::path real = std::filesystem::weakly_canonical(r.script, ec);
    if (ec) real = std::filesystem::absolute(r.script, ec).lexically_normal();
    r.scriptReal = ec ? r.script : real.string();
  }
  return r;
}

std::string ProgramFolder() {
  std::string folder = ExecutableFolder();
  if (const char* launcher = std::getenv("QLUMEN_PROGRAM_FOLDER")) {
    // An empty variable keeps ExecutableFolder's answer, but the variable is still removed.
    if (*launcher) folder = launcher;
    // Not passed on to anything the run starts.
    unsetenv("QLUMEN_PROGRAM_FOLDER");
  }
  return folder;
}

bool ScriptReady(const std::string& name, const std::string& scriptReal) {
  // Matched as scripts' paths are, letter case ignored where the exact name
  // does not exist (the run's own name codes do not exist yet).
  std::string real = scriptReal;
  try {
    NameCodes scratch;
    // If the scratch codes fill up, the path is checked unmapped.
    real = MapPath(FromUtf8(scriptReal, &scratch), &scratch);
  } catch (const NameCodesFull&) {
  }
  std::error_code ec;
  // With ec, a missing path gives not_found and any other error gives none, which is not regular,
  // so only a missing path is refused here.
  auto kind = std::filesystem::status(real, ec).type();
  if (kind == std::filesystem::file_type::not_found) {
    std::fprintf(stderr, "qlumen: \"%s\"というファイルは存在しません。 / %s: no such script\n", name.c_str(),
                 name.c_str());
    return false;
  }
  // Anything but a regular file is left to the loader, which refuses it.
  if (kind != std::filesystem::file_type::regular || IsScrambledName(name)) return true;
  std::FILE* f = std::fopen(real.c_str(), "rb");
  // A file that cannot be opened is let through for the loader to report.
  if (!f) return true;
  std::string bytes;
  char buf[65536];
  size_t n;
  while (bytes.size() < (size_t(64) << 20) && (n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.append(buf, n);
  std::fclose(f);
  // Each finding is printed as "name:line:column: warning: message", so the run goes on after it.
  for (const analysis::Finding& w : analysis::FileFormFindings(bytes))
    std::fprintf(stderr, "%s:%d:%d: warning: %s\n", Printable(name).c_str(), w.range.start.line,
                 w.range.start.column, w.In(MessagesInJapanese()).c_str());
  return true;
}

std::unique_ptr<Platform> OpenPlatform(RunRequest& request, const std::string& programFolder, bool scriptMissing,
                                       ExitStatus& status) {
  if (request.run.headless) return Headless(request.headless, status);
#ifdef QLUMEN_HAVE_DESKTOP
  DesktopOptions d;
  d.noHotkeys = request.noHotkeys;
  d.soundfont = request.soundfont;
  const std::string& real = request.scriptReal;
  // The folder keeps its trailing slash: "/home/u/game/a.qsf" gives "/home/u/game/".
  d.scriptFolder = real.empty() ? std::string(".") : real.substr(0, real.rfind('/') + 1);
  try {
    std::unique_ptr<Platform> platform = MakeDesktopPlatform(d);
    // The chooser folder is set only once the window has opened and no script was named.
    if (request.script.empty()) request.run.chooserFolder = ChooserFolder(programFolder);
    return platform;
  } catch (const std::exception& e) {
    std::fprintf(stderr,
                 Say("qlumen: ウィンドウを開けません（%s）。ウィンドウなしで実行するには --headless を使ってください\n",
                     "qlumen: cannot open a window (%s); use --headless to run without one\n"),
                 e.what());
    // With no script named, the run ends as NoInput rather than NoWindow.
    status = scriptMissing ? ExitStatus::NoInput : ExitStatus::NoWindow;
    return nullptr;
  }
#else
  // Without a desktop build, a missing script cannot be chosen in a dialog, so it ends the run;
  // otherwise the run falls back to headless.
  if (scriptMissing) {
    status = ExitStatus::NoInput;
    return nullptr;
  }
  std::fprintf(stderr, Say("qlumen: デスクトップなしでビルドされています。--headless で実行します\n",
                           "qlumen: built without the desktop platform; using --headless\n"));
  // Set so the rest of the run treats it as headless.
  request.run.headless = true;
  return Headless(request.headless, status);
#endif
}

std::unique_ptr<Platform> WrapForReplay(std::unique_ptr<Platform> platform, std::unique_ptr<Platform>& inner,
                                        RunRequest& request, LineSource line, ExitStatus& status) {
  RunOptions& run = request.run;
  // --replay is checked first, so with both given --record is not used.
  if (!request.replay.empty()) {
    auto r = std::make_unique<ReplayPlatform>(std::move(platform), request.replay, line);
    if (!r->Error().empty()) {
      std::fprintf(stderr, "qlumen: %s\n", r->Error().c_str());
      status = ExitStatus::NoInput;
      return nullptr;
    }
    // A seed held in the recording replaces the command line's, so the replay repeats the recorded
    // random numbers.
    if (r->HasSeed()) run.seedGiven = true, run.seed = r->Seed();
    return r;
  }
  if (request.record.empty()) return platform;
  // A recording needs a seed to write, so one is taken from the clock when none was given, cut to
  // 32 bits.
  if (!run.seedGiven)
    run.seedGiven = true, run.seed = uint32_t(std::chrono::system_clock::now().time_since_epoch().count());
  // The platform moves into inner before the recorder is built on it, so the caller must keep
  // inner alive as long as the returned recorder.
  inner = std::move(platform);
  auto r = std::make_unique<RecordingPlatform>(*inner, request.record, run.seed, line);
  if (!r->Ok()) {
    std::fprintf(stderr, Say("qlumen: %s に書けません\n", "qlumen: cannot write %s\n"), request.record.c_str());
    status = ExitStatus::CannotWrite;
    return nullptr;
  }
  return r;
}

bool DumpVariables(Machine& m, const std::string& path) {
  // "-" writes to standard output, which is flushed, never closed.
  std::FILE* f = path == "-" ? stdout : std::fopen(path.c_str(), "w");
  bool written = f != nullptr;
  if (f) {
    const std::string dump = VariableDump(m);
    written = std::fwrite(dump.data(), 1, dump.size(), f) == dump.size();
    // A failed close or flush counts as a failed write too, since buffered data may fail only
    // then.
    written = (f != stdout ? std::fclose(f) : std::fflush(stdout)) == 0 && written;
  }
  // A file that cannot be opened and a short write give the same message.
  if (!written) std::fprintf(stderr, Say("qlumen: %s に書けません\n", "qlumen: cannot write %s\n"), path.c_str());
  return written;
}

ExitStatus CheckScripts(const std::vector<std::string>& names) {
  if (names.empty()) {
    std::fprintf(stderr, Say("qlumen: --check にはスクリプトが少なくとも 1 つ必要です\n",
                             "qlumen: --check needs at least one script\n"));
    return ExitStatus::Usage;
  }
  bool error = false;
  // Every script is analysed and printed even after one has an error; the status is Error if any
  // had one.
  for (const analysis::Analysis& a : analysis::AnalyseFiles(names)) {
    std::fputs(analysis::FormatFindings(a, MessagesInJapanese()).c_str(), stdout);
    error = error || a.HasError();
  }
  return error ? ExitStatus::Error : ExitStatus::Ok;
}

}  // namespace qlumen
