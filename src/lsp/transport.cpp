#include "lsp/transport.hpp"

#include <strings.h>

#include <algorithm>

#include "core/text.hpp"

namespace qlumen::lsp {

using nlohmann::json;

namespace {

constexpr int kInvalidRequest = -32600;
constexpr int kParseError = -32700;

// The value of a Content-Length header: digits only, blanks around them
// allowed. False for anything else, and for a number too large to count.
bool ParseLength(std::string_view v, size_t& out) {
  size_t a = v.find_first_not_of(" \t"), b = v.find_last_not_of(" \t");
  if (a == std::string_view::npos) return false;
  v = v.substr(a, b - a + 1);
  if (v.size() > 18) return false;
  size_t n = 0;
  for (char c : v) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + size_t(c - '0');
  }
  out = n;
  return true;
}

}  // namespace

bool MessageReader::ReadLine(std::string& line) {
  line.clear();
  bool any = false;
  for (int c; (c = in_.get()) != std::char_traits<char>::eof();) {
    any = true;
    if (c == '\n') break;
    if (line.size() < kMaxHeaderBytes) line.push_back(char(c));
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return any;
}

std::string MessageReader::ReadJsonValue() {
  int c;
  while ((c = in_.peek()) == ' ' || c == '\t' || c == '\r' || c == '\n') in_.get();
  if (c != '{' && c != '[') return {};
  std::string out;
  int depth = 0;
  bool inString = false, escaped = false;
  while ((c = in_.get()) != std::char_traits<char>::eof()) {
    if (out.size() >= kMaxMessageBytes) return {};
    out.push_back(char(c));
    if (inString) {
      if (escaped) escaped = false;
      else if (c == '\\') escaped = true;
      else if (c == '"') inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '{' || c == '[') {
      ++depth;
    } else if ((c == '}' || c == ']') && --depth == 0) {
      return out;
    }
  }
  return {};
}

Incoming MessageReader::Next() {
  size_t length = 0;
  bool haveLength = false;
  std::string problem;
  std::string header;
  while (ReadLine(header)) {
    if (header.empty()) {
      if (!problem.empty()) {
        // Where the body ends is unknown: it is taken to be the JSON value
        // that follows, which is where a client's next header begins.
        Incoming bad;
        bad.kind = Incoming::Bad;
        bad.problem = problem;
        bad.body = ReadJsonValue();
        return bad;
      }
      if (!haveLength) continue;  // a stray blank line: wait for a real header
      if (length > kMaxMessageBytes) {
        for (size_t left = length; left > 0;) {
          size_t step = std::min<size_t>(left, size_t(1) << 20);
          in_.ignore(std::streamsize(step));
          if (size_t(in_.gcount()) != step) break;  // told all the same; the next read ends
          left -= step;
        }
        Incoming bad;
        bad.kind = Incoming::Bad;
        bad.problem = "a message of " + std::to_string(length) + " bytes is longer than " +
                      std::to_string(kMaxMessageBytes) + "; it was skipped";
        return bad;
      }
      // Read as it arrives: a length that promises more than comes costs no memory.
      Incoming m;
      m.kind = Incoming::Message;
      for (size_t left = length; left > 0;) {
        size_t step = std::min<size_t>(left, size_t(1) << 16);
        size_t at = m.body.size();
        m.body.resize(at + step);
        in_.read(m.body.data() + at, std::streamsize(step));
        if (size_t(in_.gcount()) != step) return {};
        left -= step;
      }
      return m;
    }
    static constexpr char kName[] = "content-length:";
    constexpr size_t kNameLength = sizeof(kName) - 1;
    if (header.size() >= kNameLength && strncasecmp(header.c_str(), kName, kNameLength) == 0) {
      std::string_view value = std::string_view(header).substr(kNameLength);
      haveLength = ParseLength(value, length);
      if (haveLength) {
        problem.clear();
      } else {
        problem = "the header \"" + std::string(header.substr(0, 80)) +
                  "\" gives no length; the message after it was skipped";
      }
    }
  }
  return {};
}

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
