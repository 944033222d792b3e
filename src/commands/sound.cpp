// Placeholder handlers: this area's commands are not available yet.
#include "commands/handlers.hpp"

namespace qlumen {

void CmdMusic(Machine&, const Text&) { RunTimeFailure(5, "この命令はまだ使えません。"); }
void CmdSe(Machine&, const Text&) { RunTimeFailure(5, "この命令はまだ使えません。"); }

}  // namespace qlumen
