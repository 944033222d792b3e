// The interpreter: the main loop, fetching statements, evaluating texts,
// labels and block skipping. The loader is in loader.cpp, storing in
// assign.cpp, the gosub, loop and link stacks in stacks.cpp.
#include "core/interpreter.hpp"
#include "core/loader.hpp"

#include "core/expression.hpp"
#include "core/failure.hpp"

namespace qlumen {

StatementCache::StatementCache() = default;
StatementCache::~StatementCache() = default;
StatementCache& StatementCache::operator=(StatementCache&&) noexcept = default;
Statement::Statement() = default;
Statement::~Statement() = default;
Statement::Statement(Statement&&) noexcept = default;
Statement& Statement::operator=(Statement&&) noexcept = default;

const Text& Statement::Squeezed() const {
  if (!squeezed) squeezed = std::make_unique<Text>(SqueezeSpaces(text));
  return *squeezed;
}

Interpreter::Interpreter() {
  statements.reserve(kMaxStatements);
  files.UseNames(&names);
}
Interpreter::~Interpreter() = default;

namespace {

const Text& CalculationWord() {
  static const Text word = FromUtf8("演算");
  return word;
}

}  // namespace

const Statement kEmptyStatement;

void Interpreter::FetchBeyondEnd() { RunTimeFailure(Failure::BadSubscript); }

// FetchStatement past the script's last entry: the empty entries up to the
// last possible one, then failure BadSubscript.
const Statement& Interpreter::FetchOutsideScript() {
  if (statementCounter >= kMaxStatements) FetchBeyondEnd();
  ++statementCounter;
  const Statement& st = size_t(statementCounter) <= statements.size() ? statements[statementCounter - 1]
                                                                       : kEmptyStatement;
  if (st.endsLine) ++lineNumber;
  return st;
}

const Statement& Interpreter::CurrentEntry() const {
  if (statementCounter >= 1 && size_t(statementCounter) <= statements.size())
    return statements[statementCounter - 1];
  return kEmptyStatement;
}

int32_t Interpreter::ErrorLine() const {
  return CurrentEntry().endsLine ? lineNumber - 1 : lineNumber;
}

TextView Interpreter::CurrentStatement() const {
  if (!running_) return keptStatement_;
  // From its first non-blank character, as the statement's analysis skips.
  const size_t k = running_->text.find_first_not_of(u' ');
  return TextView(running_->text).substr(k == Text::npos ? running_->text.size() : k);
}

TextView Interpreter::CurrentCommand() const {
  if (!command_) return keptCommand_;
  return command_->kind == StatementCache::Assign ? TextView(CalculationWord()) : TextView(command_->word);
}

Value Interpreter::EvaluateExpression(TextView text) {
  auto e = CompileExpression(text);
  return Evaluate(*this, *e);
}

const CompiledExpr& Interpreter::AnalyseStatementExpr(const Statement& st) {
  st.wholeExpr = CompileExpression(st.text);
  return *st.wholeExpr;
}

Value Interpreter::EvaluateStatement(const Statement& st) { return Evaluate(*this, StatementExpr(st)); }

namespace {

// A text met: evaluated again as a value, which reading allows.
[[gnu::noinline]] double NumberOfValue(Interpreter& in, const CompiledExpr& e) { return ToNumber(Evaluate(in, e)); }

}  // namespace

double Interpreter::ExpressionNumberSlow(const CompiledExpr& e) {
  // Two kept operands and one operator, the usual argument that is not a
  // single operand.
  if (e.placesAt == vars.generation && e.operatorCount == 1) {
    const Value* a = e.places[0].value;
    const Value* b = e.places[1].value;
    if (!a->isText && !b->isText) return ThroughTextForm(CombineStep(e.operators[0], a->number, b->number));
  }
  double x;
  if (EvaluateNumber(*this, e, x)) [[likely]]
    return ThroughTextForm(x);
  return NumberOfValue(*this, e);
}

// ---------------------------------------------------------------- running

namespace {

// SqueezeSpaces(s) == "}else{", without building the squeezed text.
bool IsElse(TextView s) {
  static constexpr char16_t kElse[] = u"}else{";
  size_t k = 0;
  bool inside = false;
  for (Char c : s) {
    if (c == u'"') inside = !inside;
    else if (c == u' ' && !inside) continue;
    if (k == 6 || c != kElse[k]) return false;
    ++k;
  }
  return k == 6;
}

// The code of an unknown command word.
[[noreturn]] void UnknownCommand(void*, StatementCache& c) {
  ScriptError(ToUtf8(c.wordAsWritten) + " という命令は存在しません。");
}

// What a statement is, into a cache made afresh.
void AnalyseStatement(StatementCache* c, const Statement& st, CommandSet& commands) {
  size_t k = st.text.find_first_not_of(u' ');
  if (k == Text::npos) k = st.text.size();
  c->skip = uint32_t(k);
  TextView s = TextView(st.text).substr(k);
  if (Interpreter::IsEndMark(st.text)) {
    c->kind = StatementCache::EndMark;
  } else if (s.size() >= kScanLimit) {
    c->kind = StatementCache::TooLong;
  } else if (IsElse(s)) {
    c->kind = StatementCache::Else;
  } else if (!s.empty() && s[0] == u'/') {
    c->kind = StatementCache::Command;
    size_t blank = s.find(u' ');
    c->wordAsWritten = Text(s.substr(0, blank));
    if (blank != TextView::npos) c->argument = Text(s.substr(blank + 1));
    c->word = LowerCase(c->wordAsWritten);
    c->command = commands.Find(c->word);
    c->code = c->command >= 0 ? commands.Code(c->command) : UnknownCommand;
  } else if (!s.empty() && s[0] == u'$') {
    c->kind = StatementCache::Assign;
    c->assign = CompileAssign(s);
  }
}

}  // namespace

// A statement's first run analyses it into the scratch cache, its second
// run into a cache of its own that it keeps. A statement the watch is about
// to be told of keeps it from its first run: the watch may look at it.
StatementCache* Interpreter::Analyse(const Statement& st, CommandSet& commands) {
  if (st.ranBefore || watchCountdown <= 1) {
    st.cache = std::make_unique<StatementCache>();
    AnalyseStatement(st.cache.get(), st, commands);
    return st.cache.get();
  }
  st.ranBefore = true;
  // The error box names the last command or assignment run: its word is
  // kept before the scratch cache holds another statement.
  if (command_ == &scratch_) {
    keptCommand_ = Text(CurrentCommand());
    command_ = nullptr;
  }
  scratch_ = StatementCache();
  AnalyseStatement(&scratch_, st, commands);
  return &scratch_;
}

// The statements run in passes of a few thousand, each a new call: a
// WebAssembly engine (the browser build) moves a function to its optimised
// code only when it is called again, never in the middle of a call, so a
// script that never ends its loop would otherwise run unoptimised to its end.
// Natively the loop never counts: one pass runs to the end (counting each
// statement cost B1 3 % more instructions).
void Interpreter::MainLoop(CommandSet& commands) {
  while (MainLoopPass(commands, 4096)) {
  }
}

[[gnu::noinline]] bool Interpreter::MainLoopPass(CommandSet& commands, [[maybe_unused]] int count) {
  void* const context = commands.context;
  for (;;) {
#ifdef __EMSCRIPTEN__
    if (count-- == 0) return true;
#endif
#ifdef QLUMEN_STATEMENT_BUDGET
    // Fuzzing builds: a run ends quietly after this many statements.
    if (statementBudget > 0 && --statementBudget == 0) throw ProgramEnd{};
#endif
    const Statement& st = FetchStatement();
    StatementCache* c = st.cache.get();
    if (!c) c = Analyse(st, commands);
    const StatementCache::Kind kind = c->kind;
    if (kind == StatementCache::EndMark) return false;
    // What the error boxes show is read from these when needed.
    running_ = &st;
    if (--watchCountdown <= 0) [[unlikely]]
      watchCountdown = watch ? TellWatch(st) : INT64_MAX;
    switch (kind) {
      case StatementCache::Nothing:
      case StatementCache::EndMark: break;
      case StatementCache::TooLong: RunTimeFailure(Failure::Overflow);
      case StatementCache::Else:
        elseDepth = blockDepth + 1;
        SkipElseBlock(&c->elseBlock);
        break;
      case StatementCache::Command:
        command_ = c;
        c->code(context, *c);
        break;
      case StatementCache::Assign: {
        command_ = c;
        // A number into a variable found before that holds a number takes
        // the fast door. A plain target's value is evaluated before anything
        // else about the store, so the general door can be given the number;
        // anything else is evaluated there (evaluating again changes nothing).
        const CompiledAssign& a = *c->assign;
        double number;
        if (a.plain && EvaluateNumber(*this, *a.value, number)) {
          if (!StoreKept(a, number, false)) Store(a, Value::Num(number), false);
          break;
        }
        Store(a, false);
        break;
      }
    }
  }
  return true;
}

void Interpreter::JumpToLabel(TextView label) {
  if (label.size() >= kScanLimit) RunTimeFailure(Failure::Overflow);
  Text name = LabelNameOf(label);
  auto it = labelIndex.find(name);
  if (it == labelIndex.end()) ScriptError(ToUtf8(name, &names) + "というラベルは存在しません");
  const Label& l = labels[it->second];
  lineNumber = l.line;
  statementCounter = l.statement;
}

namespace {

// Skips a block: to the end of the skip kept in `skip` from the same counter
// when there is one; else statements are fetched until `stops` says the
// last one ends the block, and the skip is kept (when `skip` is given). The
// end mark inside the block is a script error.
template <typename Stops>
void SkipBlock(Interpreter& in, BlockSkip* skip, Stops stops) {
  const int32_t from = in.statementCounter;
  if (skip && skip->end > 0 && skip->from == from) {
    in.statementCounter = skip->end;
    in.lineNumber += skip->lines;
    return;
  }
  const int32_t startLine = in.lineNumber;
  for (;;) {
    const Statement& st = in.FetchStatement();
    // Each skipped statement is squeezed whole, leading blanks included.
    if (st.text.size() >= kScanLimit) RunTimeFailure(Failure::Overflow);
    if (Interpreter::IsEndMark(st.text)) ScriptError("[ } ]が存在しません。");
    if (stops(st.Squeezed())) break;
  }
  if (skip) *skip = {from, in.statementCounter, in.lineNumber - startLine};
}

}  // namespace

// The block ends where the depth is back to 0, which is where a kept skip
// leaves it too.
void Interpreter::SkipFalseBlock(BlockSkip* keep) {
  blockDepth = 0;
  SkipBlock(*this, keep, [this](const Text& s) {
    bool closes = !s.empty() && s.back() == u'}';
    // The stop test uses the depth before this statement is counted.
    if (blockDepth == 0 && (closes || s.find(u"}else{") != Text::npos)) return true;
    if (s.size() >= 3 && s.compare(0, 3, u"/if") == 0) ++blockDepth;
    if (closes) --blockDepth;
    return false;
  });
}

// The scan ends when elseDepth comes back to blockDepth, which it does not
// change: where it ends does not depend on either depth.
void Interpreter::SkipElseBlock(BlockSkip* keep) {
  SkipBlock(*this, keep, [this](const Text& s) {
    if (s.find(u'{') != Text::npos) ++elseDepth;
    if (s.find(u'}') != Text::npos) --elseDepth;
    return elseDepth == blockDepth;
  });
  elseDepth = blockDepth;
}

int64_t Interpreter::TellWatch(const Statement& st) {
  told_ = &st;
  struct Done {
    const Statement*& told;
    ~Done() { told = nullptr; }
  } done{told_};
  return watch->OnStatement(st);
}

void Interpreter::ResetForNewScript() {
  flow_.Reset();
  blockDepth = elseDepth = 0;
  vars.ResetToSpecials();
}

}  // namespace qlumen
