// The language server's transport: messages framed by Content-Length headers
// on a byte stream, read and handed to the Server one by one. Whatever the
// client sends, reading never ends the server before the end of its input:
// a header it cannot use costs that one message, with a note on the log.
#pragma once
#include <cstddef>
#include <istream>
#include <ostream>
#include <string>

#include "lsp/server.hpp"

namespace qlumen::lsp {

// The longest body read: far beyond the largest script an editor can send
// (scripts run up to 8 MiB; as JSON a little more).
constexpr size_t kMaxMessageBytes = size_t(64) << 20;
// Header lines are kept up to this many bytes; the rest of a longer line is
// read and dropped.
constexpr size_t kMaxHeaderBytes = 1024;

struct Incoming {
  enum Kind { Message, Bad, End };
  Kind kind = End;
  // Message: the body. Bad: the body when one could still be told apart (a
  // JSON object or array after a Content-Length that is not a number), else empty.
  std::string body;
  std::string problem;  // Bad: what was wrong, in English
};

class MessageReader {
 public:
  explicit MessageReader(std::istream& in) : in_(in) {}
  // The next message; End when the input ends (also inside a body).
  Incoming Next();

 private:
  bool ReadLine(std::string& line);
  // One JSON object or array read whole from the stream, skipping blanks
  // and line ends before it; empty when something else stands there.
  std::string ReadJsonValue();
  std::istream& in_;
};

// Serves the messages of `in` until "exit" or the end of input; returns the
// process's exit status. Problems of the framing go to `log`, escaped.
ExitStatus Serve(std::istream& in, std::ostream& log, Server& server, const Server::Send& send);

}  // namespace qlumen::lsp
