// The checker and the language server on arbitrary bytes, without running
// anything: the bytes are analysed as a script file (what `qlumen --check`
// does), opened in the server as an editor's text (its document and script
// facts) and asked about at places taken from the analysis and the bytes
// (hover, completion, definition, references, symbols, signature help), and
// finally read as the server's input stream, framing, Content-Length
// headers and all.
#include <cstdint>
#include <sstream>
#include <string>

#include "analysis/check.hpp"
#include "lsp/server.hpp"
#include "lsp/transport.hpp"

using namespace qlumen;
using nlohmann::json;

namespace {

void Ignore(const json&) {}

json At(const std::string& uri, int line, int character) {
  return {{"textDocument", {{"uri", uri}}}, {"position", {{"line", line}, {"character", character}}}};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 16384) return -1;
  const std::string bytes(reinterpret_cast<const char*>(data), size);

  analysis::Analysis a = analysis::Analyse(bytes, "fuzz.qsf");
  (void)analysis::FormatFindings(a);

  // One server for every input (making one reads the whole command data);
  // each input replaces its document.
  static lsp::Server server(Ignore);
  static bool initialized = false;
  if (!initialized) {
    server.Handle({{"jsonrpc", "2.0"}, {"id", 1}, {"method", "initialize"}, {"params", {{"locale", "ja"}}}});
    initialized = true;
  }
  const std::string uri = "file:///fuzz.qsf";
  server.Handle({{"jsonrpc", "2.0"},
                 {"method", "textDocument/didOpen"},
                 {"params", {{"textDocument", {{"uri", uri}, {"text", bytes}}}}}});
  // Places: the starts and ends of the first statements the checker found
  // (its columns are near the editor's), and pairs of bytes read as line and
  // column. Completion, which lists every command with its reference, is
  // asked at the first only.
  std::vector<std::pair<int, int>> places;
  for (const analysis::StatementInfo& st : a.statements) {
    if (places.size() >= 8) break;
    places.push_back({st.range.start.line - 1, st.range.start.column - 1});
    places.push_back({st.range.end.line - 1, st.range.end.column - 1});
  }
  for (size_t i = 0; i + 1 < size && i < 4; i += 2) places.push_back({int8_t(data[i]), int8_t(data[i + 1])});
  int id = 2;
  for (size_t k = 0; k < places.size(); ++k) {
    const auto [line, character] = places[k];
    for (const char* method : {"textDocument/hover", "textDocument/completion", "textDocument/definition",
                               "textDocument/references", "textDocument/signatureHelp"}) {
      if (k != 0 && std::string_view(method) == "textDocument/completion") continue;
      server.Handle({{"jsonrpc", "2.0"}, {"id", id++}, {"method", method}, {"params", At(uri, line, character)}});
    }
  }
  server.Handle({{"jsonrpc", "2.0"},
                 {"id", id++},
                 {"method", "textDocument/documentSymbol"},
                 {"params", {{"textDocument", {{"uri", uri}}}}}});
  // Closed again, so that every input frees what it took (libFuzzer looks
  // for leaks in any input that does not).
  server.Handle({{"jsonrpc", "2.0"},
                 {"method", "textDocument/didClose"},
                 {"params", {{"textDocument", {{"uri", uri}}}}}});

  // The bytes as what the client sends.
  std::istringstream in(bytes);
  std::ostringstream log;
  lsp::Server stream(Ignore);
  (void)lsp::Serve(in, log, stream, Ignore);
  return 0;
}
