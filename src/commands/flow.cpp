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
// in the statement's cache; from then on the statement's code jumps there
// without a Call. Labels change only when LoadScript replaces the
// statements, and the caches with them.

namespace {

void JumpKept(Interpreter& in, const StatementCache& statement) {
  in.lineNumber = statement.jump.line;
  in.statementCounter = statement.jump.statement;
}

void GoKept(void* machine, StatementCache& statement) { JumpKept(static_cast<Machine*>(machine)->in, statement); }

void GosubKept(void* machine, StatementCache& statement) {
  Interpreter& in = static_cast<Machine*>(machine)->in;
  in.PushReturn();
  JumpKept(in, statement);
}

void RetKept(void* machine, StatementCache&) { static_cast<Machine*>(machine)->in.PopReturn(); }

// Keeps the place the statement has just jumped to, and `code` for its next runs.
void KeepJump(Call& call, CommandCode code) {
  call.statement.jump = {call.in.statementCounter, call.in.lineNumber};
  call.statement.code = code;
}

}  // namespace

void CmdGo(Call& call) {
  call.in.JumpToLabel(call.Argument());
  KeepJump(call, GoKept);
}

void CmdGosub(Call& call) {
  Interpreter& in = call.in;
  in.PushReturn();
  // The label is examined before blanks are removed: a leading blank gets a "*" in front of it.
  Text label = call.Argument();
  if (!label.empty() && label.back() == u'}') label.pop_back();
  if (label.empty() || label[0] != u'*') label.insert(label.begin(), u'*');
  in.JumpToLabel(label);
  KeepJump(call, GosubKept);
}

void CmdRet(Call& call) {
  call.statement.code = RetKept;
  RetKept(&call.machine, call.statement);
}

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

[[noreturn, gnu::noinline]] void NoTarget() { ScriptError("/if文中で条件成立時の飛び先がありません。"); }

// A condition tested with every check, and its false block skipped.
[[gnu::noinline]] void IfTested(Interpreter& in, StatementCache& statement) {
  if (!TestCondition(in, *statement.condition)) in.SkipFalseBlock(&statement);
}

// /if once its statement's condition is analysed and kept: the statement's
// code from then on, called by the main loop without a Call (it takes no
// argument). Two kept operands compared as numbers are tested here.
void IfKept(void* machine, StatementCache& statement) {
  Interpreter& in = static_cast<Machine*>(machine)->in;
  const Condition& c = *statement.condition;
  const Comparison& t = c.first;
  double x, y;
  if (c.kind != Condition::Single || t.emptyOperand || !KeptOperand(in, *t.left, x) || !KeptOperand(in, *t.right, y))
    return IfTested(in, statement);
  if (!Passes(t, x, y)) in.SkipFalseBlock(&statement);
}

}  // namespace

// The statement's condition is analysed once and kept in its cache; the
// statement's code becomes IfKept.
void CmdIf(Call& call) {
  StatementCache& statement = call.statement;
  if (!statement.condition) statement.condition = CompileCondition(statement.argument);
  if (statement.condition->tooLong) RunTimeFailure(Failure::Overflow);
  if (statement.condition->noBrace) NoTarget();
  statement.code = IfKept;
  IfKept(&call.machine, statement);
}

// ------------------------------------------------------------ loops

void CmdRepeat(Call& call) {
  Interpreter& in = call.in;
  // The loop variable's assignment is analysed once per statement.
  auto& kept = call.statement.loopTarget;
  if (!kept) kept = Interpreter::CompileTarget(call.Argument());
  std::shared_ptr<const CompiledAssign> assign = *kept;
  Text name = call.Raw();
  int32_t start = call.Number32();
  int32_t end = call.Number32();
  CheckName(name);
  in.PushLoop(name, end, assign);
  if (assign) in.AssignValue(*assign, Value::Num(start), false);
  else in.AssignVariable(name + u"=" + IntText(start), false);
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

// /loop's general path: the loop variable found again and read with every check.
[[gnu::noinline]] void LoopSlow(Interpreter& in, const LoopEntry& top) {
  if (!top.assign) return LoopByName(in, top);
  const CompiledAssign& a = *top.assign;
  int32_t n = Whole32(in.ReadTarget(a));
  if (n >= top.endValue) return in.PopLoop();
  in.lineNumber = top.line;
  in.AssignNumber(a, double(int64_t(n) + 1), false);
  in.statementCounter = top.statement;
}

[[gnu::noinline]] void LoopEnds(Interpreter& in) { in.PopLoop(); }

}  // namespace

namespace {

// /loop from its second run on: the statement's code, called by the main
// loop without a Call (it takes no argument).
void LoopKept(void* machine, StatementCache&) {
  Interpreter& in = static_cast<Machine*>(machine)->in;
  const LoopEntry& top = in.InnermostLoop();
  const CompiledAssign* a = top.assign.get();
  Value* slot = a ? KeptSlot(in.vars, *a, false) : nullptr;
  // The usual loop variable, found before and holding a 32-bit whole number:
  // the slot the store would find is the one a read finds, so it is read and
  // counted in place.
  if (!slot || slot->isText) return LoopSlow(in, top);
  const double v = slot->number;
  const int32_t n = Truncate32(v);
  if (double(n) != v) return LoopSlow(in, top);
  if (n >= top.endValue) return LoopEnds(in);
  in.lineNumber = top.line;
  slot->number = double(int64_t(n) + 1);
  in.statementCounter = top.statement;
}

}  // namespace

void CmdLoop(Call& call) {
  call.statement.code = LoopKept;
  LoopKept(&call.machine, call.statement);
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
