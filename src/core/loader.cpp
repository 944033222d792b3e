// The loader: a script file's bytes split into statements and labels.
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>

#include "core/failure.hpp"
#include "core/interpreter.hpp"
#include "core/loader.hpp"
#include "core/paths.hpp"
#include "core/scramble.hpp"

namespace qlumen {

namespace {

// The bytes the loader copies as they are: no lead byte, line end, separator,
// end of file, brace, tab, comment mark or double quote.
constexpr auto kPlainByte = [] {
  std::array<bool, 256> plain{};
  for (unsigned b = 0; b < 256; ++b) {
    plain[b] = !IsLeadByte(b) && b != 0x0D && b != ':' && b != ',' && b != 0 && b != '{' && b != '\t' &&
               b != ';' && b != '"';
  }
  return plain;
}();

}  // namespace

void Interpreter::LoadScript() {
  scriptLooksUtf8 = false;
  std::string bytes;
  {
    OpenedFile file = files.OpenRead(scriptPath);
    if (file.result == DoorResult::Outside || file.result == DoorResult::NotRegular)
      RefusePath(scriptPath, file.result, &names);
    if (!file.ok()) RunTimeFailure(FileFailure(file.error, FileUse::Load, MapPath(scriptPath, &names)));
    // No script can need more: it is refused before it is read whole.
    int err = ReadWhole(file.fd, kMaxScriptBytes, bytes);
    if (err == EFBIG) RunTimeFailure(Failure::OutOfMemory);
    if (err != 0) RunTimeFailure(Failure::DeviceIo);
  }

  size_t cut = scriptPath.find_last_of(u"\\/");
  scriptFolder = cut == Text::npos ? programFolder : scriptPath.substr(0, cut + 1);
  AssignVariable(u"$@form=\"" + scriptFolder + u"\"", true);

  // The statements being replaced may be the one running (/link): keep its text.
  keptStatement_ = Text(CurrentStatement());
  keptCommand_ = Text(CurrentCommand());
  running_ = nullptr;
  command_ = nullptr;
  statements.clear();
  labels.clear();
  labelIndex.clear();
  lineNumber = 1;
  statementCounter = 0;

  const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
  StatementReader r(data, bytes.size());
  if (scrambledMode) {
    std::optional<std::string> plain = Unscramble(bytes);
    if (!plain) throw ScrambledHeaderEx{};
    r = StatementReader(data, bytes.size(), kScrambledTextStart, ScrambleMask(bytes));
    scriptLooksUtf8 = LooksLikeUtf8(*plain);
  } else {
    scriptLooksUtf8 = LooksLikeUtf8(bytes);
  }

  // One statement's characters are gathered in `t`, whose room is reused;
  // each statement then gets a text of its own size.
  Text t;
  for (;;) {
    bool endsLine = r.Next(t);
    lineNumber = r.Line();
    CutComment(t);
    if (statementCounter >= kMaxStatements)
      ScriptError("スクリプトの記述量が多すぎます。\rスクリプトを分割するか、記述量を減らして下さい。");
    ++statementCounter;
    bool endMark = IsEndMark(t);
    // Stored before the label check, so that the error box's line takes back
    // the line break of a label that ends its line.
    Statement st;
    st.text = t;
    st.endsLine = endsLine;
    statements.push_back(std::move(st));
    size_t k = t.find_first_not_of(u' ');
    if (k != Text::npos && t[k] == u'*') {
      if (labels.size() >= size_t(kMaxLabels))
        ScriptError("ラベルの数が多すぎます。\r1つのスクリプトファイルで使用できるラベルは 1000個までです。");
      Label l{t.substr(k), statementCounter, lineNumber};
      labelIndex.emplace(l.name, int(labels.size()));
      labels.push_back(std::move(l));
    }
    if (endMark || r.Exhausted()) break;
  }
  // The script's own user-defined characters are never given to a name.
  for (const Statement& st : statements) names.Reserve(st.text);
  lineNumber = 1;
  statementCounter = 0;
}

bool StatementReader::Next(Text& t) {
  t.clear();
  start_ = pos_;
  startLine_ = line_;
  startLineStart_ = lineStart_;
  bool protect = false;
  for (;;) {
    unsigned b = NextByte();
    if (kPlainByte[b]) {
      t.push_back(Char(b));
      continue;
    }
    if (IsLeadByte(b)) {
      unsigned c = NextByte();
      t.push_back(Char((b << 8) | c));
      continue;
    }
    if (b == 0x0D) {
      // The byte after a CR is dropped unread.
      if (pos_ >= size_) exhausted_ = true;
      else ++pos_;
      ++line_;
      lineStart_ = pos_;
      return true;
    }
    if (b == ':' || b == ',') {
      if (protect) {
        t.push_back(Char(b));
        continue;
      }
      return false;
    }
    if (b == 0) {
      t.push_back(0);
      return true;
    }
    if (b == '{') {
      t.push_back(u'{');
      return false;
    }
    if (b == '\t') {
      t.push_back(u' ');
    } else if (b == ';') {
      protect = true;
      t.push_back(u';');
    } else if (b == '"') {
      protect = !protect;
      t.push_back(u'"');
    } else {
      t.push_back(Char(b));
    }
  }
}

bool LooksLikeUtf8(std::string_view b, size_t* first) {
  bool multi = false;
  for (size_t i = 0; i < b.size();) {
    uint8_t c = uint8_t(b[i]);
    if (c < 0x80) {
      ++i;
      continue;
    }
    size_t n = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c <= 0xDF ? 2 : 0;
    if (n == 0 || i + n > b.size()) return false;
    for (size_t k = 1; k < n; ++k)
      if ((uint8_t(b[i + k]) & 0xC0) != 0x80) return false;
    if (!multi && first) *first = i;
    multi = true;
    i += n;
  }
  return multi;
}

Text LabelNameOf(TextView argument) {
  Text name = SqueezeSpaces(argument);
  if (!name.empty() && name.back() == u'}') name.pop_back();
  if (name.empty() || name[0] != u'*') name.insert(name.begin(), u'*');
  return name;
}

}  // namespace qlumen
