// The three stacks of flow control: where each /gosub returns to, the loops
// /repeat has opened, and where each /link came from. They belong to the
// whole run, not to a script file: /link and /retlnk keep them, and only a
// new script from the start-up routine empties them.
#pragma once
#include <array>
#include <cstdint>
#include <memory>

#include "core/text.hpp"

namespace qlumen {

struct CompiledAssign;

constexpr int kReturnStackSize = 20;
constexpr int kLoopStackSize = 10;
constexpr int kLinkStackSize = 20;

// A place in a script: the statement counter and the line number together.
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

// Each push fails with the script error of its stack when the stack is
// full, each pop with the script error of its stack when it is empty. An
// entry taken off is cleared. A copy is a copy of the whole state (a loop's
// analysed assignment is shared: it depends on nothing but its text).
class FlowStacks {
 public:
  // /gosub. Inline, with the failures out of line: /gosub and /ret run in
  // every subroutine call.
  void PushReturn(int32_t statement, int32_t line) {
    if (returnDepth_ >= kReturnStackSize) ReturnsFull();
    returns_[returnDepth_++] = {statement, line};
  }
  // /ret: the place the last /gosub kept, taken off.
  ReturnEntry PopReturn() {
    if (returnDepth_ == 0) NoReturn();
    ReturnEntry& top = returns_[returnDepth_ - 1];
    ReturnEntry place = top;
    top = {};
    --returnDepth_;
    return place;
  }

  // /repeat.
  void PushLoop(LoopEntry entry);
  // The innermost loop, for /loop.
  const LoopEntry& InnermostLoop() const {
    if (loopDepth_ == 0) NoLoop();
    return loops_[loopDepth_ - 1];
  }
  // The innermost loop is over (one is open).
  void PopLoop() {
    loops_[loopDepth_ - 1] = {};
    --loopDepth_;
  }

  // /link.
  void PushLink(int32_t statement, int32_t line, const Text& path);
  // /retlnk: the place the last /link kept (it stays until PopLink).
  const LinkEntry& TopLink() const;
  void PopLink();

  int ReturnDepth() const { return returnDepth_; }
  int LoopDepth() const { return loopDepth_; }
  int LinkDepth() const { return linkDepth_; }

  // All three empty, as at the start of a script.
  void Reset() { *this = FlowStacks(); }

 private:
  [[noreturn, gnu::noinline]] static void NoLoop();
  [[noreturn, gnu::noinline]] static void ReturnsFull();
  [[noreturn, gnu::noinline]] static void NoReturn();
  std::array<ReturnEntry, kReturnStackSize> returns_{};
  int returnDepth_ = 0;
  std::array<LoopEntry, kLoopStackSize> loops_{};
  int loopDepth_ = 0;
  std::array<LinkEntry, kLinkStackSize> links_{};
  int linkDepth_ = 0;
};

}  // namespace qlumen
