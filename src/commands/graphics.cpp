// Placeholder handlers: this area's commands are not available yet.
#include "commands/handlers.hpp"

namespace qlumen {

void CmdColor(Machine&, const Text&) { RunTimeFailure(5, "この命令はまだ使えません。"); }
void CmdBcolor(Machine&, const Text&) { RunTimeFailure(5, "この命令はまだ使えません。"); }
void CmdCls(Machine&, const Text&) { RunTimeFailure(5, "この命令はまだ使えません。"); }
void CmdLine(Machine&, const Text&) { RunTimeFailure(5, "この命令はまだ使えません。"); }
void CmdBox(Machine&, const Text&) { RunTimeFailure(5, "この命令はまだ使えません。"); }
void CmdBoxf(Machine&, const Text&) { RunTimeFailure(5, "この命令はまだ使えません。"); }
void CmdPset(Machine&, const Text&) { RunTimeFailure(5, "この命令はまだ使えません。"); }
void CmdCircle(Machine&, const Text&) { RunTimeFailure(5, "この命令はまだ使えません。"); }
void CmdScreen(Machine&, const Text&) { RunTimeFailure(5, "この命令はまだ使えません。"); }
void CmdPoint(Machine&, const Text&) { RunTimeFailure(5, "この命令はまだ使えません。"); }
void CmdPaint(Machine&, const Text&) { RunTimeFailure(5, "この命令はまだ使えません。"); }
void CmdCopy(Machine&, const Text&) { RunTimeFailure(5, "この命令はまだ使えません。"); }
void CmdScopy(Machine&, const Text&) { RunTimeFailure(5, "この命令はまだ使えません。"); }
void CmdMcopy(Machine&, const Text&) { RunTimeFailure(5, "この命令はまだ使えません。"); }
void CmdMscopy(Machine&, const Text&) { RunTimeFailure(5, "この命令はまだ使えません。"); }

}  // namespace qlumen
