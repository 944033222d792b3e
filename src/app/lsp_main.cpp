// qlumen-lsp: the language server for Q-Lumen scripts, over standard input
// and output (JSON-RPC with Content-Length headers, read in lsp/transport.cpp).
#include <cstdio>
#include <iostream>
#include <string>

#include "app/options_text.hpp"
#include "core/locale.hpp"
#include "lsp/server.hpp"
#include "lsp/transport.hpp"

namespace {

// Frames one message the way the transport reads it: compact JSON in which invalid UTF-8 is
// replaced rather than thrown on, and Content-Length set to body.size(), the byte count. The flush
// hands each message to the client at once.
void WriteMessage(const nlohmann::json& message) {
  std::string body = message.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  std::cout << "Content-Length: " << body.size() << "\r\n\r\n" << body;
  std::cout.flush();
}

}  // namespace

int main(int argc, char** argv) {
  using namespace qlumen;
  std::optional<CommandLine> line = ParseCommandLine(Program::Lsp, argc, argv);
  if (!line) return int(ExitStatus::Usage);
  if (line->action == CommandLine::Action::Help) {
    std::fputs(HelpText(Program::Lsp, MessagesInJapanese()).c_str(), stdout);
    return int(ExitStatus::Ok);
  }
  if (line->action == CommandLine::Action::Version) {
    std::puts(VersionLine(Program::Lsp).c_str());
    return int(ExitStatus::Ok);
  }
  // This is set only after help and version have gone out through stdio. From here on only the
  // iostreams are used, and they run faster unsynced.
  std::ios::sync_with_stdio(false);
  lsp::Server server(WriteMessage);
  return int(lsp::Serve(std::cin, std::cerr, server, WriteMessage));
}
