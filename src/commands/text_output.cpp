// Placeholder handlers: this area's commands are not available yet.
#include "commands/handlers.hpp"

namespace qlumen {

void CmdMsg(Machine&, const Text&) { RunTimeFailure(5, "この命令はまだ使えません。"); }
void CmdFont(Machine&, const Text&) { RunTimeFailure(5, "この命令はまだ使えません。"); }
void CmdLocate(Machine&, const Text&) { RunTimeFailure(5, "この命令はまだ使えません。"); }
void CmdPrint(Machine&, const Text&) { RunTimeFailure(5, "この命令はまだ使えません。"); }

}  // namespace qlumen
