// Placeholder handlers: this area's commands are not available yet.
#include "commands/handlers.hpp"

namespace qlumen {

void CmdRnd(Machine&, const Text&) { RunTimeFailure(5, "この命令はまだ使えません。"); }
void CmdLen(Machine&, const Text&) { RunTimeFailure(5, "この命令はまだ使えません。"); }
void CmdMid(Machine&, const Text&) { RunTimeFailure(5, "この命令はまだ使えません。"); }
void CmdInstr(Machine&, const Text&) { RunTimeFailure(5, "この命令はまだ使えません。"); }
void CmdStr(Machine&, const Text&) { RunTimeFailure(5, "この命令はまだ使えません。"); }
void CmdVal(Machine&, const Text&) { RunTimeFailure(5, "この命令はまだ使えません。"); }
void CmdGetms(Machine&, const Text&) { RunTimeFailure(5, "この命令はまだ使えません。"); }
void CmdTime(Machine&, const Text&) { RunTimeFailure(5, "この命令はまだ使えません。"); }
void CmdDate(Machine&, const Text&) { RunTimeFailure(5, "この命令はまだ使えません。"); }
void CmdAsc(Machine&, const Text&) { RunTimeFailure(5, "この命令はまだ使えません。"); }
void CmdChr(Machine&, const Text&) { RunTimeFailure(5, "この命令はまだ使えません。"); }
void CmdVer(Machine&, const Text&) { RunTimeFailure(5, "この命令はまだ使えません。"); }
void CmdNtrade(Machine&, const Text&) { RunTimeFailure(5, "この命令はまだ使えません。"); }
void CmdStrade(Machine&, const Text&) { RunTimeFailure(5, "この命令はまだ使えません。"); }
void CmdHex(Machine&, const Text&) { RunTimeFailure(5, "この命令はまだ使えません。"); }
void CmdLcase(Machine&, const Text&) { RunTimeFailure(5, "この命令はまだ使えません。"); }
void CmdUcase(Machine&, const Text&) { RunTimeFailure(5, "この命令はまだ使えません。"); }

}  // namespace qlumen
