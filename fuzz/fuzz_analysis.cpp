// The checker and the language server on arbitrary bytes, without running
// anything: the bytes are analysed as a script file (what `qlumen --check`
// does), opened in the server as an editor's text and asked about at places
// taken from the bytes (hover, completion, definition, references, symbols,
// signature help), and finally read as the server's input stream, framing,
// Content-Length headers and all.
#include <cstdint>
#include <sstream>
#include <string>

#include "analysis/check.hpp"
#include "lsp/document.hpp"
#include "lsp/script_facts.hpp"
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

  // The editor's view: the bytes as its UTF-8 text.
  lsp::Document doc(bytes);
  lsp::ScriptFacts facts = lsp::Analyse(doc);
  for (const lsp::Statement& st : facts.statements) (void)facts.StatementAt(st.span.line, st.span.end);

  lsp::Server server(Ignore);
  const std::string uri = "file:///fuzz.qsf";
  server.Handle({{"jsonrpc", "2.0"}, {"id", 1}, {"method", "initialize"}, {"params", {{"locale", "ja"}}}});
  server.Handle({{"jsonrpc", "2.0"},
                 {"method", "textDocument/didOpen"},
                 {"params", {{"textDocument", {{"uri", uri}, {"text", bytes}}}}}});
  // Places: every statement's ends, and pairs of bytes read as line and column.
  std::vector<std::pair<int, int>> places;
  for (const lsp::Statement& st : facts.statements) {
    if (places.size() >= 64) break;
    places.push_back({st.span.line, doc.ColumnOfByte(st.span.line, st.span.begin)});
    places.push_back({st.span.line, doc.ColumnOfByte(st.span.line, st.span.end)});
  }
  for (size_t i = 0; i + 1 < size && i < 16; i += 2) places.push_back({int8_t(data[i]), int8_t(data[i + 1])});
  int id = 2;
  for (const auto& [line, character] : places) {
    for (const char* method : {"textDocument/hover", "textDocument/completion", "textDocument/definition",
                               "textDocument/references", "textDocument/signatureHelp"})
      server.Handle({{"jsonrpc", "2.0"}, {"id", id++}, {"method", method}, {"params", At(uri, line, character)}});
  }
  server.Handle({{"jsonrpc", "2.0"},
                 {"id", id++},
                 {"method", "textDocument/documentSymbol"},
                 {"params", {{"textDocument", {{"uri", uri}}}}}});

  // The bytes as what the client sends.
  std::istringstream in(bytes);
  std::ostringstream log;
  lsp::Server stream(Ignore);
  (void)lsp::Serve(in, log, stream, Ignore);
  return 0;
}
