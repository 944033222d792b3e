#include "lsp/script_facts.hpp"

#include <cctype>
#include <string_view>

namespace qlumen::lsp {

namespace {

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Characters that end a variable name inside an expression.
bool EndsName(char c) {
  return std::string_view(" \t[]+-*/%^&|~=<>!:,;{}\"").find(c) != std::string_view::npos;
}

// Splits one line into statements: at ":" and "," outside double quotes and
// after every "{"; ";" starts a comment that runs to the end of the
// statement, which a double quote inside it can end (the comment and the
// double quotes share one protected state). Comments are left out of the
// spans. Bytes of multi-byte characters are never special in UTF-8.
void SplitLine(int line, std::string_view s, std::vector<Statement>& out) {
  size_t start = 0;
  size_t codeEnd = std::string_view::npos;
  bool protect = false;
  auto finish = [&](size_t end) {
    Statement st;
    st.span = {line, static_cast<int>(start), static_cast<int>(codeEnd == std::string_view::npos ? end : codeEnd)};
    out.push_back(st);
    codeEnd = std::string_view::npos;
  };
  for (size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if ((c == ':' || c == ',') && !protect) {
      finish(i);
      start = i + 1;
    } else if (c == '{') {
      finish(i + 1);
      start = i + 1;
    } else if (c == ';') {
      protect = true;
      if (codeEnd == std::string_view::npos) codeEnd = i;
    } else if (c == '"') {
      protect = !protect;
    }
  }
  finish(s.size());
}

// Records every "$name" of an expression as a read.
void ReadsIn(int line, std::string_view s, int offset, std::vector<VariableUse>& out) {
  bool quoted = false;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '"') quoted = !quoted;
    if (quoted || s[i] != '$') continue;
    size_t j = i + 1;
    while (j < s.size() && !EndsName(s[j])) ++j;
    out.push_back({Lower(s.substr(i, j - i)), {line, offset + static_cast<int>(i), offset + static_cast<int>(j)}, false});
    i = j - 1;
  }
}

// A variable name argument (or the left side of an assignment): the name is
// set; a subscript in it is read.
void SetsIn(int line, std::string_view s, int offset, std::vector<VariableUse>& out) {
  size_t j = 1;
  while (j < s.size() && !EndsName(s[j])) ++j;
  out.push_back({Lower(s.substr(0, j)), {line, offset, offset + static_cast<int>(j)}, true});
  ReadsIn(line, s.substr(j), offset + static_cast<int>(j), out);
}

}  // namespace

const Label* ScriptFacts::FindLabel(const std::string& name) const {
  for (const auto& l : labels) {
    if (l.name == name) return &l;
  }
  return nullptr;
}

int ScriptFacts::StatementAt(int line, int byte) const {
  for (size_t i = 0; i < statements.size(); ++i) {
    if (statements[i].span.Contains(line, byte)) return static_cast<int>(i);
  }
  return -1;
}

ScriptFacts Analyse(const Document& doc, const CommandData& commands) {
  ScriptFacts f;
  for (int l = 0; l < doc.LineCount(); ++l) SplitLine(l, doc.Line(l), f.statements);

  const nlohmann::json* pending = nullptr;  // the command still taking arguments
  int owner = -1, taken = 0;
  for (size_t i = 0; i < f.statements.size(); ++i) {
    Statement& st = f.statements[i];
    std::string_view line = doc.Line(st.span.line);
    std::string_view text = line.substr(st.span.begin, st.span.end - st.span.begin);
    size_t lead = text.find_first_not_of(' ');
    if (lead == std::string_view::npos) lead = text.size();
    std::string_view body = text.substr(lead);
    int at = st.span.begin + static_cast<int>(lead);

    if (pending) {
      // A further argument of the command before, whatever it looks like.
      st.owner = owner;
      st.argument = taken;
      const auto& arg = (*pending).at("args")[taken];
      std::string kind = arg.at("kind");
      if (kind == "name" && !body.empty() && body[0] == '$') {
        SetsIn(st.span.line, text.substr(0), st.span.begin, f.variables);
      } else {
        ReadsIn(st.span.line, text, st.span.begin, f.variables);
      }
      if (++taken == static_cast<int>((*pending).at("args").size())) pending = nullptr;
      continue;
    }

    if (!body.empty() && body[0] == '*') {
      f.labels.push_back({std::string(body), {st.span.line, at, st.span.end}});
    } else if (!body.empty() && body[0] == '$') {
      size_t eq = body.find('=');
      if (eq == std::string_view::npos) {
        ReadsIn(st.span.line, body, at, f.variables);
      } else {
        SetsIn(st.span.line, body.substr(0, eq), at, f.variables);
        ReadsIn(st.span.line, body.substr(eq + 1), at + static_cast<int>(eq) + 1, f.variables);
      }
    } else if (!body.empty() && body[0] == '/') {
      size_t blank = body.find(' ');
      std::string_view word = body.substr(0, blank);
      std::string_view argText = blank == std::string_view::npos ? std::string_view{} : body.substr(blank + 1);
      int argAt = at + static_cast<int>(word.size()) + 1;
      st.word = Lower(word);
      st.wordSpan = {st.span.line, at, at + static_cast<int>(word.size())};
      st.owner = static_cast<int>(i);
      st.argument = 0;
      const nlohmann::json* cmd = commands.Find(st.word);
      if (!cmd) {
        f.findings.push_back({st.wordSpan, true, std::string(word) + " という命令は存在しません。"});
        continue;
      }
      const auto& args = (*cmd).at("args");
      if (args.empty()) continue;
      std::string kind = args[0].at("kind");
      if (kind == "label") {
        // Blanks are ignored, the "*" may be left out, one "}" at the end is dropped.
        std::string written;
        for (char c : argText) {
          if (c != ' ') written += c;
        }
        if (!written.empty() && written.back() == '}') written.pop_back();
        std::string name = !written.empty() && written[0] == '*' ? written : "*" + written;
        size_t first = argText.find_first_not_of(' ');
        size_t last = argText.find_last_not_of(" }");
        Span span{st.span.line, argAt + static_cast<int>(first == std::string_view::npos ? 0 : first),
                  argAt + static_cast<int>(last == std::string_view::npos ? 0 : last + 1)};
        f.jumps.push_back({name, span});
      } else if (kind == "name" && !argText.empty() && argText[0] == '$') {
        SetsIn(st.span.line, argText, argAt, f.variables);
      } else {
        ReadsIn(st.span.line, argText, argAt, f.variables);
      }
      if (args.size() > 1) {
        pending = cmd;
        owner = static_cast<int>(i);
        taken = 1;
      }
    }
  }
  for (const auto& j : f.jumps) {
    if (f.FindLabel(j.name)) continue;
    std::string text = j.name;
    text += "というラベルは存在しません";
    f.findings.push_back({j.span, true, text});
  }
  return f;
}

}  // namespace qlumen::lsp
