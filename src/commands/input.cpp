// Placeholder handlers: this area's commands are not available yet.
#include "commands/handlers.hpp"

namespace qlumen {

void CmdInkey(Machine&, const Text&) { RunTimeFailure(5, "この命令はまだ使えません。"); }
void CmdKeyst(Machine&, const Text&) { RunTimeFailure(5, "この命令はまだ使えません。"); }
void CmdMouse(Machine&, const Text&) { RunTimeFailure(5, "この命令はまだ使えません。"); }
void CmdChkrect(Machine&, const Text&) { RunTimeFailure(5, "この命令はまだ使えません。"); }

}  // namespace qlumen
