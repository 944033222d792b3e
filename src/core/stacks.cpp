// The gosub, loop and link stacks: what /gosub, /repeat and /link keep, and
// the way back.
#include "core/failure.hpp"
#include "core/flow_stacks.hpp"
#include "core/interpreter.hpp"

namespace qlumen {

void FlowStacks::ReturnsFull() {
  ScriptError("サブルーチンの構造が深すぎます。\rサブルーチンの構造は最大20階層です。");
}

void FlowStacks::NoReturn() { ScriptError("/retの戻り先がありません。"); }

void FlowStacks::PushLoop(LoopEntry entry) {
  if (loopDepth_ >= kLoopStackSize) ScriptError("ループの構造が深すぎます。\rループの構造は最大10階層です。");
  loops_[loopDepth_++] = std::move(entry);
}

void FlowStacks::NoLoop() { ScriptError("ループが指定されていません。"); }

void FlowStacks::PushLink(int32_t statement, int32_t line, const Text& path) {
  if (linkDepth_ >= kLinkStackSize)
    ScriptError("連結するファイルが多すぎます。\r連結できるファイルの最大数は20です。");
  links_[linkDepth_++] = {statement, line, path};
}

const LinkEntry& FlowStacks::TopLink() const {
  if (linkDepth_ == 0) ScriptError("連結しているファイルは存在しません。");
  return links_[linkDepth_ - 1];
}

void FlowStacks::PopLink() {
  links_[linkDepth_ - 1] = {};
  --linkDepth_;
}

// ------------------------------------------------------------ the interpreter's side

// The calling script is read again from its file; the entry is taken off
// only once it has loaded.
void Interpreter::ReturnFromLink() {
  LinkEntry top = flow_.TopLink();
  scriptPath = top.path;
  LoadScript();
  lineNumber = top.line;
  statementCounter = top.statement;
  flow_.PopLink();
}

}  // namespace qlumen
