// The command table as the interpreter's main loop sees it.
#pragma once
#include "commands/machine.hpp"

namespace qlumen {

class MachineCommands : public CommandSet {
 public:
  explicit MachineCommands(Machine& m) : m_(m) {}
  int Find(TextView lowerWord) const override;
  void Run(int index, const Text& argument) override;

 private:
  Machine& m_;
};

int CommandCount();
const char16_t* CommandWord(int index);

}  // namespace qlumen
