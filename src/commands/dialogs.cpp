// Placeholder handlers: this area's commands are not available yet.
#include "commands/handlers.hpp"

namespace qlumen {

void CmdDialog(Machine&, const Text&) { RunTimeFailure(5, "この命令はまだ使えません。"); }
void CmdInput(Machine&, const Text&) { RunTimeFailure(5, "この命令はまだ使えません。"); }
void CmdTitle(Machine&, const Text&) { RunTimeFailure(5, "この命令はまだ使えません。"); }
void CmdSelfile(Machine&, const Text&) { RunTimeFailure(5, "この命令はまだ使えません。"); }

}  // namespace qlumen
