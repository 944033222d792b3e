// The running system: the interpreter core plus everything the commands act
// on (pages, data file, music, mouse, random numbers) and the platform.
#pragma once
#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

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

  // Music: restart mode (0 loop, 1 once) and whether the timer runs.
  int bgmMode = 0;
  bool bgmTimerEnabled = false;
  // Stops and closes the music device; a non-empty path (as the script wrote
  // it) is then opened and played from its start. Failures play nothing.
  void PlayMidi(const Text& path);

  // The one data file and what it is open for. Written data goes to a new
  // file (dataPending) that replaces the old one when the file is closed;
  // after a failed write it is dropped and the old file stays.
  enum class DataFile { Closed, Reading, Writing };
  DataFile dataFileState = DataFile::Closed;
  std::FILE* dataFile = nullptr;
  PendingFile dataPending;
  bool dataWriteFailed = false;

  std::mt19937 rng;

  // Shows page `index` on the screen now when it is page 0.
  void RefreshPage(int index);
  // Lets the platform run pending events (repaint page 0, mouse, timer, close).
  void Yield();
  // ScriptError unless 0 <= page <= 7.
  static void CheckPage(int page);
  // Ends the data file cleanly: a file written replaces the old one, with
  // everything written on the disk. False (errno set) when that failed: the
  // old file is then as it was.
  bool CloseDataFile();
  // The same at the end of a run: 0, or the errno of a file written that
  // could not be put in place, after one line on standard error naming it.
  int CloseDataFileAtEnd();
  // Lets SIGINT and SIGTERM put the data file being written in place.
  void WatchDataFile();
  // The game root becomes the folder of `scriptPath`, and the current folder
  // unless options.keepCwd.
  void EnterGameRoot(const Text& scriptPath);
  // A refused path ends the program (RefusePath); any other failure to
  // open it is left to the caller.
  OpenedFile OpenGameFile(const Text& path);
  PendingFile CreateGameFile(const Text& path);

  // EventSink.
  void OnMouseMove(double x, double y) override;
  void OnMusicTimer() override;
  void OnClose() override;
  void OnWaiting() override;

  // Start-up routine: chooses, loads and runs scripts; returns the exit status.
  ExitStatus Run(const Text& scriptPath);
  // The box of a run-time failure at the running statement.
  void FailureBox(int number, const std::string& description);
  // After an error box: the data file saved (a save that cannot be put in
  // place gets a failure box of its own), the music stopped.
  void EndAfterBox();
  // A box that ends the run, then `status`; a stop signal or the time limit
  // while it is open ends the run with theirs instead.
  ExitStatus EndWithBox(const std::string& text, const std::string& title, Icon icon, ExitStatus status);
};

// SIGINT and SIGTERM end the program after the data file being written has
// replaced the old one (with every line /write has written).
void InstallEndSignals();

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
  double NextNumber();          // evaluated and read as a number: ToNumber(Next())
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
  // result written as a number or a quoted text) would.
  void StoreNumber(const Text& name, double value, bool allowReserved = false);
  void StoreText(const Text& name, TextView value, bool allowReserved = false);

 private:
  const CompiledExpr& FirstExpr();
  bool usedFirst_ = false;
};

// ScriptError "変数を指定して下さい。" unless the raw name begins with "$".
void CheckName(const Text& name);

using Handler = void (*)(Call& call);

// A handler as the main loop calls it: the context is the Machine.
template <Handler H>
void Dispatch(void* machine, StatementCache& statement) {
  Call call(*static_cast<Machine*>(machine), statement);
  H(call);
}

}  // namespace qlumen
