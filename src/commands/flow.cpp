// Flow control: jumps, subroutines, conditions, loops, chaining, waiting
// and ending, and /array.
#include <memory>

#include "commands/handlers.hpp"
#include "core/condition.hpp"
#include "core/expression.hpp"
#include "core/failure.hpp"

namespace qlumen {

// ------------------------------------------------------------ jumps
//
// /go and /gosub find their label by their first run and keep where it is
// with the statement; from then on their kept code jumps there without a
// Call. Labels change only when LoadScript replaces the statements, and
// what they keep with them.

namespace {

// Where the label of a /go or /gosub statement is.
struct KeptJump final : KeptData {
  int32_t statement = 0, line = 0;
};

void JumpKept(Interpreter& in, StatementCache& statement) {
  const KeptJump& jump = KeptOf<KeptJump>(statement);
  in.lineNumber = jump.line;
  in.statementCounter = jump.statement;
}

// Keeps the place the statement has just jumped to.
void KeepJump(Call& call) {
  KeptJump& jump = call.Keep<KeptJump>();
  jump.statement = call.in.statementCounter;
  jump.line = call.in.lineNumber;
}

}  // namespace

void CmdGo(Call& call) {
  call.in.JumpToLabel(call.Argument());
  KeepJump(call);
}

void GoKept(Machine& machine, StatementCache& statement) { JumpKept(machine.in, statement); }

void CmdGosub(Call& call) {
  Interpreter& in = call.in;
  in.PushReturn();
  // The label is examined before blanks are removed: a leading blank gets a "*" in front of it.
  Text label = call.Argument();
  if (!label.empty() && label.back() == u'}') label.pop_back();
  if (label.empty() || label[0] != u'*') label.insert(label.begin(), u'*');
  in.JumpToLabel(label);
  KeepJump(call);
}

void GosubKept(Machine& machine, StatementCache& statement) {
  machine.in.PushReturn();
  JumpKept(machine.in, statement);
}

void CmdRet(Call& call) { call.in.PopReturn(); }

void RetKept(Machine& machine, StatementCache&) { machine.in.PopReturn(); }

// ------------------------------------------------------------ /array

void CmdArray(Call& call) {
  VariableStore& vars = call.in.vars;
  // Array names are lower-cased like every other variable name, so elements
  // written with capitals find their array.
  Text name = LowerCase(SqueezeSpaces(call.Raw()));
  if (name.empty() || name[0] != u'$') name.insert(name.begin(), u'$');
  if (vars.FindSlot(name + u"[", true, 0) > 0)
    ScriptError("配列変数" + ToUtf8(name) + "は、すでに宣言されています。");
  int32_t count = call.Number32();
  if (count <= 0) ScriptError("配列変数の個数には1以上の数を指定して下さい。");
  vars.DeclareArray(name, count);
}

// ------------------------------------------------------------ /if

namespace {

// An /if statement's condition, analysed once, and where skipping its block
// ends when the condition fails.
struct KeptIf final : KeptData {
  bool analysed = false;
  Condition condition;
  BlockSkip falseBlock;
};

[[noreturn, gnu::noinline]] void NoTarget() { ScriptError("/if文中で条件成立時の飛び先がありません。"); }

// A condition tested with every check, and its false block skipped.
[[gnu::noinline]] void IfTested(Interpreter& in, KeptIf& kept) {
  if (!TestCondition(in, kept.condition)) in.SkipFalseBlock(&kept.falseBlock);
}

}  // namespace

// The statement's condition is analysed once and kept with it.
void CmdIf(Call& call) {
  KeptIf& kept = call.Keep<KeptIf>();
  if (!kept.analysed) {
    kept.condition = std::move(*CompileCondition(call.Argument()));
    kept.analysed = true;
  }
  if (kept.condition.tooLong) RunTimeFailure(Failure::Overflow);
  if (kept.condition.noBrace) NoTarget();
  IfKept(call.machine, call.statement);
}

// Two kept operands compared as numbers are tested here.
void IfKept(Machine& machine, StatementCache& statement) {
  Interpreter& in = machine.in;
  KeptIf& kept = KeptOf<KeptIf>(statement);
  const Condition& c = kept.condition;
  const Comparison& t = c.first;
  double x, y;
  if (c.kind != Condition::Single || t.emptyOperand || !KeptOperand(in, *t.left, x) || !KeptOperand(in, *t.right, y))
    return IfTested(in, kept);
  if (!Passes(t, x, y)) in.SkipFalseBlock(&kept.falseBlock);
}

// ------------------------------------------------------------ loops

namespace {

// The loop variable's assignment of a /repeat statement, analysed once (null
// when the name needs the text path, such as a name holding "=").
struct KeptRepeat final : KeptData {
  bool analysed = false;
  std::shared_ptr<const CompiledAssign> assign;
};

}  // namespace

void CmdRepeat(Call& call) {
  Interpreter& in = call.in;
  KeptRepeat& kept = call.Keep<KeptRepeat>();
  if (!kept.analysed) {
    kept.assign = in.TargetOf(call.Argument());
    kept.analysed = true;
  }
  std::shared_ptr<const CompiledAssign> assign = kept.assign;
  Text name = call.Raw();
  int32_t start = call.Number32();
  int32_t end = call.Number32();
  CheckName(name);
  in.PushLoop(name, end, assign);
  if (!assign) return in.AssignVariable(name + u"=" + IntText(start), false);
  if (!in.StoreKept(*assign, double(start), false)) in.Store(*assign, Value::Num(start), false);
}

namespace {

// /loop for a loop variable whose assignment could not be analysed: the
// variable is read and written under the name AssignVariable stores it by.
[[gnu::noinline]] void LoopByName(Interpreter& in, const LoopEntry& top) {
  int32_t n = Whole32(in.ReadVariable(LowerCase(SqueezeSpaces(top.name))));
  if (n >= top.endValue) return in.PopLoop();
  in.lineNumber = top.line;
  in.AssignVariable(top.name + u"=" + IntText(int64_t(n) + 1), false);
  in.statementCounter = top.statement;
}

// /loop's general path: the loop variable read with every check, and
// counted on through the general door.
[[gnu::noinline]] void LoopSlow(Interpreter& in, const LoopEntry& top) {
  if (!top.assign) return LoopByName(in, top);
  const CompiledAssign& a = *top.assign;
  int32_t n = Whole32(in.ReadTarget(a));
  if (n >= top.endValue) return in.PopLoop();
  in.lineNumber = top.line;
  in.Store(a, Value::Num(double(int64_t(n) + 1)), false);
  in.statementCounter = top.statement;
}

[[gnu::noinline]] void LoopEnds(Interpreter& in) { in.PopLoop(); }

}  // namespace

void CmdLoop(Call& call) { LoopKept(call.machine, call.statement); }

void LoopKept(Machine& machine, StatementCache&) {
  Interpreter& in = machine.in;
  const LoopEntry& top = in.InnermostLoop();
  const CompiledAssign* a = top.assign.get();
  if (!a) return LoopByName(in, top);
  // The usual loop variable, found before and holding a 32-bit whole
  // number: read where it was found and counted on through the fast door.
  const Value* v = in.ReadKept(*a);
  if (!v || v->isText) return LoopSlow(in, top);
  const int32_t n = Truncate32(v->number);
  if (double(n) != v->number) return LoopSlow(in, top);
  if (n >= top.endValue) return LoopEnds(in);
  if (!in.StoreKept(*a, double(int64_t(n) + 1), false)) return LoopSlow(in, top);
  in.lineNumber = top.line;
  in.statementCounter = top.statement;
}

// ------------------------------------------------------------ chaining

// The statements are replaced: nothing of the call is used after LoadScript.
void CmdLink(Call& call) {
  Interpreter& in = call.in;
  Text path = call.TextArg();
  in.PushLink();
  in.scriptPath = path;
  in.LoadScript();
}

void CmdRetlnk(Call& call) { call.in.ReturnFromLink(); }

// ------------------------------------------------------------ waiting and ending

void CmdDelay(Call& call) {
  Machine& m = call.machine;
  int64_t ms = call.Whole32();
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
      if (m.in.watch) m.in.watch->OnWait();
    }
    if (int64_t(uint32_t(now - start)) < ms) p.WaitStep(uint32_t(ms - int64_t(uint32_t(now - start))));
  }
}

void CmdExit(Call& call) {
  Machine& m = call.machine;
  m.platform.MusicStop();
  m.platform.MusicClose();
  throw ProgramEnd{};
}

}  // namespace qlumen
