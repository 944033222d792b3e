// The language server's transport: messages framed by Content-Length headers
// on a byte stream, read and handed to the Server one by one. Whatever the
// client sends, reading never ends the server before the end of its input:
// a header it cannot use costs that one message, with a note on the log.
#pragma once
#include <istream>
#include <ostream>

#include "lsp/framing.hpp"
#include "lsp/server.hpp"

namespace qlumen::lsp {

// Serves the messages of `in` until "exit" or the end of input; returns the
// process's exit status. Problems of the framing go to `log`, escaped.
ExitStatus Serve(std::istream& in, std::ostream& log, Server& server, const Server::Send& send);

}  // namespace qlumen::lsp
