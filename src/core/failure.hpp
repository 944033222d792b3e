// The two ways a script fails: a ScriptError (the script is wrong) and a
// RunTimeFailure (an operation failed; carries a number and a description).
// Handlers throw them; the start-up routine catches them and shows the box.
#pragma once
#include <string>

namespace qlumen {

struct ScriptErrorEx {
  std::string message;  // UTF-8
};

struct RunTimeFailureEx {
  int number;
  std::string description;  // UTF-8
};

// The program ends now (/exit, the window closed, a cancelled start-up dialog).
struct ProgramEnd {
  int exitStatus = 0;
};

[[noreturn]] void ScriptError(const std::string& utf8Message);
[[noreturn]] void RunTimeFailure(int number);
[[noreturn]] void RunTimeFailure(int number, const std::string& description);
std::string FailureDescription(int number);

}  // namespace qlumen
