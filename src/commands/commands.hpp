// The command table as the interpreter's main loop sees it.
#pragma once
#include "commands/machine.hpp"

namespace qlumen {

class MachineCommands : public CommandSet {
 public:
  explicit MachineCommands(Machine& m) { context = &m; }
  int Find(TextView lowerWord) const override;
  CommandCode Code(int index) const override;
};

int CommandCount();
const char16_t* CommandWord(int index);

}  // namespace qlumen
