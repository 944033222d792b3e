/*
 * Serves Language Server Protocol messages for open scripts: Handle unpacks each JSON-RPC message,
 * Dispatch routes it by method, and replies go back through send_. Each opened URI keeps a
 * Document, the ScriptFacts analysed from it and the file-form findings read from disk; Update
 * refreshes them, and Publish merges both kinds of finding into diagnostics. Queries turn the
 * client's UTF-16 position into a byte offset with At, search the spans in the facts, and turn
 * spans back into protocol ranges with Range. lang_, set by initialize, picks the language of the
 * texts sent.
 */
#include "lsp/server.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <set>

#include "core/game_files.hpp"
#include "core/interpreter.hpp"
#include "core/locale.hpp"
#include "core/scramble.hpp"

namespace qlumen::lsp {

using nlohmann::json;

namespace {

// JSON-RPC error codes.
constexpr int kMethodNotFound = -32601;
// Sent for any request after shutdown other than exit.
constexpr int kInvalidRequest = -32600;
// Sent with the exception's text for a request whose handling threw.
constexpr int kInternalError = -32603;

// LSP constants.
constexpr int kSyncFull = 1;
constexpr int kSeverityError = 1, kSeverityWarning = 2;
constexpr int kCompletionFunction = 3, kCompletionVariable = 6, kCompletionReference = 18;
constexpr int kSymbolFunction = 12;
// Completion items use this so their "${n:id}" placeholders become snippet tab stops.
constexpr int kInsertSnippet = 2;

// Japanese when the client says so; without a locale from the client (some
// editors send none), the environment decides as it does for every message
// of ours.
Language LanguageOf(const json& params) {
  // A non-empty string locale is judged by LocaleIsJapanese; a missing, non-string or empty one
  // falls through to the environment.
  if (params.contains("locale") && params.at("locale").is_string() && !params.at("locale").get<std::string>().empty())
    return LocaleIsJapanese(params.at("locale").get<std::string>().c_str()) ? Language::kJapanese : Language::kEnglish;
  return MessagesInJapanese() ? Language::kJapanese : Language::kEnglish;
}

// Hover contents and the documentation of completions and signatures are all sent as this markup
// object.
json Markdown(const std::string& text) { return {{"kind", "markdown"}, {"value", text}}; }

// The special variables every script has.
const char* const kSpecials[] = {"$@rval", "$@gval", "$@bval", "$@form", "$@stat", "$@temp"};

}  // namespace

void Server::Handle(const json& message) {
  if (!message.is_object() || !message.contains("method")) return;  // a response to us: none expected
  // A message with an id is a request and gets one reply; one without is a notification and never
  // gets a reply, not even on error.
  bool request = message.contains("id");
  try {
    std::string method = message.at("method");
    json params = message.value("params", json::object());
    // Once shutdown has run, every request but exit is refused; notifications still go through
    // Dispatch.
    if (shutdown_ && method != "exit" && request) {
      send_({{"jsonrpc", "2.0"}, {"id", message.at("id")}, {"error", {{"code", kInvalidRequest}, {"message", "shut down"}}}});
      return;
    }
    json result = Dispatch(method, params);
    if (!request) return;
    // Dispatch marks a method it does not know with the "__unknown" object, which becomes a
    // method-not-found error here.
    if (result.is_object() && result.contains("__unknown")) {
      send_({{"jsonrpc", "2.0"}, {"id", message.at("id")},
             {"error", {{"code", kMethodNotFound}, {"message", "unknown method " + method}}}});
    } else {
      send_({{"jsonrpc", "2.0"}, {"id", message.at("id")}, {"result", result}});
    }
  } catch (const std::exception& e) {
    // A malformed message: answer the request with an error and keep serving.
    if (request) {
      send_({{"jsonrpc", "2.0"}, {"id", message.at("id")}, {"error", {{"code", kInternalError}, {"message", e.what()}}}});
    }
  }
}

json Server::Dispatch(const std::string& method, const json& params) {
  // The capabilities promise UTF-16 positions, which At and Range convert with the Document, and
  // full-text sync, which didChange relies on.
  if (method == "initialize") {
    lang_ = LanguageOf(params);
    return {{"capabilities",
             {{"positionEncoding", "utf-16"},
              {"textDocumentSync", {{"openClose", true}, {"change", kSyncFull}, {"save", {{"includeText", false}}}}},
              {"hoverProvider", true},
              {"completionProvider", {{"triggerCharacters", {"/", "*", "$"}}}},
              {"definitionProvider", true},
              {"referencesProvider", true},
              {"documentSymbolProvider", true},
              {"signatureHelpProvider", {{"triggerCharacters", {" ", ","}}, {"retriggerCharacters", {":"}}}}}},
            {"serverInfo", {{"name", "qlumen-lsp"}}}};
  }
  // Accepted and ignored, so that if one comes as a request it gets a null result, not a
  // method-not-found error.
  if (method == "initialized" || method == "$/setTrace" || method == "$/cancelRequest" ||
      method == "workspace/didChangeConfiguration") {
    return nullptr;
  }
  if (method == "shutdown") {
    // Only sets the flag Handle checks; nothing is released here.
    shutdown_ = true;
    return nullptr;
  }
  if (method == "exit") {
    // exit is the only method that sets done_.
    done_ = true;
    return nullptr;
  }
  if (method == "textDocument/didOpen") {
    // opened is true so the file form is read from disk; a change never reads it.
    Update(params.at("textDocument").at("uri"), params.at("textDocument").at("text"), true);
    return nullptr;
  }
  if (method == "textDocument/didSave") {
    // The file's bytes are what the editor wrote: its encoding and line ends
    // may have changed with them.
    std::string uri = params.at("textDocument").at("uri");
    // A save of a document not opened here is ignored, so ReadFileForm never makes an entry for
    // it.
    if (open_.count(uri)) {
      ReadFileForm(uri);
      Publish(uri);
    }
    return nullptr;
  }
  if (method == "textDocument/didChange") {
    // Full synchronisation: the last change holds the whole text.
    const auto& changes = params.at("contentChanges");
    // With an empty change list the last analysis stays as it is.
    if (!changes.empty()) Update(params.at("textDocument").at("uri"), changes.back().at("text"));
    return nullptr;
  }
  if (method == "textDocument/didClose") {
    std::string uri = params.at("textDocument").at("uri");
    // The empty diagnostics list clears what the editor showed for the closed document.
    open_.erase(uri);
    send_({{"jsonrpc", "2.0"}, {"method", "textDocument/publishDiagnostics"},
           {"params", {{"uri", uri}, {"diagnostics", json::array()}}}});
    return nullptr;
  }
  if (method == "textDocument/hover") return Hover(params);
  if (method == "textDocument/completion") return Completion(params);
  if (method == "textDocument/definition") return Definition(params);
  if (method == "textDocument/references") return References(params);
  if (method == "textDocument/documentSymbol") return Symbols(params);
  if (method == "textDocument/signatureHelp") return SignatureHelp(params);
  return {{"__unknown", true}};
}

void Server::Update(const std::string& uri, std::string text, bool opened) {
  // operator[] makes the entry if the URI is new, so a change to a document never opened still
  // gets one, without a file form.
  Open& o = open_[uri];
  o.doc.SetText(std::move(text));
  // Runs after SetText because FileFormFindings places its findings on the new text's lines.
  if (opened) ReadFileForm(uri);
  // Every update re-analyses the whole text.
  o.facts = Analyse(o.doc);
  Publish(uri);
}

// The editor gives the text it decoded, not the file's bytes: whether the
// file is Shift-JIS with CR LF can only be told from the file itself, so it
// is read from disk (local files only) when the document opens and when it
// is saved. A document that is not saved yet has no file form to report:
// the editor writes it as its settings say.
void Server::ReadFileForm(const std::string& uri) {
  Open& o = open_[uri];
  // Cleared first, so any early return or failed read leaves no stale file form.
  o.fileForm.clear();
  std::string path = PathOfUri(uri);
  // A URI that PathOfUri rejects gives an empty path and so no file form.
  if (path.empty() || IsScrambledName(path)) return;  // a scrambled script is not edited as text
  // Only a regular file is read: a FIFO or a device could block or never end.
  int fd = ::open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return;
  struct stat st;
  std::string bytes;
  // The checks run in order, so a file that is not regular is never read; the bytes are used only
  // if ReadWhole, capped at kMaxScriptBytes, returns 0.
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ReadWhole(fd, kMaxScriptBytes, bytes) == 0;
  ::close(fd);
  // The findings are placed by the document's text at this moment; Publish later clamps their
  // lines if edits have shortened it.
  if (ok) o.fileForm = FileFormFindings(bytes, o.doc);
}

void Server::Publish(const std::string& uri) {
  const Open& o = open_.at(uri);
  // Copied, so the clamping and sorting below leave the stored findings as they are.
  std::vector<Finding> all = o.facts.findings;
  for (Finding f : o.fileForm) {
    // Placed in the text as it was read; edits since may have shortened it.
    f.span.line = std::min(f.span.line, o.doc.LineCount() - 1);
    all.push_back(f);
  }
  // Stable, so findings at the same line and byte keep their order, those from the analysis before
  // those from the file form.
  std::stable_sort(all.begin(), all.end(), [](const Finding& x, const Finding& y) {
    return x.span.line != y.span.line ? x.span.line < y.span.line : x.span.begin < y.span.begin;
  });
  json diags = json::array();
  for (const auto& f : all) {
    // Each span becomes a UTF-16 range; a Japanese client gets textJa unless it is empty.
    diags.push_back({{"range", Range(o, f.span)},
                     {"severity", f.error ? kSeverityError : kSeverityWarning},
                     {"source", "qlumen"},
                     {"code", f.code},
                     {"message", lang_ == Language::kJapanese && !f.textJa.empty() ? f.textJa : f.text}});
  }
  send_({{"jsonrpc", "2.0"}, {"method", "textDocument/publishDiagnostics"},
         {"params", {{"uri", uri}, {"diagnostics", diags}}}});
}

// A Span has one line, so start and end share it; each byte offset becomes a UTF-16 column of that
// line.
json Server::Range(const Open& o, const Span& s) const {
  return {{"start", {{"line", s.line}, {"character", o.doc.ColumnOfByte(s.line, s.begin)}}},
          {"end", {{"line", s.line}, {"character", o.doc.ColumnOfByte(s.line, s.end)}}}};
}

json Server::Location(const std::string& uri, const Open& o, const Span& s) const {
  return {{"uri", uri}, {"range", Range(o, s)}};
}

// Null for a URI not open here; otherwise fills line and the byte offset of the given UTF-16
// character. A line past the end gives byte 0, since Line is then empty.
Server::Open* Server::At(const json& params, int& line, int& byte) {
  auto it = open_.find(params.at("textDocument").at("uri").get<std::string>());
  if (it == open_.end()) return nullptr;
  line = params.at("position").at("line");
  byte = it->second.doc.ByteOfColumn(line, params.at("position").at("character"));
  return &it->second;
}

json Server::Hover(const json& params) {
  int line, byte;
  Open* o = At(params, line, byte);
  if (!o) return nullptr;
  const ScriptFacts& f = o->facts;
  bool ja = lang_ == Language::kJapanese;
  auto reply = [&](const std::string& text, const Span& s) {
    return json{{"contents", Markdown(text)}, {"range", Range(*o, s)}};
  };
  // The command word is tried first: a known word shows its reference, an unknown one ends the
  // search with no hover.
  for (const auto& st : f.statements) {
    if (!st.word.empty() && st.wordSpan.Contains(line, byte)) {
      const json* cmd = commands_.Find(st.word);
      if (!cmd) return nullptr;
      return reply(commands_.Reference(*cmd, lang_), st.wordSpan);
    }
  }
  // Jumps and label definitions share this text: the line, counted from 1, of the first label of
  // that name as FindLabel finds it, or a note that there is none.
  auto labelHover = [&](const std::string& name, const Span& s) {
    const Label* def = f.FindLabel(name);
    std::string text = "```qlumen\n" + name + "\n```\n\n";
    if (def) {
      text += ja ? "ラベル: " + std::to_string(def->span.line + 1) + "行目" : "Label on line " + std::to_string(def->span.line + 1);
    } else {
      text += ja ? "このラベルはありません。" : "No such label.";
    }
    return reply(text, s);
  };
  for (const auto& j : f.jumps) {
    if (j.span.Contains(line, byte)) return labelHover(j.name, j.span);
  }
  for (const auto& l : f.labels) {
    if (l.span.Contains(line, byte)) return labelHover(l.name, l.span);
  }
  for (const auto& v : f.variables) {
    if (!v.span.Contains(line, byte)) continue;
    std::string text = "```qlumen\n" + v.name + "\n```\n\n";
    std::set<int> lines;
    for (const auto& u : f.variables) {
      if (u.sets && u.name == v.name) lines.insert(u.span.line + 1);
    }
    std::string list;
    for (int l : lines) list += (list.empty() ? "" : ", ") + std::to_string(l);
    // Names beginning "$@" are special variables, so they get no "never set" note.
    if (v.name.rfind("$@", 0) == 0) {
      text += ja ? "特殊変数" : "Special variable";
      if (!list.empty()) text += ja ? "。代入: " + list + "行目" : "; set on line " + list;
    } else if (list.empty()) {
      text += ja ? "この中では代入されていません（読むと0）。" : "Never set in this script (reads as 0).";
    } else {
      // Only the English text picks singular or plural by the number of lines.
      text += ja ? "代入: " + list + "行目" : (lines.size() == 1 ? "Set on line " : "Set on lines ") + list;
    }
    return reply(text, v.span);
  }
  return nullptr;
}

json Server::Completion(const json& params) {
  int line, byte;
  Open* o = At(params, line, byte);
  if (!o) return json::array();
  const ScriptFacts& f = o->facts;
  std::string_view text = o->doc.Line(line);
  int si = f.StatementAt(line, byte);
  // The text before the cursor is taken from the start of the statement under it, or is empty
  // where no statement holds the cursor.
  int start = si >= 0 ? f.statements[si].span.begin : byte;
  std::string_view before = text.substr(start, byte - start);
  size_t lead = before.find_first_not_of(' ');
  // body is that text without its leading blanks and bodyAt is where body starts: for " /pr" in a
  // statement starting at byte 0, body is "/pr" and bodyAt is 1.
  std::string_view body = lead == std::string_view::npos ? std::string_view{} : before.substr(lead);
  int bodyAt = start + static_cast<int>(lead == std::string_view::npos ? before.size() : lead);
  json items = json::array();
  // Every edit replaces from a start point up to the cursor, so the part already typed is
  // overwritten by the chosen item.
  auto edit = [&](int from, const std::string& newText) {
    Span s{line, from, byte};
    return json{{"range", Range(*o, s)}, {"newText", newText}};
  };

  // An argument statement is owned by another statement; a command's own statement owns itself.
  bool argument = si >= 0 && f.statements[si].owner >= 0 && f.statements[si].owner != si;
  // A command word being written at the start of a statement. A "/" at the
  // start of an argument statement is most likely a new command too, while
  // the command before still lacks arguments (which is reported).
  bool wordSoFar = !body.empty() && body[0] == '/' && body.find(' ') == std::string_view::npos;
  // A blank statement that is not an argument also gets the commands.
  if (wordSoFar || (!argument && body.empty())) {
    for (const auto& c : commands_.Commands()) {
      std::string word = c.at("word");
      std::string snippet = word;
      const auto& args = c.at("args");
      for (size_t i = 0; i < args.size(); ++i) {
        // Each argument becomes a numbered tab stop named by its id: arguments "a" and "b" give
        // "/word ${1:a},${2:b}".
        snippet += (i == 0 ? " ${" : ",${") + std::to_string(i + 1) + ":" + args[i].at("id").get<std::string>() + "}";
      }
      items.push_back({{"label", word},
                       {"kind", kCompletionFunction},
                       {"detail", CommandData::Signature(c)},
                       {"documentation", Markdown(commands_.Reference(c, lang_))},
                       {"insertTextFormat", kInsertSnippet},
                       {"textEdit", edit(bodyAt, snippet)}});
    }
    return items;
  }
  // A label after /go or /gosub.
  if (si >= 0 && !argument && (f.statements[si].word == "/go" || f.statements[si].word == "/gosub") &&
      byte > f.statements[si].wordSpan.end) {
    int from = f.statements[si].wordSpan.end + 1;
    while (from < byte && text[from] == ' ') ++from;
    std::set<std::string> seen;
    for (const auto& l : f.labels) {
      // Only the first label of each name is offered, as that is the one jumps reach.
      if (!seen.insert(l.name).second) continue;
      items.push_back({{"label", l.name},
                       {"kind", kCompletionReference},
                       {"detail", (lang_ == Language::kJapanese ? std::to_string(l.span.line + 1) + "行目"
                                                                 : "line " + std::to_string(l.span.line + 1))},
                       {"textEdit", edit(from, l.name)}});
    }
    return items;
  }
  // A variable: from the "$" before the cursor.
  size_t dollar = before.rfind('$');
  // Without a "$" in the name being typed, items are inserted at the cursor.
  int from = byte;
  if (dollar != std::string_view::npos) {
    bool inName = true;
    // Any of these characters after the "$" means the cursor is past that name, so the replacement
    // does not start at it.
    for (char c : before.substr(dollar + 1)) {
      if (std::string_view(" []+-*/%^&|~=<>!\"{}").find(c) != std::string_view::npos) inName = false;
    }
    // dollar counts within before, which begins at start.
    if (inName) from = start + static_cast<int>(dollar);
  }
  // The special variables are offered even where the script never uses them.
  std::set<std::string> names(std::begin(kSpecials), std::end(kSpecials));
  for (const auto& v : f.variables) {
    // The use that begins where the replacement begins is the half-typed name itself, so it is
    // left out unless it also appears elsewhere.
    if (!(v.span.line == line && v.span.begin == from)) names.insert(v.name);
  }
  for (const auto& n : names) {
    items.push_back({{"label", n}, {"kind", kCompletionVariable}, {"textEdit", edit(from, n)}});
  }
  return items;
}

json Server::Definition(const json& params) {
  int line, byte;
  Open* o = At(params, line, byte);
  if (!o) return nullptr;
  std::string uri = params.at("textDocument").at("uri");
  const ScriptFacts& f = o->facts;
  auto labelAt = [&]() -> std::string {
    for (const auto& j : f.jumps) {
      if (j.span.Contains(line, byte)) return j.name;
    }
    for (const auto& l : f.labels) {
      if (l.span.Contains(line, byte)) return l.name;
    }
    return {};
  };
  // Labels are looked up first; a label name with no definition gives null instead of falling
  // through to variables.
  std::string name = labelAt();
  if (!name.empty()) {
    const Label* def = f.FindLabel(name);
    return def ? Location(uri, *o, def->span) : json(nullptr);
  }
  for (const auto& v : f.variables) {
    if (!v.span.Contains(line, byte)) continue;
    for (const auto& u : f.variables) {
      // Goes to the first place the variable is set, in the order the analysis lists them; a
      // variable never set has no definition.
      if (u.sets && u.name == v.name) return Location(uri, *o, u.span);
    }
  }
  return nullptr;
}

json Server::References(const json& params) {
  int line, byte;
  Open* o = At(params, line, byte);
  json out = json::array();
  if (!o) return out;
  std::string uri = params.at("textDocument").at("uri");
  // includeDeclaration counts as false when the context or the flag is missing.
  bool withDecl = params.contains("context") && params.at("context").value("includeDeclaration", false);
  const ScriptFacts& f = o->facts;
  std::string label;
  // No break here: where several spans hold the cursor the last one wins, and a label definition
  // overrides a jump.
  for (const auto& j : f.jumps) {
    if (j.span.Contains(line, byte)) label = j.name;
  }
  for (const auto& l : f.labels) {
    if (l.span.Contains(line, byte)) label = l.name;
  }
  if (!label.empty()) {
    // The declaration is the first label of that name; the references are the jumps that name it.
    if (withDecl) {
      if (const Label* def = f.FindLabel(label)) out.push_back(Location(uri, *o, def->span));
    }
    for (const auto& j : f.jumps) {
      if (j.name == label) out.push_back(Location(uri, *o, j.span));
    }
    return out;
  }
  for (const auto& v : f.variables) {
    if (!v.span.Contains(line, byte)) continue;
    for (const auto& u : f.variables) {
      // For a variable, the places it is set count as declarations and are left out unless
      // includeDeclaration is set.
      if (u.name == v.name && (withDecl || !u.sets)) out.push_back(Location(uri, *o, u.span));
    }
    // Only the first use under the cursor is looked at.
    break;
  }
  return out;
}

json Server::Symbols(const json& params) {
  json out = json::array();
  auto it = open_.find(params.at("textDocument").at("uri").get<std::string>());
  if (it == open_.end()) return out;
  const Open& o = it->second;
  for (const auto& l : o.facts.labels) {
    json range = Range(o, l.span);
    // A label's own text serves as both its range and its selection range.
    out.push_back({{"name", l.name}, {"kind", kSymbolFunction}, {"range", range}, {"selectionRange", range}});
  }
  return out;
}

json Server::SignatureHelp(const json& params) {
  int line, byte;
  Open* o = At(params, line, byte);
  if (!o) return nullptr;
  const ScriptFacts& f = o->facts;
  int si = f.StatementAt(line, byte);
  // Just after a separator the cursor stands at the start of the next statement.
  if (si < 0 || f.statements[si].owner < 0) return nullptr;
  const Statement& st = f.statements[si];
  const Statement& cmdSt = f.statements[st.owner];
  // On the command word itself there is no argument yet.
  if (st.owner == si && byte <= cmdSt.wordSpan.end) return nullptr;
  const json* cmd = commands_.Find(cmdSt.word);
  // A command the command data does not know, or one without arguments, has no signature to show.
  if (!cmd || (*cmd).at("args").empty()) return nullptr;
  json parameters = json::array();
  for (const auto& a : (*cmd).at("args")) {
    parameters.push_back({{"label", a.at("id")}, {"documentation", Markdown(commands_.ArgumentText(a, lang_))}});
  }
  // One signature per command; activeParameter is the argument index of the statement under the
  // cursor, 0 on the command's own statement past its word.
  return {{"signatures", {{{"label", CommandData::Signature(*cmd)},
                           {"documentation", Markdown((*cmd).at("summary")[lang_ == Language::kJapanese ? "ja" : "en"])},
                           {"parameters", parameters}}}},
          {"activeSignature", 0},
          {"activeParameter", st.argument}};
}

}  // namespace qlumen::lsp
