// Placeholder handlers: this area's commands are not available yet.
#include "commands/handlers.hpp"

namespace qlumen {

void CmdPload(Machine&, const Text&) { RunTimeFailure(5, "この命令はまだ使えません。"); }
void CmdPicsave(Machine&, const Text&) { RunTimeFailure(5, "この命令はまだ使えません。"); }
void CmdPngsave(Machine&, const Text&) { RunTimeFailure(5, "この命令はまだ使えません。"); }

}  // namespace qlumen
