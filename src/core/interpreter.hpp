// The interpreter's state for a whole run: the loaded script (StatementList,
// LabelTable), the counters, the variable store, the flow-control stacks, and
// the operations every command builds on (FetchStatement, EvaluateExpression,
// AssignVariable, LoadScript, MainLoop).
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/game_files.hpp"
#include "core/text.hpp"
#include "core/value.hpp"
#include "core/variables.hpp"

namespace qlumen {

struct CompiledExpr;
struct CompiledAssign;
struct VariableRef;
struct Condition;

struct StatementCache;

// A command's code as the main loop calls it: the command layer's own state
// (CommandSet::context) and the statement's cache, whose argument is the text
// after the command word. A command may put other code in the cache for the
// next runs of the same statement.
using CommandCode = void (*)(void* context, StatementCache& statement);

constexpr int kMaxStatements = 10000;
constexpr int kMaxLabels = 1000;
constexpr int kReturnStackSize = 20;
constexpr int kLoopStackSize = 10;
constexpr int kLinkStackSize = 20;

// Where a block skip that started from one statement counter stopped, and how
// many lines it passed. End 0: not yet found.
struct BlockSkip {
  int32_t from = 0, end = 0, lines = 0;
};

// Where a label is: its statement and line. Statement 0: not found yet.
struct LabelPlace {
  int32_t statement = 0, line = 0;
};

// What a statement was found to be the first time it ran.
struct StatementCache {
  // TooLong: kScanLimit characters or more after its leading blanks, too
  // long for the squeeze that tells "}else{" from the rest: failure Overflow.
  enum Kind : uint8_t { Nothing, Command, Assign, Else, EndMark, TooLong };
  Kind kind = Nothing;
  int command = -1;            // index into the command table
  CommandCode code = nullptr;  // the command's code (it may put other code here); null for an unknown word
  Text word;                   // the command word in lower case
  Text wordAsWritten;
  Text argument;               // the text after the command word
  uint32_t skip = 0;           // leading blanks
  std::unique_ptr<CompiledExpr> argumentExpr;
  std::unique_ptr<CompiledAssign> assign;
  // Where skipping a block from this statement ends: a false /if's block, or
  // the block after "}else{". The first skip scans the statements and keeps
  // the counter it started from, the counter it stopped at and the lines it
  // passed; they stay right because statements never change until the next
  // LoadScript, which drops this cache with them. A scan that fails keeps
  // nothing.
  BlockSkip falseBlock, elseBlock;
  // The target of the last result this command stored and its name, so that
  // storing under the same name again needs no search. A compiled target
  // depends on nothing but its name (its entry is checked against the store).
  Text resultName;
  std::shared_ptr<const CompiledAssign> resultTarget;
  // What commands keep about their statement, found by its first run. It
  // depends on nothing but the statement's text and the labels, which change
  // only with the next LoadScript, which drops this cache with them.
  LabelPlace jump;                       // /go and /gosub: where their label is
  std::unique_ptr<Condition> condition;  // /if: its analysed condition
  // /repeat: its loop variable's assignment, analysed once (null when the
  // name needs the general path, such as a name holding "=").
  std::optional<std::shared_ptr<const CompiledAssign>> loopTarget;
  StatementCache();
  ~StatementCache();
};

struct Statement {
  Text text;
  bool endsLine = false;
  // Filled lazily; a new LoadScript replaces the statements and with them the caches.
  mutable std::unique_ptr<StatementCache> cache;
  mutable std::unique_ptr<CompiledExpr> wholeExpr;  // the statement used as an argument
  mutable std::unique_ptr<Text> squeezed;           // SqueezeSpaces of the text, for block skips
  const Text& Squeezed() const;
  Statement();
  ~Statement();
  Statement(Statement&&) noexcept;
  Statement& operator=(Statement&&) noexcept;
};

extern const Statement kEmptyStatement;  // the entries after the script

struct Label {
  Text name;
  int32_t statement = 0;
  int32_t line = 0;
};

struct ReturnEntry { int32_t statement = 0, line = 0; };
struct LoopEntry {
  int32_t statement = 0, line = 0;
  Text name;
  int32_t endValue = 0;
  // The loop variable's assignment, analysed once by /repeat (null when the
  // name needs the general path, such as a name holding "=").
  std::shared_ptr<const CompiledAssign> assign;
};
struct LinkEntry { int32_t statement = 0, line = 0; Text path; };

// Told of statements as the main loop starts them, when it asks to be: for
// tracing, limits on a run and stop requests. OnStatement runs before the
// statement and returns how many statements later it wants to be told again
// (at least 1); it may end the run by throwing.
class StatementWatch {
 public:
  virtual ~StatementWatch() = default;
  virtual int64_t OnStatement(const Statement& st) = 0;
  // The script waits (a yield, a step of /delay); may end the run by throwing.
  virtual void OnWait() {}
  // A value has just been stored (Interpreter::WatchStores): into the
  // variable `name`, or into element `element` of the array `name` (-1 for a
  // variable).
  virtual void OnStore(TextView name, int32_t element, const Value& value) {
    (void)name, (void)element, (void)value;
  }
};

// Finds a command word (lower case) and gives its code; provided by the command layer.
class CommandSet {
 public:
  virtual ~CommandSet() = default;
  virtual int Find(TextView lowerWord) const = 0;  // -1 when the word is unknown
  virtual CommandCode Code(int index) const = 0;
  void* context = nullptr;  // handed to every command's code
};

// The largest script file: 10000 statements of a few hundred characters
// each are far below it.
constexpr size_t kMaxScriptBytes = size_t(8) << 20;

class Interpreter {
 public:
  Interpreter();
  ~Interpreter();

  // --- state ---
  std::vector<Statement> statements;  // entry i at index i-1; entries after the script are empty
  std::vector<Label> labels;
  std::unordered_map<Text, int> labelIndex;  // first label of each name
  int32_t statementCounter = 0;
  int32_t lineNumber = 1;
  Text scriptPath;
  bool scrambledMode = false;
  // The script loaded last is valid UTF-8 with characters beyond ASCII:
  // saved in the wrong encoding, which the error boxes point out.
  bool scriptLooksUtf8 = false;
  Text scriptFolder;
  Text programFolder;  // ends with "/"
  // The characters of the names the system gave this run that CP932 lacks,
  // each carried by a code of its own (declared before `files`, which uses it).
  NameCodes names;
  GameFiles files;     // every file a script names is opened through it
#ifdef QLUMEN_STATEMENT_BUDGET
  int64_t statementBudget = 0;  // statements the main loop may still run; 0 no limit
#endif
  // Everything the script can make grow takes its memory from here (the
  // variables, and the machine's pages); declared before what uses it.
  MemoryBudget memory;
  VariableStore vars{memory};

  int blockDepth = 0;
  int elseDepth = 0;
  // The script has run to its end and the window waits to be closed.
  bool ended = false;

  // The watch told of statements (none: never asked), and how many
  // statements are left before it is told again.
  StatementWatch* watch = nullptr;
  int64_t watchCountdown = INT64_MAX;
  // Told of every store, when one is given (a trace). Null otherwise: the
  // general door tests it, and the fast doors stay shut while it is set.
  StatementWatch* storeWatch = nullptr;
  // Every store from now on is told to `w` (null: none is). While one is,
  // no reference keeps a plain variable's slot, so KeptSlot finds nothing
  // and every store takes the general door, which tells the watch.
  void WatchStores(StatementWatch* w);

  // --- the gosub, loop and link stacks ---
  // /gosub: keeps where to return (ScriptError when 20 are kept).
  void PushReturn();
  // /ret: back to the place the last /gosub kept (ScriptError when none).
  void PopReturn();
  // /repeat: a loop from here (ScriptError when 10 are open).
  void PushLoop(const Text& name, int32_t endValue, std::shared_ptr<const CompiledAssign> assign);
  // The innermost loop (ScriptError when none is open).
  const LoopEntry& InnermostLoop() const {
    if (loopDepth_ == 0) NoLoop();
    return loopStack_[loopDepth_ - 1];
  }
  // The innermost loop ends.
  void PopLoop();
  int LoopDepth() const { return loopDepth_; }
  // /link: keeps where to come back to (ScriptError when 20 are kept).
  void PushLink();
  // /retlnk: the script that linked the running one loaded again and
  // continued after its /link (ScriptError when none).
  void ReturnFromLink();

  // --- operations ---
  // Advances StatementCounter and returns that entry (failure BadSubscript past the last entry).
  const Statement& FetchStatement() {
    // Inside the script one test covers both limits: a script holds at most kMaxStatements.
    if (size_t(statementCounter) < statements.size()) {
      const Statement& st = statements[statementCounter++];
      if (st.endsLine) ++lineNumber;
      return st;
    }
    return FetchOutsideScript();
  }
  const Statement& CurrentEntry() const;  // the entry StatementCounter points at
  static bool IsEndMark(const Text& t) { return t.size() == 1 && t[0] == 0; }

  Value EvaluateExpression(TextView text);
  // Evaluates a statement's whole text as an argument, through its cache.
  Value EvaluateStatement(const Statement& st);
  // The same read as a number (ToNumber of the value), without building a
  // value when the result is a number.
  double StatementNumber(const Statement& st);
  // An expression read as a number, as StatementNumber reads a statement.
  double ExpressionNumber(const CompiledExpr& e);
  // A statement's whole text as an expression, analysed once.
  const CompiledExpr& StatementExpr(const Statement& st);
  void AssignVariable(TextView text, bool allowReserved);
  Value ReadVariable(TextView reference);

  // Reads ScriptPath (fills statements and labels, sets ScriptFolder and $@form).
  // A missing file is failure FileNotFound. The scrambled-header mismatch throws ScrambledHeaderEx.
  void LoadScript();
  // Runs statements until the EndMark.
  void MainLoop(CommandSet& commands);

  // Label lookup and jump (ScriptError when missing).
  void JumpToLabel(TextView label);
  // Skip the block of a false /if, or the block after "}else{". The skip is
  // kept in `statement` (when given) for its next runs.
  void SkipFalseBlock(StatementCache* statement);
  void SkipElseBlock(StatementCache* statement);

  // Clears stacks and variables (the six special ones keep their values).
  void ResetForNewScript();

  // The line shown in the ScriptError box.
  int32_t ErrorLine() const;
  // For the error boxes: the statement MainLoop started last (from its first
  // non-blank character), and the command word of the last command or
  // assignment among them ("演算" for an assignment). Both survive a
  // LoadScript that replaces the statements they come from.
  TextView CurrentStatement() const;
  TextView CurrentCommand() const;
  // ---- Storing. Every store goes through one of two doors: KeptSlot
  // (expression.hpp), a plain variable found before, or the general door
  // below, which repeats every check in order. Both give the same result.
  // Only the general door tells storeWatch; while one is set, KeptSlot finds nothing.
  // Runs a compiled assignment: the subscript, then the value, then the store.
  void RunAssign(const CompiledAssign& a, bool allowReserved);
  // Analyses "target=..." once, for a command that stores into the same target
  // many times; null when the text holds no "=" or its target is too long.
  static std::shared_ptr<const CompiledAssign> CompileTarget(TextView target);
  // Stores `value` as AssignVariable(target + "=" + a text that evaluates to
  // `value`) would: the target's subscript is evaluated, then every check runs.
  void AssignValue(const CompiledAssign& a, Value value, bool allowReserved);
  // AssignValue of a number.
  void AssignNumber(const CompiledAssign& a, double number, bool allowReserved);
  // AssignValue without trying the kept slot first: the general door itself.
  void StoreValue(const CompiledAssign& a, Value value, bool allowReserved);
  // A command's result stored as AssignVariable(target + "=" + value text)
  // would store it, where the value text is a whole number's digits (the
  // number below 10^15 in size) or a text between double quotes that holds
  // no double quote or "}". False, with nothing done, for a target holding
  // "=" or too long, or a value outside those forms: the caller then builds
  // the assignment text. The target's analysis is kept in `statement` (when
  // given) for its next runs.
  bool StoreResult(StatementCache* statement, const Text& target, double number, bool allowReserved);
  bool StoreResult(StatementCache* statement, const Text& target, TextView text, bool allowReserved);
  // Reads the target of a compiled assignment as ReadVariable(target) would;
  // the reference stays valid until the next assignment.
  const Value& ReadTarget(const CompiledAssign& a);

 private:
  std::array<ReturnEntry, kReturnStackSize> returnStack_{};
  int subroutineDepth_ = 0;
  std::array<LoopEntry, kLoopStackSize> loopStack_{};
  int loopDepth_ = 0;
  std::array<LinkEntry, kLinkStackSize> linkStack_{};
  int linkDepth_ = 0;
  [[noreturn, gnu::noinline]] static void NoLoop();

  const Statement* running_ = nullptr;        // the statement MainLoop started last
  const StatementCache* command_ = nullptr;   // the last command or assignment among them
  Text keptStatement_, keptCommand_;          // their texts once the statements are replaced
  [[noreturn]] static void FetchBeyondEnd();
  const Statement& FetchOutsideScript();
  // Targets of the assignment texts that commands build, analysed once.
  struct TextHash {
    using is_transparent = void;
    size_t operator()(TextView t) const { return std::hash<TextView>{}(t); }
  };
  std::unordered_map<Text, std::shared_ptr<const CompiledAssign>, TextHash, std::equal_to<>> assignTargets_;
  // The general door's steps: the target's checks and subscript, then the
  // store into the variable or element found (declaring a new variable).
  Value TargetSubscript(const CompiledAssign& a);
  void StoreAt(const CompiledAssign& a, const Value& subscript, Value v, bool allowReserved);
  // Tells storeWatch of a store StoreAt made.
  [[gnu::noinline]] void TellStore(const VariableRef& t, int32_t sub, const Value& stored);
  // The analysed target of a "target=" text, kept in assignTargets_.
  const CompiledAssign& TargetOf(TextView target);
  const CompiledAssign* ResultTarget(StatementCache* statement, const Text& target);
};

}  // namespace qlumen
