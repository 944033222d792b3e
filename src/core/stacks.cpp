// The gosub, loop and link stacks: what /gosub, /repeat and /link keep, and
// the way back.
#include "core/failure.hpp"
#include "core/interpreter.hpp"

namespace qlumen {

void Interpreter::PushReturn() {
  if (subroutineDepth_ >= kReturnStackSize)
    ScriptError("サブルーチンの構造が深すぎます。\rサブルーチンの構造は最大20階層です。");
  returnStack_[subroutineDepth_++] = {statementCounter, lineNumber};
}

void Interpreter::PopReturn() {
  if (subroutineDepth_ == 0) ScriptError("/retの戻り先がありません。");
  ReturnEntry& top = returnStack_[subroutineDepth_ - 1];
  lineNumber = top.line;
  statementCounter = top.statement;
  top = {};
  --subroutineDepth_;
}

void Interpreter::PushLoop(const Text& name, int32_t endValue, std::shared_ptr<const CompiledAssign> assign) {
  if (loopDepth_ >= kLoopStackSize) ScriptError("ループの構造が深すぎます。\rループの構造は最大10階層です。");
  loopStack_[loopDepth_++] = {statementCounter, lineNumber, name, endValue, std::move(assign)};
}

void Interpreter::NoLoop() { ScriptError("ループが指定されていません。"); }

void Interpreter::PopLoop() {
  loopStack_[loopDepth_ - 1] = {};
  --loopDepth_;
}

void Interpreter::PushLink() {
  if (linkDepth_ >= kLinkStackSize)
    ScriptError("連結するファイルが多すぎます。\r連結できるファイルの最大数は20です。");
  linkStack_[linkDepth_++] = {statementCounter, lineNumber, scriptPath};
}

void Interpreter::ReturnFromLink() {
  if (linkDepth_ == 0) ScriptError("連結しているファイルは存在しません。");
  LinkEntry top = linkStack_[linkDepth_ - 1];
  scriptPath = top.path;
  LoadScript();
  lineNumber = top.line;
  statementCounter = top.statement;
  linkStack_[linkDepth_ - 1] = {};
  --linkDepth_;
}

}  // namespace qlumen
