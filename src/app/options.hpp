// The command lines of every Q-Lumen program, as one table: each option's
// flag, what follows it, the field of CommandLine it sets, its help in
// Japanese and English, the programs it belongs to and the runs it is for.
// The parser, --help, the manual pages and the options table of
// docs/usage.md are all made from it (options_text.hpp writes them), so they
// cannot say different things; so is the launcher's list of the options that
// need no window.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "core/exit_status.h"

namespace qlumen {

enum class Program : unsigned {
  Qlumen = 1,    // qlumen: its launcher, qlumen-headless and qlumen-desktop
  Scramble = 2,  // qlumen-scramble
  Lsp = 4,       // qlumen-lsp
  Web = 8,       // the browser's engine, given its arguments by the page
};
constexpr unsigned operator|(Program a, Program b) { return unsigned(a) | unsigned(b); }
constexpr unsigned operator|(unsigned a, Program b) { return a | unsigned(b); }

struct OptionRow;

// What one command line asks for. Every program fills the fields of its
// own options; the rest keep their defaults.
struct CommandLine {
  enum class Action { Run, Help, Version, Check, Convert, HelpCommand, RenderPicture };
  Action action = Action::Run;
  // The words that are not options: qlumen's SCRIPT, qlumen-scramble's IN
  // and OUT, the page's script; for --check, --convert and --render-picture,
  // every word after the option.
  std::vector<std::string> operands;
  std::string helpCommand;  // --help-command WORD ("" lists every command)

  bool headless = false;
  std::string dumpVars, screenshot;
  std::string answers, events, soundLog;
  std::optional<uint64_t> musicLength;
  std::optional<uint64_t> seed;
  bool noHotkeys = false;
  std::string soundfont;
  std::string record, replay;
  std::optional<std::string> trace;  // "" standard error
  std::optional<uint64_t> timeout, maxStatements;
  std::optional<uint64_t> until;  // stop before this statement
  bool dap = false;                     // --dap: the debugger, and nothing else
  std::optional<uint64_t> dapMemory;    // bytes for the debugger's saved states
  std::optional<uint64_t> memoryLimit;  // bytes
  bool keepCwd = false;
  std::vector<std::string> allowDirs;
  bool unconfined = false;
  bool virtualClock = false;  // the browser's engine, in the tests' runs

  bool unscramble = false;  // qlumen-scramble
  bool stdio = false;       // qlumen-lsp: the only transport, accepted as clients pass it

  // The rows of the options given, in order.
  std::vector<const OptionRow*> given;
};

// What follows an option on the command line.
enum class Arg {
  None,      // a flag: sets its bool field
  Value,     // the next word, kept as it is (a file's name)
  Number,    // the next word: a whole number from 0 to the row's `most`, digits only
  Size,      // the next word: 512M, 2G, 65536K or a number of MiB, from 1M to 1024G
  Folder,    // the next word: a folder that exists, made absolute; repeatable
  Attached,  // nothing, or "=VALUE" joined to the flag (--trace[=FILE])
  Rest,      // every word after it, taken as operands (the option's action)
  Word,      // the next word if there is one (the option's action)
  Action,    // nothing: the option's action, at once
};

// The runs of qlumen an option is for: a headless-only option in a run with
// a window (or the other way round) is a wrong command line.
enum class Runs { Any, Headless, Desktop };

using OptionField =
    std::variant<std::monostate, bool CommandLine::*, std::string CommandLine::*, std::optional<std::string> CommandLine::*,
                 std::optional<uint64_t> CommandLine::*, std::vector<std::string> CommandLine::*>;

struct OptionRow {
  const char* flag;     // "--dump-vars"
  Arg arg;
  const char* argName;  // "FILE" as help shows it; "" none
  OptionField field;
  unsigned programs;    // Program bits
  Runs runs = Runs::Any;
  CommandLine::Action action = CommandLine::Action::Run;  // Rest, Word and Action rows
  uint64_t most = 0;    // Number: the largest value
  // Short help for --help, one paragraph each (wrapped where it is shown).
  const char* helpJa = "";
  const char* helpEn = "";
  // The whole story, for the manual pages and docs/usage.md; "" when the
  // help says it all.
  const char* moreJa = "";
  const char* moreEn = "";
  bool hidden = false;      // accepted but never shown (-h)
  // The run needs no window: the launcher starts qlumen-headless for it.
  bool windowless = false;
};

// What a program's help says besides its options.
struct ProgramInfo {
  Program program;
  const char* name;  // "qlumen"
  // Usage lines after the program's name, one per form ("[options] [SCRIPT]").
  std::vector<const char*> usageJa, usageEn;
  const char* summaryJa;  // the manual page's NAME line, after "name - "
  const char* summaryEn;
  const char* aboutJa;    // what the program does, one paragraph
  const char* aboutEn;
  const char* notesJa;    // a paragraph after the options; "" none
  const char* notesEn;
  size_t minOperands, maxOperands;
};

// One exit status as a program's help explains it.
struct ExitRow {
  ExitStatus status;
  unsigned programs;
  const char* ja;
  const char* en;
};

std::span<const OptionRow> OptionRows();
const ProgramInfo& InfoOf(Program program);
std::span<const ExitRow> ExitRows();

// Reads a program's command line (argv[0] is the program). A wrong one is
// said on standard error in the locale's language, and nothing is returned:
// the program then ends with ExitStatus::Usage.
std::optional<CommandLine> ParseCommandLine(Program program, int argc, const char* const* argv);

// After parsing, for a run of qlumen: the options given that this run (with
// a window or headless) cannot use are said on standard error; false when
// there is one.
bool CheckRunOptions(const CommandLine& line, bool headlessRun);

// A size for --memory-limit, in bytes; nothing when it is not one.
std::optional<uint64_t> MemorySize(const std::string& text);

}  // namespace qlumen
