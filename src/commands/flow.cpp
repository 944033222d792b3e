// Flow control: jumps, subroutines, conditions, loops, chaining, waiting
// and ending, and /array.
#include <memory>

#include "commands/handlers.hpp"
#include "core/expression.hpp"
#include "core/failure.hpp"

namespace qlumen {

// ------------------------------------------------------------ jumps

namespace {

// What /go and /gosub keep about their statement: where its label is, found
// by the first jump. Labels change only when LoadScript replaces the
// statements, and this cache with them. A label that is missing keeps nothing.
struct JumpTarget {
  int32_t statement, line;
};

// Jumps to the label of the running statement's argument `arg`; `find` jumps
// the first time (or for an argument that is not the statement's own).
template <typename Find>
void JumpThroughCache(Interpreter& in, const Text& arg, Find find) {
  StatementCache* cache = in.RunningCache();
  const bool own = cache && &cache->argument == &arg;
  if (own && cache->commandData) {
    const auto& t = *static_cast<const JumpTarget*>(cache->commandData.get());
    in.lineNumber = t.line;
    in.statementCounter = t.statement;
    return;
  }
  find();
  if (own) cache->commandData = std::make_shared<JumpTarget>(JumpTarget{in.statementCounter, in.lineNumber});
}

}  // namespace

void CmdGo(Machine& m, const Text& arg) {
  Interpreter& in = m.in;
  JumpThroughCache(in, arg, [&] { in.JumpToLabel(arg); });
}

void CmdGosub(Machine& m, const Text& arg) {
  Interpreter& in = m.in;
  if (in.subroutineDepth >= kReturnStackSize)
    ScriptError("サブルーチンの構造が深すぎます。\rサブルーチンの構造は最大20階層です。");
  in.returnStack[in.subroutineDepth++] = {in.statementCounter, in.lineNumber};
  JumpThroughCache(in, arg, [&] {
    // The label is examined before blanks are removed: a leading blank gets a "*" in front of it.
    Text label = arg;
    if (!label.empty() && label.back() == u'}') label.pop_back();
    if (label.empty() || label[0] != u'*') label.insert(label.begin(), u'*');
    in.JumpToLabel(label);
  });
}

void CmdRet(Machine& m, const Text&) {
  Interpreter& in = m.in;
  if (in.subroutineDepth == 0) ScriptError("/retの戻り先がありません。");
  ReturnEntry& top = in.returnStack[in.subroutineDepth - 1];
  in.lineNumber = top.line;
  int32_t statement = top.statement;
  top = {};
  --in.subroutineDepth;
  in.statementCounter = statement;
}

// ------------------------------------------------------------ /array

void CmdArray(Machine& m, const Text& arg) {
  VariableStore& vars = m.in.vars;
  // Array names are lower-cased like every other variable name, so elements
  // written with capitals find their array.
  Text name = LowerCase(SqueezeSpaces(arg));
  if (name.empty() || name[0] != u'$') name.insert(name.begin(), u'$');
  if (vars.FindSlot(name + u"[", true, 0) > 0)
    ScriptError("配列変数" + ToUtf8(name) + "は、すでに宣言されています。");
  Args a(m, arg);
  a.Raw();  // the name, taken above
  int32_t count = a.Number32();
  if (count <= 0) ScriptError("配列変数の個数には1以上の数を指定して下さい。");
  for (int32_t i = 0; i < count; ++i) {
    ++vars.slotCount;
    if (i == 0) vars.DeclareName(IntText(count) + name + u"[");
    if (vars.slotCount > kMaxSlots) ScriptError("変数用領域の容量オーバーです。");
    vars.Slot(vars.slotCount) = Value::Num(0);
  }
}

// ------------------------------------------------------------ /if

namespace {

struct Comparison {
  bool emptyOperand = false;
  Text op;
  enum Test : uint8_t { Equal, Differ, Less, Greater, AtLeast, AtMost, Unknown } test = Unknown;
  std::unique_ptr<CompiledExpr> left, right;
};

struct Condition {
  bool noBrace = false;
  enum { Single, And, Or } kind = Single;
  Comparison first, second;
};

Comparison CompileComparison(TextView s) {
  Comparison c;
  size_t pos = s.find_first_of(u"=<>!");
  if (pos == TextView::npos) pos = s.size();
  size_t end = pos;
  if (end < s.size()) {
    ++end;
    while (end < s.size() && (s[end] == u'=' || s[end] == u'<' || s[end] == u'>')) ++end;
  }
  c.op = Text(s.substr(pos, end - pos));
  const Text& op = c.op;
  if (op == u"=" || op == u"==") c.test = Comparison::Equal;
  else if (op == u"<>" || op == u"!=") c.test = Comparison::Differ;
  else if (op == u"<") c.test = Comparison::Less;
  else if (op == u">") c.test = Comparison::Greater;
  else if (op == u">=" || op == u"=>") c.test = Comparison::AtLeast;
  else if (op == u"<=" || op == u"=<") c.test = Comparison::AtMost;
  TextView left = s.substr(0, pos), right = s.substr(end);
  if (left.empty() || right.empty()) {
    c.emptyOperand = true;
    return c;
  }
  c.left = CompileExpression(left);
  c.right = CompileExpression(right);
  return c;
}

[[noreturn, gnu::noinline]] void EmptyCondition() { ScriptError("条件文が不適当です。"); }

[[noreturn, gnu::noinline]] void BadOperator(const Comparison& c) {
  ScriptError("[" + ToUtf8(c.op) + "] 判断記号が不適切です。");
}

// Both sides evaluated as values, left first, and compared.
[[gnu::noinline]] int CompareAsValues(Interpreter& in, const Comparison& c) {
  Value l = Evaluate(in, *c.left);
  Value r = Evaluate(in, *c.right);
  return CompareValues(l, r);
}

[[gnu::always_inline]] inline bool TestComparison(Interpreter& in, const Comparison& c) {
  if (c.emptyOperand) EmptyCondition();
  int cmp;
  double x, y;
  // Two numbers compare without building values; a text on either side
  // evaluates both again as values, which reading allows.
  if (EvaluateNumber(in, *c.left, x) && EvaluateNumber(in, *c.right, y)) {
    // Numbers are finite, so each test is one comparison.
    switch (c.test) {
      case Comparison::Equal: return x == y;
      case Comparison::Differ: return x != y;
      case Comparison::Less: return x < y;
      case Comparison::Greater: return x > y;
      case Comparison::AtLeast: return x >= y;
      case Comparison::AtMost: return x <= y;
      case Comparison::Unknown: BadOperator(c);
    }
  }
  cmp = CompareAsValues(in, c);
  switch (c.test) {
    case Comparison::Equal: return cmp == 0;
    case Comparison::Differ: return cmp != 0;
    case Comparison::Less: return cmp < 0;
    case Comparison::Greater: return cmp > 0;
    case Comparison::AtLeast: return cmp >= 0;
    case Comparison::AtMost: return cmp <= 0;
    case Comparison::Unknown: break;
  }
  BadOperator(c);
}

// A condition with "&&" or "||": both halves are always tested.
[[gnu::noinline]] bool TestBoth(Interpreter& in, const Condition& c) {
  bool a = TestComparison(in, c.first);
  bool b = TestComparison(in, c.second);
  return c.kind == Condition::And ? (a && b) : (a || b);
}

std::shared_ptr<Condition> CompileCondition(const Text& arg) {
  auto c = std::make_shared<Condition>();
  Text s = SqueezeSpaces(arg);
  size_t brace = s.find(u'{');
  if (brace == Text::npos) {
    c->noBrace = true;
    return c;
  }
  TextView cond = TextView(s).substr(0, brace);
  size_t split;
  if ((split = cond.find(u"&&")) != TextView::npos) {
    c->kind = Condition::And;
  } else if ((split = cond.find(u"||")) != TextView::npos) {
    c->kind = Condition::Or;
  }
  if (c->kind == Condition::Single) {
    c->first = CompileComparison(cond);
  } else {
    c->first = CompileComparison(cond.substr(0, split));
    c->second = CompileComparison(cond.substr(split + 2));
  }
  return c;
}

// The condition of an argument that is not the running statement's own, analysed for this run only.
[[gnu::noinline]] bool TestOtherCondition(Interpreter& in, const Text& arg) {
  std::shared_ptr<Condition> c = CompileCondition(arg);
  if (c->noBrace) ScriptError("/if文中で条件成立時の飛び先がありません。");
  return c->kind == Condition::Single ? TestComparison(in, c->first) : TestBoth(in, *c);
}

// A condition tested with every check, and its false block skipped.
[[gnu::noinline]] void IfTested(Interpreter& in, const Condition& c) {
  const bool holds = c.kind == Condition::Single ? TestComparison(in, c.first) : TestBoth(in, c);
  if (!holds) in.SkipFalseBlock();
}

// The number of an expression of one operand whose place is kept (not an
// array element); false for anything else, which then takes the full test.
inline bool KeptOperand(const Interpreter& in, const CompiledExpr& e, double& x) {
  if (e.directGeneration != in.vars.generation || e.elements || e.operatorCount != 0) return false;
  const Value* v = e.places[0].value;
  if (v->isText) return false;
  x = v->number;
  return true;
}

// /if once its statement's condition is analysed and kept: the statement's
// code from then on. Two kept operands compared as numbers are tested here.
void IfKept(void* machine, StatementCache& statement) {
  Interpreter& in = static_cast<Machine*>(machine)->in;
  const Condition& c = *static_cast<const Condition*>(statement.commandData.get());
  const Comparison& t = c.first;
  double x, y;
  if (c.kind != Condition::Single || t.emptyOperand || !KeptOperand(in, *t.left, x) || !KeptOperand(in, *t.right, y))
    return IfTested(in, c);
  bool holds;
  switch (t.test) {
    case Comparison::Equal: holds = x == y; break;
    case Comparison::Differ: holds = x != y; break;
    case Comparison::Less: holds = x < y; break;
    case Comparison::Greater: holds = x > y; break;
    case Comparison::AtLeast: holds = x >= y; break;
    case Comparison::AtMost: holds = x <= y; break;
    default: return IfTested(in, c);
  }
  if (!holds) in.SkipFalseBlock();
}

}  // namespace

void CmdIf(Machine& m, const Text& arg) {
  Interpreter& in = m.in;
  // The statement's own condition is analysed once and kept in its cache.
  StatementCache* cache = in.RunningCache();
  if (cache && &cache->argument == &arg) {
    if (!cache->commandData) cache->commandData = CompileCondition(arg);
    const Condition& c = *static_cast<const Condition*>(cache->commandData.get());
    if (c.noBrace) ScriptError("/if文中で条件成立時の飛び先がありません。");
    cache->code = IfKept;
    IfKept(&m, *cache);
    return;
  }
  if (!TestOtherCondition(in, arg)) in.SkipFalseBlock();
}

// ------------------------------------------------------------ loops

namespace {
// What /repeat keeps about its statement: the loop variable's assignment.
struct LoopTarget {
  explicit LoopTarget(std::shared_ptr<const CompiledAssign> a) : assign(std::move(a)) {}
  std::shared_ptr<const CompiledAssign> assign;
};
}  // namespace

void CmdRepeat(Machine& m, const Text& arg) {
  Interpreter& in = m.in;
  // The loop variable's assignment is analysed once per statement.
  std::shared_ptr<const CompiledAssign> assign;
  StatementCache* cache = in.RunningCache();
  if (cache && &cache->argument == &arg) {
    if (!cache->commandData) cache->commandData = std::make_shared<LoopTarget>(Interpreter::CompileTarget(arg));
    assign = std::static_pointer_cast<LoopTarget>(cache->commandData)->assign;
  } else {
    assign = Interpreter::CompileTarget(arg);
  }
  Args a(m, arg);
  Text name = a.Raw();
  int32_t start = a.Number32();
  int32_t end = a.Number32();
  if (name.empty() || name[0] != u'$') ScriptError("変数を指定して下さい。");
  if (in.loopDepth >= kLoopStackSize) ScriptError("ループの構造が深すぎます。\rループの構造は最大10階層です。");
  in.loopStack[in.loopDepth++] = {in.statementCounter, in.lineNumber, name, end, assign};
  if (assign) in.AssignValue(*assign, Value::Num(start), false);
  else in.AssignVariable(name + u"=" + IntText(start), false);
}

namespace {

[[noreturn, gnu::noinline]] void NoLoop() { ScriptError("ループが指定されていません。"); }

// /loop for a loop variable whose assignment could not be analysed: the
// variable is read and written under the name AssignVariable stores it by.
[[gnu::noinline]] void LoopByName(Interpreter& in, LoopEntry& top) {
  int32_t n = Whole32(in.ReadVariable(LowerCase(SqueezeSpaces(top.name))));
  if (n >= top.endValue) {
    top = {};
    --in.loopDepth;
    return;
  }
  in.lineNumber = top.line;
  in.AssignVariable(top.name + u"=" + IntText(int64_t(n) + 1), false);
  in.statementCounter = top.statement;
}

// /loop's general path: the loop variable found again and read with every check.
[[gnu::noinline]] void LoopSlow(Interpreter& in, LoopEntry& top) {
  if (!top.assign) {
    LoopByName(in, top);
    return;
  }
  const CompiledAssign& a = *top.assign;
  int32_t n = Whole32(in.ReadTarget(a));
  if (n >= top.endValue) {
    top = {};
    --in.loopDepth;
    return;
  }
  in.lineNumber = top.line;
  in.AssignNumber(a, double(int64_t(n) + 1), false);
  in.statementCounter = top.statement;
}

[[gnu::noinline]] void LoopEnds(Interpreter& in, LoopEntry& top) {
  top = {};
  --in.loopDepth;
}

}  // namespace

void CmdLoop(Machine& m, const Text&) {
  Interpreter& in = m.in;
  if (in.loopDepth == 0) NoLoop();
  LoopEntry& top = in.loopStack[in.loopDepth - 1];
  const CompiledAssign* a = top.assign.get();
  Value* slot = a ? KnownTarget(in, *a, false) : nullptr;
  // The usual loop variable, found before and holding a 32-bit whole number:
  // the slot the store would find is the one a read finds, so it is read and
  // counted in place.
  if (!slot || slot->isText) return LoopSlow(in, top);
  const double v = slot->number;
  const int32_t n = Truncate32(v);
  if (double(n) != v) return LoopSlow(in, top);
  if (n >= top.endValue) return LoopEnds(in, top);
  in.lineNumber = top.line;
  slot->number = double(int64_t(n) + 1);
  in.statementCounter = top.statement;
}

// ------------------------------------------------------------ chaining

void CmdLink(Machine& m, const Text& arg) {
  Interpreter& in = m.in;
  Args a(m, arg);
  Text path = a.TextArg();
  if (in.linkDepth >= kLinkStackSize)
    ScriptError("連結するファイルが多すぎます。\r連結できるファイルの最大数は20です。");
  in.linkStack[in.linkDepth++] = {in.statementCounter, in.lineNumber, in.scriptPath};
  in.scriptPath = path;
  in.LoadScript();
}

void CmdRetlnk(Machine& m, const Text&) {
  Interpreter& in = m.in;
  if (in.linkDepth == 0) ScriptError("連結しているファイルは存在しません。");
  LinkEntry top = in.linkStack[in.linkDepth - 1];
  in.scriptPath = top.path;
  in.LoadScript();
  in.lineNumber = top.line;
  in.statementCounter = top.statement;
  in.linkStack[in.linkDepth - 1] = {};
  --in.linkDepth;
}

// ------------------------------------------------------------ waiting and ending

void CmdDelay(Machine& m, const Text& arg) {
  Args a(m, arg);
  int64_t ms = a.Whole32();
  if (ms <= 0) return;
  Platform& p = m.platform;
  uint32_t start = p.TickCount();
  uint32_t now = start;
  bool first = true;
  while (int64_t(uint32_t(now - start)) < ms) {
    now = p.TickCount();
    if (first) {
      m.Yield();  // page 0 cannot change during the wait: show it once
      first = false;
    } else {
      p.ProcessEvents();
    }
    if (int64_t(uint32_t(now - start)) < ms) p.WaitStep(uint32_t(ms - int64_t(uint32_t(now - start))));
  }
}

void CmdExit(Machine& m, const Text&) {
  m.platform.MusicStop();
  m.platform.MusicClose();
  throw ProgramEnd{0};
}

}  // namespace qlumen
