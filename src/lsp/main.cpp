// qlumen-lsp: the language server for Q-Lumen scripts, over standard input
// and output (JSON-RPC with Content-Length headers, read in transport.cpp).
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#include "app/version.h"
#include "lsp/server.hpp"
#include "lsp/transport.hpp"

namespace {

// Frames one message: a Content-Length header counting the body's bytes, a blank line, then the
// JSON without indentation. With the replace handler, invalid UTF-8 in strings is replaced instead
// of making dump throw.
void WriteMessage(const nlohmann::json& message) {
  std::string body = message.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  std::cout << "Content-Length: " << body.size() << "\r\n\r\n" << body;
  // Flushed at once so the client gets each message without waiting for the buffer.
  std::cout.flush();
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--stdio") == 0) continue;  // what clients pass; stdio is the only transport
    if (std::strcmp(argv[i], "--help") == 0) {
      std::puts("Usage: qlumen-lsp [--stdio]\n"
                "The language server for Q-Lumen scripts: an editor starts it and speaks the\n"
                "Language Server Protocol with it on standard input and output.\n"
                "\n"
                "  --stdio     talk on standard input and output (the only way; accepted for clients that pass it)\n"
                "  --help      print this help\n"
                "  --version   print \"qlumen-lsp VERSION\"");
      return 0;
    }
    if (std::strcmp(argv[i], "--version") == 0) {
      std::puts("qlumen-lsp " QLUMEN_VERSION);
      return 0;
    }
    // Any other argument ends the program before the server starts.
    std::fprintf(stderr, "qlumen-lsp: unknown option %s\n", argv[i]);
    return 64;
  }
  // Done only after the options, which print with stdio; from here on the streams are used.
  std::ios::sync_with_stdio(false);
  // Server and Serve share WriteMessage, so replies and notifications are framed the same way.
  qlumen::lsp::Server server(WriteMessage);
  return qlumen::lsp::Serve(std::cin, std::cerr, server, WriteMessage);
}
