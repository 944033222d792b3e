// The interpreter's state for a whole run: the loaded script (StatementList,
// LabelTable), the counters, the variable store, the flow-control stacks, and
// the operations every command builds on (FetchStatement, EvaluateExpression,
// AssignVariable, LoadScript, MainLoop).
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/flow_stacks.hpp"
#include "core/game_files.hpp"
#include "core/text.hpp"
#include "core/value.hpp"
#include "core/variables.hpp"

namespace qlumen {

struct CompiledExpr;
struct CompiledAssign;
struct VariableRef;

struct StatementCache;

// A command's code as the main loop calls it: the command layer's own state
// (CommandSet::context) and the statement's cache, whose argument is the text
// after the command word. A command's first run may put its kept code in the
// cache for the next runs of the same statement.
using CommandCode = void (*)(void* context, StatementCache& statement);

constexpr int kMaxStatements = 10000;
constexpr int kMaxLabels = 1000;

// Where a block skip that started from one statement counter stopped, and how
// many lines it passed. End 0: not yet found.
struct BlockSkip {
  int32_t from = 0, end = 0, lines = 0;
};

// What a command keeps about its statement for the statement's next runs:
// a type the command declares in its own file, made by its first run. Core
// only holds it and drops it with the statement.
struct KeptData {
  virtual ~KeptData() = default;
};

// What a statement was found to be the first time it ran.
struct StatementCache {
  // TooLong: kScanLimit characters or more after its leading blanks, too
  // long for the squeeze that tells "}else{" from the rest: failure Overflow.
  enum Kind : uint8_t { Nothing, Command, Assign, Else, EndMark, TooLong };
  Kind kind = Nothing;
  int command = -1;            // index into the command table
  CommandCode code = nullptr;  // the command's code (its kept code after its first run); a failure for an unknown word
  Text word;                   // the command word in lower case
  Text wordAsWritten;
  Text argument;               // the text after the command word
  uint32_t skip = 0;           // leading blanks
  std::unique_ptr<CompiledExpr> argumentExpr;
  std::unique_ptr<CompiledAssign> assign;
  // A "}else{" statement: where skipping its block ends. The first skip
  // scans the statements and keeps the counter it started from, the counter
  // it stopped at and the lines it passed; they stay right because
  // statements never change until the next LoadScript, which drops this
  // cache with them. A scan that fails keeps nothing.
  BlockSkip elseBlock;
  // The command's own: it depends on nothing but the statement's text and
  // the labels, which change only with the next LoadScript, which drops
  // this cache with them.
  std::unique_ptr<KeptData> kept;
  StatementCache();
  ~StatementCache();
  StatementCache& operator=(StatementCache&&) noexcept;
};

struct Statement {
  Text text;
  bool endsLine = false;
  // The main loop has run it before. Its first run analyses it into the
  // interpreter's scratch cache and keeps nothing (most statements of a
  // script run once); its second run keeps its analysis in `cache`, as does
  // a first run that a StatementWatch is told of.
  mutable bool ranBefore = false;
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

// The loaded script as its texts: each statement's text and whether it ends
// its line, and the labels. Saved states of the same load share one.
struct ScriptTexts {
  std::vector<std::pair<Text, bool>> statements;
  std::vector<Label> labels;
};

// Everything the rest of a run depends on that the interpreter holds: the
// loaded script, the counters, the variables, the flow stacks and the name
// codes. What the statements' caches hold is not in it: they are made again
// from the texts when needed.
struct InterpreterState {
  std::shared_ptr<const ScriptTexts> script;
  int32_t statementCounter = 0;
  int32_t lineNumber = 1;
  Text scriptPath, scriptFolder;
  bool scrambledMode = false, scriptLooksUtf8 = false, ended = false;
  int blockDepth = 0, elseDepth = 0;
  NameCodes names;
  VariableStore::Saved vars;
  FlowStacks flow;
  Text currentStatement, currentCommand;  // for the error boxes
};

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
  // The run is about to end with an error box showing `boxText`, with the
  // interpreter's state as the failure left it. False: the run ends without
  // the box (a debugger that was told to end it). Throws nothing of the
  // run's own (a debugger taking the run back throws its own exception).
  virtual bool OnFailure(const std::string& boxText) {
    (void)boxText;
    return true;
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
  // general door tests it, and the fast door stays shut while it is set.
  StatementWatch* storeWatch = nullptr;
  // Every store from now on is told to `w` (null: none is). While one is,
  // no reference keeps a plain variable's slot, so StoreKept takes nothing
  // and every store takes the general door, which tells the watch.
  void WatchStores(StatementWatch* w);

  // --- the gosub, loop and link stacks (FlowStacks), at the present place ---
  // /gosub: keeps where to return (ScriptError when 20 are kept).
  void PushReturn() { flow_.PushReturn(statementCounter, lineNumber); }
  // /ret: back to the place the last /gosub kept (ScriptError when none).
  void PopReturn() {
    ReturnEntry place = flow_.PopReturn();
    lineNumber = place.line;
    statementCounter = place.statement;
  }
  // /repeat: a loop from here (ScriptError when 10 are open).
  void PushLoop(const Text& name, int32_t endValue, std::shared_ptr<const CompiledAssign> assign) {
    flow_.PushLoop({statementCounter, lineNumber, name, endValue, std::move(assign)});
  }
  // The innermost loop (ScriptError when none is open).
  const LoopEntry& InnermostLoop() const { return flow_.InnermostLoop(); }
  // The innermost loop ends.
  void PopLoop() { flow_.PopLoop(); }
  int LoopDepth() const { return flow_.LoopDepth(); }
  // The entries in use of each stack, oldest first (for a debugger's view).
  std::span<const ReturnEntry> ReturnEntries() const { return flow_.Returns(); }
  std::span<const LoopEntry> LoopEntries() const { return flow_.Loops(); }
  std::span<const LinkEntry> LinkEntries() const { return flow_.Links(); }
  // /link: keeps where to come back to (ScriptError when 20 are kept).
  void PushLink() { flow_.PushLink(statementCounter, lineNumber, scriptPath); }
  // /retlnk: the script that linked the running one loaded again and
  // continued after its /link (ScriptError when none).
  void ReturnFromLink();
  const FlowStacks& Flow() const { return flow_; }

  // --- the run's state saved and put back ---
  // Between two statements, or from a StatementWatch's OnStatement, where
  // the state saved is the one before that statement was fetched: running
  // on from it runs that statement first.
  InterpreterState Save() const;
  // Puts a saved state back. Every slot a reference kept is given up (the
  // store's generation moves on), and the statements keep their caches only
  // when the script loaded is the saved one; the memory budget counts what
  // the variables hold now. The watches stay as they are.
  void Restore(const InterpreterState& state);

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
  // value when the result is a number (inline in core/expression.hpp).
  double StatementNumber(const Statement& st);
  // An expression read as a number, as StatementNumber reads a statement
  // (inline in core/expression.hpp).
  double ExpressionNumber(const CompiledExpr& e);
  // A statement's whole text as an expression, analysed once.
  const CompiledExpr& StatementExpr(const Statement& st) {
    if (st.wholeExpr) return *st.wholeExpr;
    return AnalyseStatementExpr(st);
  }
  // Runs an assignment text "target=value" (the text level of storing, as
  // commands such as /strade build it): through the general door.
  void AssignVariable(TextView text, bool allowReserved);
  Value ReadVariable(TextView reference);

  // Reads ScriptPath (fills statements and labels, sets ScriptFolder and $@form).
  // A missing file is failure FileNotFound. The scrambled-header mismatch throws ScrambledHeaderEx.
  void LoadScript();
  // Runs statements until the EndMark.
  void MainLoop(CommandSet& commands);
  // Runs statements, in the browser build at most `count` of them; false
  // when it met the EndMark.
  bool MainLoopPass(CommandSet& commands, int count);

  // Label lookup and jump (ScriptError when missing).
  void JumpToLabel(TextView label);
  // Skip the block of a false condition, or the block after "}else{". The
  // skip is kept in `keep` (when given) for the next skip from the same place.
  void SkipFalseBlock(BlockSkip* keep);
  void SkipElseBlock(BlockSkip* keep);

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
  // ---- Storing. Every store goes through one of two doors, which give the
  // same result: the fast door StoreKept, which takes only the usual store
  // into a plain variable found before, and the general door Store, which
  // repeats every check in order and tells storeWatch. Use them as
  //   if (!in.StoreKept(a, x, false)) in.Store(a, Value::Num(x), false);
  //
  // The fast door (core/expression.hpp): `number` into the variable `a`
  // stores into when it is a plain variable found before under the store's
  // present generation, holding a number, and may be written now (a "$@"
  // name only when allowReserved); `text` into such a variable holding
  // either kind when the text fits the room the variable's text has
  // already. False, with nothing done, when it cannot take the store; never
  // taken while a store watch is set.
  bool StoreKept(const CompiledAssign& a, double number, bool allowReserved);
  bool StoreKept(const CompiledAssign& a, TextView text, bool allowReserved);
  // The general door: stores `value` as AssignVariable(target + "=" + a text
  // that evaluates to `value`) would: the target's subscript is evaluated,
  // then every check runs. Without a value, the assignment's own value text
  // is evaluated after the subscript, as an assignment statement runs.
  void Store(const CompiledAssign& a, Value value, bool allowReserved);
  void Store(const CompiledAssign& a, bool allowReserved);
  // The analysed target of a "target=" text, kept for the run (a command
  // storing into the same name many times analyses it once); null when the
  // target holds "=" or is too long, which only the text path reports.
  std::shared_ptr<const CompiledAssign> TargetOf(TextView target);
  // Reads the target of a compiled assignment as ReadVariable(target) would;
  // the reference stays valid until the next assignment.
  const Value& ReadTarget(const CompiledAssign& a);
  // The same read where StoreKept would store (core/expression.hpp): the
  // variable when it is a plain variable found before under the store's
  // present generation; null otherwise, when ReadTarget reads it.
  const Value* ReadKept(const CompiledAssign& a) const;

 private:
  FlowStacks flow_;
  // The statement the watch is being told of (null at any other time).
  const Statement* told_ = nullptr;
  [[gnu::noinline]] int64_t TellWatch(const Statement& st);
  // The texts of the script loaded, as the last Save made them.
  mutable std::shared_ptr<const ScriptTexts> savedScript_;
  bool LoadedIs(const ScriptTexts& texts) const;

  [[gnu::noinline]] const CompiledExpr& AnalyseStatementExpr(const Statement& st);
  // ExpressionNumber of an expression whose places are not kept or that
  // meets a text.
  [[gnu::noinline]] double ExpressionNumberSlow(const CompiledExpr& e);
  const Statement* running_ = nullptr;        // the statement MainLoop started last
  const StatementCache* command_ = nullptr;   // the last command or assignment among them
  // The analysis of a statement's first run, made again for each (see
  // Statement::ranBefore), and the analysis of a statement's run.
  StatementCache scratch_;
  StatementCache* Analyse(const Statement& st, CommandSet& commands);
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
};

}  // namespace qlumen
