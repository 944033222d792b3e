// The running system: the interpreter core plus everything the commands act
// on (pages, data file, music, mouse, random numbers) and the platform.
#pragma once
#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "commands/datafile.hpp"
#include "commands/music.hpp"
#include "core/expression.hpp"
#include "core/interpreter.hpp"
#include "graphics/page.hpp"
#include "platform/platform.hpp"

namespace qlumen {

class FontRenderer;

struct RunOptions {
  bool headless = false;
  std::string dumpVarsPath;    // "" none, "-" standard output
  std::string screenshotPath;  // "" none
  bool seedGiven = false;
  uint32_t seed = 0;
  // Files: the run's current folder stays the caller's instead of becoming
  // the game root; further folders the game may read and write; no
  // confinement at all.
  bool keepCwd = false;
  std::vector<std::string> allowDirs;
  bool unconfined = false;
  // What the script may make grow in all (texts, arrays, pages) before it
  // ends with failure 7.
  int64_t memoryLimit = MemoryBudget::kDefaultLimit;
  // Where the start-up open dialog begins; "" the program's folder.
  std::string chooserFolder;
};

// A run's whole state, as Machine::Snapshot takes it. A plain value: it can
// be kept, copied and put back any number of times.
struct RunSnapshot {
  InterpreterState interpreter;
  std::array<Page, 8> pages;
  Image picture1;
  int mouseX = 0, mouseY = 0;
  Music music;
  DataFile::Saved dataFile;
  std::mt19937 rng;
  std::shared_ptr<const PlatformState> platform;
};

class Machine : public EventSink {
 public:
  Machine(Platform& platform, RunOptions options);
  ~Machine() override;

  Platform& platform;
  RunOptions options;
  Interpreter in;

  // Pages 0-7 and the loading buffer of /pload.
  std::array<Page, 8> pages;
  Image picture1;
  std::unique_ptr<FontRenderer> fonts;

  // Mouse position as last reported by the platform (page 0 pixels).
  int mouseX = 0, mouseY = 0;

  // The music's restart mode and its timer; the piece plays on the
  // platform's music device.
  Music music;
  // Stops and closes the music device; a non-empty path (as the script wrote
  // it) is then opened and played from its start. Failures play nothing.
  void PlayMidi(const Text& path);

  DataFile dataFile;

  std::mt19937 rng;

  // Shows page `index` on the screen now when it is page 0.
  void RefreshPage(int index);
  // Lets the platform run pending events (repaint page 0, mouse, timer, close).
  void Yield();
  // ScriptError unless 0 <= page <= 7.
  static void CheckPage(int page) {
    if (uint32_t(page) > 7u) [[unlikely]]
      NoSuchPage();
  }
  [[noreturn, gnu::noinline]] static void NoSuchPage();
  // The game root becomes the folder of `scriptPath`, and the current folder
  // unless options.keepCwd.
  void EnterGameRoot(const Text& scriptPath);
  // A refused path ends the program (RefusePath); any other failure to
  // open it is left to the caller.
  OpenedFile OpenGameFile(const Text& path);
  PendingFile CreateGameFile(const Text& path);

  // EventSink.
  void OnMouseMove(double x, double y) override;
  void OnClock(uint32_t now) override;
  std::optional<uint32_t> MsUntilTimer(uint32_t now) const override;
  void OnClose() override;
  void OnWaiting() override;

  // Start-up routine: chooses, loads and runs scripts; returns the exit status.
  ExitStatus Run(const Text& scriptPath);
  // Runs on from the present state (one Restore has put back, say) as Run
  // runs a script it has loaded, to the same ends; returns the exit status.
  ExitStatus Resume();

  // The run's state, whole: what Restore needs to take the run back to
  // this moment, from which Resume then runs on exactly as the run went on
  // from here. Taken between statements or from a StatementWatch's
  // OnStatement (then the moment before that statement). Failure DeviceIo
  // when the data file cannot be read back.
  RunSnapshot Snapshot() const;
  // Puts a snapshot back: the variables, the script and the place in it,
  // the flow stacks, the pages and the picture of /pload, the mouse, the
  // music, the random numbers, the platform's part (the headless clock and
  // input still to come) and the data file, whose new file gets back every
  // byte written by then. The data file is put back first: when that fails
  // (failure DeviceIo, or the failure of opening the file again) the data
  // file is left closed and nothing else has changed. Page 0 shows at the
  // next refresh.
  void Restore(const RunSnapshot& snapshot);
  // The box of a run-time failure at the running statement.
  void FailureBox(int number, const std::string& description);
  // After an error box: the data file saved (a save that cannot be put in
  // place gets a failure box of its own), the music stopped.
  void EndAfterBox();
  // A box that ends the run, then `status`; a stop signal or the time limit
  // while it is open ends the run with theirs instead.
  ExitStatus EndWithBox(const std::string& text, const std::string& title, Icon icon, ExitStatus status);

 private:
  // Run and Resume: scripts chosen and run until the run ends. `autorun`:
  // the script named in in.scriptPath is the first, else the open dialog
  // chooses it; `resume`: the first runs on from the present state.
  ExitStatus RunScripts(bool autorun, bool resume);
  // Page 0 is still as the constructor made it (every pixel black): the
  // first script's start needs not fill it again.
  bool pageZeroAsMade_ = true;
};

// Every variable as --dump-vars writes it: one "name=value" line each in the
// order of the NameTable (array elements as "name[i]="), texts in double
// quotes; names and texts escaped for a terminal.
std::string VariableDump(const Machine& m);

// One run of a command, as its handler receives it: the machine, the
// statement's cache (its argument, and what the command keeps about the
// statement for its next runs) and the argument helpers. A unit test builds
// one from a StatementCache of its own and calls the handler as the main
// loop does.
//
// Argument convention: the first argument is the text after the command
// word; each further one is the next statement. Each helper takes the next
// argument.
class Call {
 public:
  Call(Machine& m, StatementCache& s) : machine(m), in(m.in), statement(s) {}

  Machine& machine;
  Interpreter& in;
  StatementCache& statement;
  const Text& Argument() const { return statement.argument; }

  Value Next();                 // evaluated
  // Evaluated and read as a number: ToNumber(Next()).
  double NextNumber() {
    if (!usedFirst_) [[unlikely]]
      return FirstNumber();
    return in.StatementNumber(in.FetchStatement());
  }
  int32_t Number16() { return Round16(NextNumber()); }
  int32_t Number32() { return Round32(NextNumber()); }
  int32_t Whole32() { return qlumen::Whole32(Next()); }
  Text TextArg() { return TextForm(Next()); }
  // The next argument's text form without copying a variable's own text
  // (`room` holds any other): read it before storing anything.
  TextView TextArgView(Text& room);
  Text Raw();                   // the argument as written, not evaluated
  // The first argument evaluated again, whichever arguments were taken.
  Value FirstAgain();

  // Result-variable convention: stores as AssignVariable(name + "=" + the
  // result written as a number or a quoted text) would. The target's
  // analysis is kept with the statement (as the data of a command that
  // keeps nothing else).
  void StoreNumber(const Text& name, double value, bool allowReserved = false);
  void StoreText(const Text& name, TextView value, bool allowReserved = false);

  // What the command keeps about its statement: its own type T (derived
  // from KeptData), made the first time. A command keeps one type.
  template <typename T>
  T& Keep() {
    if (!statement.kept) statement.kept = std::make_unique<T>();
    return static_cast<T&>(*statement.kept);
  }

 private:
  const CompiledExpr& FirstExpr();
  [[gnu::noinline]] double FirstNumber();
  // The analysed target of a result stored under `name`; null when the
  // name needs the text path.
  const CompiledAssign* ResultTarget(const Text& name);
  bool usedFirst_ = false;
};

// What a command's kept code finds in its statement: what its first run kept.
template <typename T>
T& KeptOf(StatementCache& statement) {
  return static_cast<T&>(*statement.kept);
}

// ScriptError "変数を指定して下さい。" unless the raw name begins with "$".
void CheckName(const Text& name);

// A command's handler, run through a Call.
using Handler = void (*)(Call& call);
// A command's kept code: what runs the same statement from its second run
// on, with what the handler kept in the statement and without a Call (it
// takes no argument helpers).
using KeptHandler = void (*)(Machine& machine, StatementCache& statement);

// A kept handler as the main loop calls it: the context is the Machine.
template <KeptHandler K>
void DispatchKept(void* machine, StatementCache& statement) {
  K(*static_cast<Machine*>(machine), statement);
}

// A handler as the main loop calls it: the context is the Machine. With a
// kept handler K, the statement's code becomes K once the handler has run
// to its end (a failure ends the script, and its statements with it), so a
// handler with kept code must never replace the statements, as /link does.
// (Two templates rather than a default null K: a function's address is not
// a constant that a sanitizer build lets `if constexpr` compare.)
template <Handler H>
void Dispatch(void* machine, StatementCache& statement) {
  Call call(*static_cast<Machine*>(machine), statement);
  H(call);
}
template <Handler H, KeptHandler K>
void Dispatch(void* machine, StatementCache& statement) {
  Call call(*static_cast<Machine*>(machine), statement);
  H(call);
  statement.code = DispatchKept<K>;
}

}  // namespace qlumen
