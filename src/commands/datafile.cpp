// Placeholder handlers: this area's commands are not available yet.
#include "commands/handlers.hpp"

namespace qlumen {

void CmdOpen(Machine&, const Text&) { RunTimeFailure(5, "この命令はまだ使えません。"); }
void CmdRead(Machine&, const Text&) { RunTimeFailure(5, "この命令はまだ使えません。"); }
void CmdWrite(Machine&, const Text&) { RunTimeFailure(5, "この命令はまだ使えません。"); }
void CmdClose(Machine&, const Text&) { RunTimeFailure(5, "この命令はまだ使えません。"); }

}  // namespace qlumen
