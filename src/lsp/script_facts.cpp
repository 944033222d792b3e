#include "lsp/script_facts.hpp"

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "analysis/check.hpp"
#include "analysis/command_data.hpp"
#include "core/loader.hpp"
#include "core/text.hpp"

namespace qlumen::lsp {

namespace {

// The UTF-8 byte offset of each character the checker counts on one line
// (one per code point: CP932 has one character for each one it can hold,
// and "?" for each one it cannot), with the line's length at the end.
struct LineMap {
  std::vector<int> byteOfChar;
  int Byte(int column) const {  // the checker's columns count from 1
    int i = column - 1;
    if (i < 0) i = 0;
    if (i >= static_cast<int>(byteOfChar.size())) i = static_cast<int>(byteOfChar.size()) - 1;
    return byteOfChar[i];
  }
};

int SequenceLength(unsigned char b) {
  return b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 1;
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

ScriptFacts Analyse(const Document& doc) {
  ScriptFacts f;
  // The bytes of the file as it will be saved, and where each character is.
  std::string bytes;
  std::vector<LineMap> maps(doc.LineCount());
  for (int l = 0; l < doc.LineCount(); ++l) {
    std::string_view line = doc.Line(l);
    Text text;
    for (size_t i = 0; i < line.size();) {
      size_t len = std::min<size_t>(SequenceLength(static_cast<unsigned char>(line[i])), line.size() - i);
      std::string_view cp = line.substr(i, len);
      Text c = FromUtf8(cp);
      if (c == u"?" && cp != "?") {
        unsigned code = 0;
        for (size_t k = 0; k < len; ++k) {
          code = k == 0 ? static_cast<unsigned char>(cp[0]) & (0x7F >> len) : (code << 6) | (cp[k] & 0x3F);
        }
        char name[16];
        std::snprintf(name, sizeof name, "U+%04X", code);
        f.findings.push_back({{l, static_cast<int>(i), static_cast<int>(i + len)}, false, "not-shift-jis",
                              std::string(name) + " cannot be saved in Shift-JIS: it becomes \"?\"",
                              std::string(name) + " は Shift-JIS で保存できません。「?」になります"});
      }
      for (size_t k = 0; k < c.size(); ++k) maps[l].byteOfChar.push_back(static_cast<int>(i));
      text += c;
      i += len;
    }
    maps[l].byteOfChar.push_back(static_cast<int>(line.size()));
    bytes += BytesFromText(text);
    if (l + 1 < doc.LineCount()) bytes += "\r\n";
  }

  // The editor's text is made Shift-JIS with CR LF here: its own form is
  // reported apart (FileFormFindings below), and every statement is checked.
  analysis::CheckOptions options;
  options.stopAtFileForm = false;
  analysis::Analysis a = analysis::Analyse(bytes, "", options);
  auto span = [&](const analysis::Range& r) {
    int line = r.start.line - 1;
    if (line < 0 || line >= doc.LineCount()) return Span{line < 0 ? 0 : doc.LineCount() - 1, 0, 0};
    return Span{line, maps[line].Byte(r.start.column), maps[line].Byte(r.end.column)};
  };
  auto textOf = [&](const Span& s) { return doc.Line(s.line).substr(s.begin, s.end - s.begin); };

  for (const auto& x : a.findings) {
    // Encoding and line ends are the editor's to keep: it saves what it was told.
    if (x.code == "not-shift-jis" || x.code == "lf-line-end") continue;
    f.findings.push_back({span(x.range), x.severity == analysis::Severity::Error, x.code, x.text, x.textJa});
  }
  for (const auto& l : a.labels) f.labels.push_back({l.name, span(l.range)});
  for (const auto& v : a.variables) f.variables.push_back({v.name, span(v.range), v.assigns});

  // The analysis gives a command with its arguments as one entry; here each
  // argument statement is a statement of its own that knows its command.
  for (const auto& s : a.statements) {
    Statement st;
    st.span = span(s.range);
    if (s.kind != analysis::StatementInfo::Command) {
      f.statements.push_back(st);
      continue;
    }
    const int self = static_cast<int>(f.statements.size());
    st.word = s.word;
    // The word runs from the first non-blank to the first blank.
    std::string_view text = textOf(st.span);
    size_t lead = text.find_first_not_of(' ');
    if (lead == std::string_view::npos) lead = text.size();
    size_t end = text.find(' ', lead);
    if (end == std::string_view::npos) end = text.size();
    st.wordSpan = {st.span.line, st.span.begin + static_cast<int>(lead), st.span.begin + static_cast<int>(end)};
    st.owner = self;
    st.argument = 0;
    f.statements.push_back(st);
    for (size_t k = 0; k < s.arguments.size(); ++k) {
      const auto& arg = s.arguments[k];
      Span where = span(arg.range);
      if (k > 0) {
        Statement argument;
        argument.span = where;
        argument.owner = self;
        argument.argument = static_cast<int>(k);
        f.statements.push_back(argument);
      }
      if (arg.kind != static_cast<int>(analysis::ArgKind::Label)) continue;
      // A jump: the label as the interpreter looks it up, at its text
      // without the blanks and the "}" around it.
      std::string_view written = textOf(where);
      size_t first = written.find_first_not_of(' ');
      size_t last = written.find_last_not_of(" }");
      if (first != std::string_view::npos && last != std::string_view::npos && last >= first) {
        where.end = where.begin + static_cast<int>(last + 1);
        where.begin += static_cast<int>(first);
      }
      f.jumps.push_back({ToUtf8(LabelNameOf(FromUtf8(written))), where});
    }
  }
  // Findings in the order of their places.
  std::stable_sort(f.findings.begin(), f.findings.end(), [](const Finding& x, const Finding& y) {
    return x.span.line != y.span.line ? x.span.line < y.span.line : x.span.begin < y.span.begin;
  });
  return f;
}

std::vector<Finding> FileFormFindings(std::string_view bytes, const Document& doc) {
  std::vector<Finding> out;
  // Lines as the protocol counts them: CR LF, LF and CR each end one.
  auto placeOf = [&](size_t offset) {
    int line = 0;
    size_t lineStart = 0;
    for (size_t i = 0; i < offset && i < bytes.size(); ++i) {
      if (bytes[i] == '\r' || bytes[i] == '\n') {
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
        ++line;
        lineStart = i + 1;
      }
    }
    return std::make_pair(std::min(line, doc.LineCount() - 1), offset - std::min(offset, lineStart));
  };
  auto lineEnd = [&](int line) {
    int end = static_cast<int>(doc.Line(line).size());
    return Span{line, end, end};
  };
  for (const analysis::Finding& x : analysis::FileFormFindings(bytes)) {
    Span at;
    if (x.code == "not-shift-jis") {
      size_t first = 0;
      LooksLikeUtf8(bytes, &first);
      bool bom = bytes.substr(0, 3) == "\xEF\xBB\xBF";
      auto [line, byte] = placeOf(bom ? 0 : first);
      // The editor decoded the same UTF-8, so the bytes before it on its
      // line are the same; the character is one sequence long.
      std::string_view text = doc.Line(line);
      int begin = static_cast<int>(std::min(byte, text.size()));
      int length = bom ? 0 : std::min<int>(SequenceLength(static_cast<unsigned char>(bytes[first])),
                                           static_cast<int>(text.size()) - begin);
      at = {line, begin, begin + length};
    } else if (x.code == "lf-line-end") {
      size_t lf = 0;
      while (lf < bytes.size() && !(bytes[lf] == '\n' && (lf == 0 || bytes[lf - 1] != '\r'))) ++lf;
      at = lineEnd(placeOf(lf).first);
    } else {
      at = lineEnd(doc.LineCount() - 1);
    }
    out.push_back({at, x.severity == analysis::Severity::Error, x.code, x.text, x.textJa});
  }
  return out;
}

std::string PathOfUri(std::string_view uri) {
  constexpr std::string_view kScheme = "file://";
  if (uri.size() < kScheme.size() || uri.substr(0, kScheme.size()) != kScheme) return {};
  uri.remove_prefix(kScheme.size());
  size_t slash = uri.find('/');
  if (slash == std::string_view::npos) return {};
  std::string_view host = uri.substr(0, slash);
  if (!host.empty() && host != "localhost") return {};
  uri.remove_prefix(slash);
  auto hex = [](char c) {
    return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
  };
  std::string path;
  for (size_t i = 0; i < uri.size(); ++i) {
    if (uri[i] == '?' || uri[i] == '#') break;
    if (uri[i] == '%' && i + 2 < uri.size() && hex(uri[i + 1]) >= 0 && hex(uri[i + 2]) >= 0) {
      char c = static_cast<char>(hex(uri[i + 1]) * 16 + hex(uri[i + 2]));
      if (c == '\0') return {};
      path.push_back(c);
      i += 2;
    } else {
      path.push_back(uri[i]);
    }
  }
  return path;
}

}  // namespace qlumen::lsp
