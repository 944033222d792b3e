#include "lsp/transport.hpp"

#include "core/text.hpp"

namespace qlumen::lsp {

using nlohmann::json;

namespace {

constexpr int kInvalidRequest = -32600;
constexpr int kParseError = -32700;

}  // namespace

ExitStatus Serve(std::istream& in, std::ostream& log, Server& server, const Server::Send& send) {
  MessageReader reader(in);
  while (!server.Done()) {
    Incoming m = reader.Next();
    if (m.kind == Incoming::End) break;
    if (m.kind == Incoming::Bad) {
      log << "qlumen-lsp: " << Printable(m.problem) << "\n";
      log.flush();
      // A request among them is still answered, with an error, so that the
      // client does not wait for it.
      json skipped = json::parse(m.body, nullptr, false);
      if (skipped.is_object() && skipped.contains("id") && skipped.contains("method"))
        send({{"jsonrpc", "2.0"}, {"id", skipped.at("id")},
              {"error", {{"code", kInvalidRequest}, {"message", m.problem}}}});
      continue;
    }
    json message = json::parse(m.body, nullptr, false);
    if (message.is_discarded()) {
      send({{"jsonrpc", "2.0"}, {"id", nullptr}, {"error", {{"code", kParseError}, {"message", "parse error"}}}});
      continue;
    }
    server.Handle(message);
  }
  return server.Done() ? server.ExitCode() : ExitStatus::Error;
}

}  // namespace qlumen::lsp
