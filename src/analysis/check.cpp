// The script checker: walks the statements the loader's reader gives, as the
// main loop would meet them, and notes what is sure to go wrong.
#include "analysis/check.hpp"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>

#include "analysis/command_data.hpp"
#include "core/condition.hpp"
#include "core/expression.hpp"
#include "core/interpreter.hpp"
#include "core/loader.hpp"
#include "core/scramble.hpp"

namespace qlumen::analysis {

// Exact, case-sensitive match on both length and bytes, so callers pass the word already
// lower-cased; a word that is only a prefix of a command matches nothing and gives nullptr.
const CommandData* FindCommandData(const char* word, size_t length) {
  for (int i = 0; i < kCommandDataCount; ++i) {
    const char* w = kCommandData[i].word;
    if (std::strlen(w) == length && std::memcmp(w, word, length) == 0) return &kCommandData[i];
  }
  return nullptr;
}

// Warnings alone never make this true; an analysis with no findings has no error.
bool Analysis::HasError() const {
  for (const Finding& f : findings)
    if (f.severity == Severity::Error) return true;
  return false;
}

namespace {

// Characters from `from` to `to` in a byte range of a plain script.
int32_t CharsBetween(std::string_view bytes, size_t from, size_t to) {
  // A Shift-JIS lead byte takes its trail byte with it, so "a", a two-byte character and "b" (four
  // bytes) count as three characters.
  int32_t n = 0;
  for (size_t i = from; i < to; ++i, ++n)
    if (IsLeadByte(uint8_t(bytes[i]))) ++i;
  return n;
}

// Where each character of a line is, for places found in the raw bytes.
Place PlaceOfByte(std::string_view bytes, size_t offset) {
  // Lines are counted only at CR, so an LF alone does not start a new line here, just as a script
  // would run it on.
  Place p;
  size_t lineStart = 0;
  for (size_t i = 0; i < offset && i < bytes.size(); ++i) {
    if (bytes[i] == '\r') {
      ++p.line;
      // Skipping the LF here keeps it from being read as the lead of a character, and the next
      // line starts after it.
      i += 1;  // the byte after a CR belongs to the line end
      lineStart = i + 1;
    } else if (IsLeadByte(uint8_t(bytes[i]))) {
      ++i;
    }
  }
  // Columns are 1-based character counts from the line's start, so a byte right after a CR LF is
  // at column 1.
  p.column = 1 + CharsBetween(bytes, lineStart, std::min(offset, bytes.size()));
  return p;
}

// The range stays on one line; a negative length is clamped to zero, giving an empty range at
// `at`.
Finding Make(Place at, int32_t length, Severity s, const char* code, std::string text, std::string textJa) {
  Finding f;
  f.range.start = at;
  f.range.end = {at.line, at.column + std::max(length, 0)};
  f.severity = s;
  f.code = code;
  f.text = std::move(text);
  f.textJa = std::move(textJa);
  return f;
}

std::string U8(TextView t) { return ToUtf8(t); }

// A piece of the script quoted in a finding: at most 40 characters, so that
// a statement that runs on over many lines (a file with the wrong line ends,
// a missing quote) stays one short line. Control characters are escaped
// when the finding is printed.
constexpr size_t kQuoteLength = 40;
// Counts UTF-16 units: a piece of 41 becomes its first 40 followed by "...", and one of 40 or
// fewer is kept whole.
std::string Quote(TextView t) {
  if (t.size() <= kQuoteLength) return U8(t);
  return U8(t.substr(0, kQuoteLength)) + "...";
}

// " (did you mean X?)" in either language, or nothing.
std::string Suggest(const Text& nearest) { return nearest.empty() ? "" : " (did you mean " + U8(nearest) + "?)"; }
// The Japanese twin of Suggest, with the same rule: an empty nearest word adds nothing.
std::string SuggestJa(const Text& nearest) { return nearest.empty() ? "" : "（もしかして " + U8(nearest) + "？）"; }

// The variable a reference or a name argument names: lower case, up to its "[".
Text BaseName(TextView lowerName) { return Text(lowerName.substr(0, lowerName.find(u'['))); }

// The command word nearest a misspelt one ("/prnt" gives "/print").
Text NearestCommand(const Text& lowerWord) {
  // Built once, on the first call, from the command table as UTF-16 words, so later calls do not
  // convert the table again.
  static const std::vector<Text> words = [] {
    std::vector<Text> w;
    for (int i = 0; i < kCommandDataCount; ++i) w.push_back(FromUtf8(kCommandData[i].word));
    return w;
  }();
  return Nearest(lowerWord, words);
}

// One statement as read, with the places of its characters.
struct Read {
  // Keeps the text after ";" so that NoteQuotedSemicolon can see where the comment started.
  Text raw;   // before the cut at ";"
  Text text;  // as the interpreter keeps it
  bool endsLine = false;
  Place start;  // of its first character
  // Where CutComment cut the text, or npos when the statement has no comment; Walk uses it to tell
  // comments from empty statements.
  size_t cut = Text::npos;
};

// One Checker fills one Analysis: Run calls the passes in order, and they share the statements
// read, the jumps and the variable uses gathered by Walk.
class Checker {
 public:
  Checker(std::string_view bytes, const CheckOptions& options, Analysis& out)
      : bytes_(bytes), options_(options), out_(out) {}

  // Labels and unassigned variables are checked only after the whole walk, because a jump or a
  // read may come before the label or the assignment it needs.
  void Run() {
    bool garbled = false;
    for (Finding& f : FileFormFindings(bytes_)) {
      garbled = garbled || f.code == "not-shift-jis" || f.code == "lf-line-end";
      out_.findings.push_back(std::move(f));
    }
    // When the file's form already garbles it, the later passes would only add noise, so one
    // closing error is placed after the last finding instead.
    if (garbled && options_.stopAtFileForm) {
      SortFindings();
      // Sorting first makes back() the finding placed latest; garbled being true means there is at
      // least one.
      const Place end = out_.findings.back().range.start;
      out_.findings.push_back(
          Make(end, 0, Severity::Error, "not-checked",
               "the rest of the file is not checked until it is saved as Shift-JIS with CR LF line ends",
               "Shift-JIS、改行 CR LF で保存し直すまで、ファイルの残りは調べられません"));
      return;
    }
    ReadAll();
    Walk();
    CheckLabels();
    CheckVariables();
    SortFindings();
  }

 private:
  std::string_view bytes_;
  const CheckOptions& options_;
  Analysis& out_;
  std::vector<Read> reads_;
  // Suggestions cost a comparison with every label or variable: after this
  // many a script (or a hostile document in an editor) gets no more, so a
  // check stays quick however many names it holds.
  int suggestionsLeft_ = 200;

  // Each call spends one of the budget even when nothing is found; once the budget is spent, every
  // call returns empty at once.
  Text Suggestion(const Text& word, const std::vector<Text>& candidates) {
    if (suggestionsLeft_ <= 0) return {};
    --suggestionsLeft_;
    return Nearest(word, candidates);
  }

  void SortFindings() {
    // The sort is stable, so findings at the same place keep the order in which the passes added
    // them.
    std::stable_sort(out_.findings.begin(), out_.findings.end(), [](const Finding& a, const Finding& b) {
      return a.range.start.line != b.range.start.line ? a.range.start.line < b.range.start.line
                                                      : a.range.start.column < b.range.start.column;
    });
  }

  struct Jump {
    Text label;
    Range range;
  };
  // Every label argument met during the walk, kept until CheckLabels can compare it against all
  // the labels.
  std::vector<Jump> jumps_;
  // Lower-case base names with at least one assignment in this script.
  std::set<Text> assigned_;
  // Every read, in script order, so a never-assigned warning points at the first read of a name.
  std::vector<std::pair<Text, Range>> readsOf_;

  void ReadAll() {
    StatementReader r(reinterpret_cast<const uint8_t*>(bytes_.data()), bytes_.size());
    Text t;
    for (;;) {
      Read st;
      // Next reports whether this statement ended its line; the end mark is tested before anything
      // is stored, so it never becomes a statement.
      st.endsLine = r.Next(t);
      if (Interpreter::IsEndMark(t)) break;
      // The column is the number of characters from the line's start to the statement's start,
      // plus 1.
      st.start = {r.StatementLine(),
                  1 + CharsBetween(bytes_, r.StatementLineStart(), r.StatementStart())};
      // A last line without a line break ends in a NUL (reported with the file's form).
      if (!t.empty() && t.back() == 0) t.pop_back();
      st.raw = t;
      st.text = t;
      st.cut = CutComment(st.text);
      reads_.push_back(std::move(st));
      // Tested after the push, so the last statement of an exhausted reader is still kept.
      if (r.Exhausted()) break;
    }
  }

  // Offsets are characters of st.text added to the statement's column, all on the statement's
  // first line: start column 5, from 3 and length 2 give 8 to 10.
  Range RangeIn(const Read& st, size_t from, size_t length) const {
    Range r;
    r.start = {st.start.line, st.start.column + int32_t(from)};
    r.end = {st.start.line, r.start.column + int32_t(length)};
    return r;
  }

  void Add(const Read& st, size_t from, size_t length, Severity s, const char* code, std::string text,
           std::string textJa) {
    Finding f;
    f.range = RangeIn(st, from, length);
    f.severity = s;
    f.code = code;
    f.text = std::move(text);
    f.textJa = std::move(textJa);
    out_.findings.push_back(std::move(f));
  }

  // The variables an expression reads, placed by searching for their names
  // in the statement's text from `from` on.
  void NoteReads(const CompiledExpr& e, const Read& st, size_t from) {
    // Compiled names are lower case, so the search runs in a lower-cased copy of the text.
    Text lower = LowerCase(st.text);
    // The search point moves past each name found, so in "$a+$a" the two reads get the first and
    // the second "$a" in turn.
    size_t at = from;
    for (const Operand& op : e.operands) {
      if (op.kind != Operand::Variable) continue;
      NoteReference(*op.variable, st, lower, at);
    }
  }

  void NoteReference(const VariableRef& ref, const Read& st, const Text& lower, size_t& at) {
    Text base = BaseName(ref.name);
    size_t found = lower.find(base, at);
    // A name that is not found is placed at the current search point, and the search point does
    // not move.
    size_t place = found == Text::npos ? at : found;
    if (found != Text::npos) at = found + base.size();
    AddUse(base, st, place, base.size(), false);
    if (ref.subscript) {
      for (const Operand& op : ref.subscript->operands)
        if (op.kind == Operand::Variable) NoteReference(*op.variable, st, lower, at);
    }
  }

  // Every use is listed for the editor; assignments also fill assigned_ and reads fill readsOf_,
  // which CheckVariables compares.
  void AddUse(const Text& base, const Read& st, size_t from, size_t length, bool assigns) {
    VariableUse u;
    u.name = U8(base);
    u.range = RangeIn(st, from, length);
    u.assigns = assigns;
    out_.variables.push_back(u);
    if (assigns) assigned_.insert(base);
    else readsOf_.push_back({base, u.range});
  }

  void NoteExpression(const Read& st, size_t from, TextView text) {
    auto e = CompileExpression(text);
    // An expression flagged as too long is not placed; the statement-too-long finding covers it.
    if (!e->tooLong) NoteReads(*e, st, from);
  }

  // A name argument written at `from` in the statement: the variable it assigns.
  void NoteName(const Read& st, size_t from, TextView raw, bool dollarOptional) {
    Text name = LowerCase(SqueezeSpaces(raw));
    if (name.empty()) return;
    if (name[0] != u'$') {
      if (!dollarOptional) return;
      // When "$" is optional, a bare name is given one, so "count" is checked as "$count".
      name.insert(name.begin(), u'$');
    }
    auto ref = CompileReference(name);
    size_t k = raw.find_first_not_of(u' ');
    if (k == TextView::npos) k = 0;
    Text base = BaseName(name);
    // The base counts its "$"; when the written name lacked it, one is taken off, so " abc" gives
    // a range of 3 starting at from + 1.
    AddUse(base, st, from + k, base.size() - (raw[k] == u'$' ? 0 : 1), true);
    if (ref->subscript) {
      Text lower = LowerCase(st.text);
      // Subscript variables are searched for after the base name, so the target itself is not
      // matched again.
      size_t at = from + base.size();
      for (const Operand& op : ref->subscript->operands)
        if (op.kind == Operand::Variable) NoteReference(*op.variable, st, lower, at);
    }
  }

  void Walk() {
    struct Open {
      const Read* at;
      size_t index;
    };
    std::vector<Open> blocks, loops;
    // Maps each label to the line where it first appears; a later label of the same name is only
    // warned about, since jumps go to the first.
    std::map<Text, int32_t> firstLabel;  // each label name's first line
    // The last statement on the current line that ended in a comment without ending the line; text
    // after it on that line ran past the comment.
    const Read* afterComment = nullptr;
    for (size_t i = 0; i < reads_.size(); ++i) {
      const Read& st = reads_[i];
      const size_t first = i;
      StatementInfo info;
      info.range = RangeIn(st, 0, st.text.size());
      info.line = st.start.line;
      info.endsLine = st.endsLine;

      // Reported once, on the statement whose 1-based number reaches kMaxStatements.
      if (i + 1 == size_t(kMaxStatements))
        Add(st, 0, st.text.size(), Severity::Error, "too-many-statements",
            "more than 9999 statements: the script cannot be loaded (split it with /link)",
            "文が 9999 を超えています。このスクリプトは読み込めません（/link で分けてください）");

      // A double quote inside a comment ends its protection: what follows a
      // separator after it runs as a statement.
      if (afterComment && !st.text.empty() && st.text.find_first_not_of(u' ') != Text::npos)
        Add(st, 0, st.text.size(), Severity::Warning, "runs-after-comment",
            "this text after a comment runs as a statement: a double quote in the comment let the separator before it split the line",
            "コメントの後のこの部分は文として実行されます。コメント中の二重引用符のため、その前の区切りで行が分かれています");
      // Set by a comment that did not end the line, cleared at any line end, and otherwise kept
      // for the next statement of the line.
      afterComment = st.cut != Text::npos && !st.endsLine ? &st : (st.endsLine ? nullptr : afterComment);

      NoteQuotedSemicolon(st);

      size_t k = st.text.find_first_not_of(u' ');
      TextView s = k == Text::npos ? TextView() : TextView(st.text).substr(k);
      Text squeezed = SqueezeSpaces(st.text);
      if (s.empty()) {
        // A statement that is blank but had text cut after ";" counts as a comment; one without
        // any is empty.
        info.kind = st.cut != Text::npos ? StatementInfo::Comment : StatementInfo::Empty;
      } else if (squeezed == u"}else{") {
        info.kind = StatementInfo::Else;
        if (blocks.empty())
          Add(st, k, s.size(), Severity::Error, "unbalanced-block", "\"}else{\" without an open \"{\" block",
              "開いている「{」ブロックがないのに「}else{」があります");
      } else if (s[0] == u'*') {
        info.kind = StatementInfo::Label;
        LabelInfo l;
        l.name = U8(s);
        l.range = RangeIn(st, k, s.size());
        // The 1-based number of the statement, as jumps count them.
        l.statement = int32_t(i + 1);
        // Equality means the error is added once, on the first label beyond kMaxLabels; that label
        // is still recorded.
        if (out_.labels.size() == size_t(kMaxLabels))
          Add(st, k, s.size(), Severity::Error, "too-many-labels",
              "more than 1000 labels: the script cannot be loaded",
              "ラベルが 1000 を超えています。このスクリプトは読み込めません");
        out_.labels.push_back(l);
        Text name(s);
        auto [it, fresh] = firstLabel.emplace(name, st.start.line);
        if (!fresh)
          Add(st, k, s.size(), Severity::Warning, "duplicate-label",
              "label " + Quote(name) + " is also on line " + std::to_string(it->second) + "; jumps go to the first one",
              "ラベル " + Quote(name) + " は " + std::to_string(it->second) + " 行目にもあります。飛び先は最初のものです");
      } else if (s[0] == u'$') {
        info.kind = StatementInfo::Assignment;
        // When there is no "=", or the target is too long, no uses are noted for the statement.
        auto a = CompileAssign(s);
        if (a->noEquals) {
          Add(st, k, s.size(), Severity::Error, "no-equals", "an assignment needs \"=\"", "代入には「=」が必要です");
        } else if (a->targetTooLong) {
          // Reported as a statement too long below; the target is never read.
        } else {
          Text base = BaseName(a->target.name);
          AddUse(base, st, k, base.size(), true);
          Text lower = LowerCase(st.text);
          size_t at = k + base.size();
          if (a->target.subscript)
            for (const Operand& op : a->target.subscript->operands)
              if (op.kind == Operand::Variable) NoteReference(*op.variable, st, lower, at);
          // Reads are placed after the first "=" from the target on, so the target's name is not
          // found again as a read.
          size_t eq = st.text.find(u'=', k);
          if (!a->value->tooLong) NoteReads(*a->value, st, eq == Text::npos ? k : eq + 1);
        }
      } else if (s[0] == u'/') {
        info.kind = StatementInfo::Command;
        // Command may advance i past the statements it takes as arguments; the block scan below
        // then covers all of them, from first to i.
        i = Command(i, k, info);
      } else {
        info.kind = StatementInfo::Other;
      }
      // Blocks: a statement ending with "{" opens one, one ending with "}"
      // closes one; "}else{" does both.
      for (size_t j = first; j <= i; ++j) {
        const Read& b = reads_[j];
        // Running, skipping or evaluating such a statement squeezes it whole.
        if (b.text.size() >= kScanLimit)
          Add(b, 0, b.text.size(), Severity::Error, "statement-too-long",
              "this statement has " + std::to_string(b.text.size()) +
                  " characters: one of 32767 or more stops the game with run-time failure 6 (overflow) "
                  "when it runs or is skipped",
              "この文は " + std::to_string(b.text.size()) +
                  " 文字あります。32767 文字以上の文は、実行されるときも飛ばされるときも実行時エラー 6（オーバーフロー）でゲームを止めます");
        // The first statement is already squeezed; argument statements are squeezed here.
        Text q = j == first ? squeezed : SqueezeSpaces(b.text);
        // "}else{" closes one block and opens another, so the depth does not change, and its own
        // check was made above.
        if (q.empty() || (j == first && info.kind == StatementInfo::Else)) continue;
        if (q.back() == u'}') {
          if (blocks.empty())
            Add(b, b.text.rfind(u'}'), 1, Severity::Error, "unbalanced-block", "\"}\" without an open \"{\" block",
                "開いている「{」ブロックがないのに「}」があります");
          else
            blocks.pop_back();
        } else if (q.back() == u'{') {
          // The place of the last "{" is kept so that a block never closed can be reported there.
          blocks.push_back({&b, b.text.rfind(u'{')});
        }
      }
      if (info.kind == StatementInfo::Command) {
        if (info.word == "/repeat") {
          loops.push_back({&st, k});
          // Reported once, when the depth first passes kLoopStackSize; 7 and 5 are the lengths of
          // "/repeat" and "/loop".
          if (loops.size() == size_t(kLoopStackSize) + 1)
            Add(st, k, 7, Severity::Error, "loops-too-deep", "more than 10 /repeat loops open at once",
                "/repeat のループが同時に 10 を超えて開いています");
        } else if (info.word == "/loop") {
          if (loops.empty()) Add(st, k, 5, Severity::Error, "unbalanced-loop", "/loop without a /repeat before it",
                                 "/loop の前に /repeat がありません");
          else loops.pop_back();
        }
      }
      out_.statements.push_back(std::move(info));
    }
    // Every "{" and /repeat still open at the end of the script is unbalanced.
    for (const Open& b : blocks)
      Add(*b.at, b.index, 1, Severity::Error, "unbalanced-block", "this \"{\" block is never closed with \"}\"",
        "この「{」ブロックは「}」で閉じられていません");
    for (const Open& l : loops)
      Add(*l.at, l.index, 7, Severity::Error, "unbalanced-loop", "this /repeat has no /loop after it",
        "この /repeat の後に /loop がありません");
  }

  // Only the first ";" counts, since it is where the comment starts; the warning comes when an odd
  // number of quotes come before it.
  void NoteQuotedSemicolon(const Read& st) {
    bool inside = false;
    for (size_t j = 0; j < st.raw.size(); ++j) {
      Char c = st.raw[j];
      if (c == u'"') inside = !inside;
      if (c != u';') continue;
      if (inside)
        Add(st, j, 1, Severity::Warning, "semicolon-in-quotes",
            "\";\" inside double quotes starts a comment: the rest of the line is dropped",
            "二重引用符の中の「;」はコメントの始まりになり、行の残りは捨てられます");
      return;
    }
  }

  // A command at reads_[i]; returns the index of its last argument statement.
  size_t Command(size_t i, size_t k, StatementInfo& info) {
    const Read& st = reads_[i];
    size_t blank = st.text.find(u' ', k);
    TextView word = TextView(st.text).substr(k, blank == Text::npos ? Text::npos : blank - k);
    std::string lower = U8(LowerCase(word));
    info.word = lower;
    const CommandData* c = FindCommandData(lower.data(), lower.size());
    if (!c) {
      // A word that ran into a quote or a "}" had no blank after it, as in /print"a", so no
      // spelling suggestion is given.
      const bool noBlank = word.find_first_of(u"\"}") != TextView::npos;
      Text nearest = noBlank ? Text() : NearestCommand(LowerCase(word));
      Add(st, k, word.size(), Severity::Error, "unknown-command",
          "unknown command " + Quote(word) + (noBlank ? " (a blank must follow the command word)" : Suggest(nearest)),
          Quote(word) + " という命令はありません" + (noBlank ? "（命令の語の後には空白が必要です）" : SuggestJa(nearest)));
      return i;
    }
    // The command's index in kCommandData.
    info.command = int(c - kCommandData);
    // These commands take the rest of their text without reading it as arguments, so no argument
    // is checked.
    if (c->ignoresText) return i;
    // The first argument begins after the first blank; with no blank it is empty at the end of the
    // text.
    size_t firstAt = blank == Text::npos ? st.text.size() : blank + 1;
    bool reportedShort = false;
    for (int a = 0; a < c->argCount; ++a) {
      const Read* arg = &st;
      size_t from = firstAt;
      if (a > 0) {
        // The script has run out of statements before all the arguments were read.
        if (i + 1 >= reads_.size()) {
          Add(st, k, word.size(), Severity::Error, "missing-arguments",
              lower + " takes " + std::to_string(c->argCount) + " arguments; the script ends before the last",
              lower + " は " + std::to_string(c->argCount) + " 個の引数をとりますが、最後の引数の前にスクリプトが終わります");
          return i;
        }
        // Every argument after the first is the whole of the next statement, which i now points
        // to.
        arg = &reads_[++i];
        from = 0;
        // Reported once per command, at the first argument taken from another line: an error when
        // that argument looks like a command or label, a warning otherwise.
        if (!reportedShort && arg->start.line != st.start.line) {
          reportedShort = true;
          size_t ak = arg->text.find_first_not_of(u' ');
          bool statementLike = ak != Text::npos && (arg->text[ak] == u'/' || arg->text[ak] == u'*');
          const std::string next = Quote(TextView(arg->text).substr(ak == Text::npos ? 0 : ak));
          Add(st, k, word.size(), statementLike ? Severity::Error : Severity::Warning, "missing-arguments",
              lower + " takes " + std::to_string(c->argCount) + " arguments but its line gives " +
                  std::to_string(a) + ": it takes line " + std::to_string(arg->start.line) + "'s \"" + next +
                  "\" as its next",
              lower + " は " + std::to_string(c->argCount) + " 個の引数をとりますが、この行には " + std::to_string(a) +
                  " 個しかありません。" + std::to_string(arg->start.line) + " 行目の「" + next +
                  "」を次の引数として取ります");
        }
      }
      // The min keeps an argument that starts at or past the end of the text empty, instead of out
      // of range.
      TextView text = TextView(arg->text).substr(std::min(from, arg->text.size()));
      ArgumentInfo ai;
      ai.range = RangeIn(*arg, from, text.size());
      ai.kind = int(c->kinds[a]);
      // The 1-based number of the statement that holds this argument.
      ai.statement = int32_t(arg - reads_.data() + 1);
      info.arguments.push_back(ai);
      Argument(*c, a, *arg, from, text);
    }
    return i;
  }

  void Argument(const CommandData& c, int a, const Read& st, size_t from, TextView text) {
    const ArgKind kind = c.kinds[a];
    // Bit a of dollarMask marks an argument that has to be a "$" variable.
    const bool mustDollar = (c.dollarMask >> a) & 1;
    if (mustDollar && (text.empty() || text[0] != u'$')) {
      size_t k = text.find_first_not_of(u' ');
      // Flags a name such as " $x", where blanks come before the "$" and become part of the name.
      const bool blank = k != TextView::npos && k > 0 && text[k] == u'$';
      Add(st, from, text.size(), Severity::Error, "name-without-dollar",
          std::string(c.word) + ": argument " + std::to_string(a + 1) + " must be a variable beginning with \"$\"" +
              (blank ? " (the blank before it is part of the name)" : ""),
          std::string(c.word) + ": 引数 " + std::to_string(a + 1) + " は「$」で始まる変数でなければなりません" +
              (blank ? "（前の空白も名前の一部になります）" : ""));
    }
    switch (kind) {
      case ArgKind::Name:
        NoteName(st, from, text, !mustDollar);
        break;
      case ArgKind::Label:
        // Only recorded now: CheckLabels checks it once every label is known.
        jumps_.push_back({LabelNameOf(text), RangeIn(st, from, text.size())});
        break;
      case ArgKind::Condition: {
        auto cond = CompileCondition(text);
        // Both comparisons are walked, and a side that is absent or too long is skipped.
        for (const Comparison* cmp : {&cond->first, &cond->second}) {
          if (cmp->left && !cmp->left->tooLong) NoteReads(*cmp->left, st, from);
          if (cmp->right && !cmp->right->tooLong) NoteReads(*cmp->right, st, from);
        }
        break;
      }
      case ArgKind::None:
        break;
      default: {
        NoteExpression(st, from, text);
        if (std::strcmp(c.word, "/link") == 0) NoteLink(text);
        break;
      }
    }
  }

  // A /link target that is a literal, alone or after $@form.
  void NoteLink(TextView text) {
    auto e = CompileExpression(text);
    const auto& ops = e->operands;
    const Operand* literal = nullptr;
    // An expression that is one literal names its target directly.
    if (ops.size() == 1 && ops[0].kind == Operand::Literal) literal = &ops[0];
    if (ops.size() == 2 && e->operators[0].op == u'+' && ops[0].kind == Operand::Variable &&
        ops[0].variable->name == u"$@form" && ops[1].kind == Operand::Literal)
      literal = &ops[1];
    // One entry for each /link: the literal target, or an empty string when it is computed, which
    // AnalyseFiles takes to mean any script in the folder.
    out_.links.push_back(literal ? U8(literal->value.text) : std::string());
  }

  void CheckLabels() {
    std::set<std::string> names;
    for (const LabelInfo& l : out_.labels) names.insert(l.name);
    // The labels as a jump may name them, for suggestions.
    std::vector<Text> labels;
    // Suggestions are drawn from the labels with their trailing blanks removed, as a jump would
    // write them.
    for (const LabelInfo& l : out_.labels) labels.push_back(FromUtf8(l.name.substr(0, l.name.find_last_not_of(' ') + 1)));
    for (const Jump& j : jumps_) {
      std::string name = U8(j.label);
      if (names.count(name)) continue;
      std::string hint, hintJa;
      for (const LabelInfo& l : out_.labels) {
        std::string trimmed = l.name.substr(0, l.name.find_last_not_of(' ') + 1);
        // A label that matches only once its trailing blanks are removed explains the miss; only
        // the first such label is named.
        if (trimmed == name && hint.empty()) {
          hint = " (the label on line " + std::to_string(l.range.start.line) + " has blanks after it)";
          hintJa = "（" + std::to_string(l.range.start.line) + " 行目のラベルの後に空白があります）";
        }
      }
      if (hint.empty()) {
        // Without that explanation, the nearest label, within the suggestion budget, is offered.
        Text nearest = Suggestion(j.label, labels);
        hint = Suggest(nearest);
        hintJa = SuggestJa(nearest);
      }
      Finding f;
      f.range = j.range;
      f.severity = Severity::Error;
      f.code = "missing-label";
      f.text = "label " + Quote(j.label) + " does not exist" + hint;
      f.textJa = "ラベル " + Quote(j.label) + " はありません" + hintJa;
      out_.findings.push_back(std::move(f));
    }
  }

  void CheckVariables() {
    // Turned off in the first pass of AnalyseFiles, which only collects names.
    if (!options_.unassignedReads) return;
    std::set<Text> elsewhere;
    for (const std::string& n : options_.assignedElsewhere) elsewhere.insert(FromUtf8(n));
    // Suggestions come from this script's names together with those from linked scripts.
    std::vector<Text> known(assigned_.begin(), assigned_.end());
    for (const Text& n : elsewhere)
      if (!assigned_.count(n)) known.push_back(n);
    std::set<Text> told;
    for (const auto& [base, range] : readsOf_) {
      // Names holding "@" are never reported; a name is reported once only, at its first read.
      if (base.find(u'@') != Text::npos || assigned_.count(base) || elsewhere.count(base) || told.count(base))
        continue;
      told.insert(base);
      Finding f;
      f.range = range;
      f.severity = Severity::Warning;
      f.code = "never-assigned";
      Text nearest = Suggestion(base, known);
      f.text = "variable " + Quote(base) + " is read but no statement assigns it (it reads as 0)" + Suggest(nearest);
      f.textJa = "変数 " + Quote(base) + " は読まれていますが、代入する文がありません（0 として読まれます）" +
                 SuggestJa(nearest);
      out_.findings.push_back(std::move(f));
    }
  }
};

// The file is read as raw bytes; it returns false only when the file cannot be opened.
bool ReadFile(const std::string& path, std::string& bytes) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return false;
  std::ostringstream s;
  s << f.rdbuf();
  bytes = s.str();
  return true;
}

}  // namespace

// Keeps three rows: before is row i-2, for swaps; last is row i-1; row is being filled. "ab" and
// "ba" are 1 apart, and an empty a gives b's length.
int EditDistance(std::u16string_view a, std::u16string_view b) {
  // Optimal string alignment: insertions, deletions, substitutions and swaps
  // of two neighbours each count one. Three rows suffice.
  const size_t m = b.size();
  std::vector<int> before(m + 1), last(m + 1), row(m + 1);
  for (size_t j = 0; j <= m; ++j) last[j] = int(j);
  for (size_t i = 1; i <= a.size(); ++i) {
    row[0] = int(i);
    for (size_t j = 1; j <= m; ++j) {
      int cost = a[i - 1] == b[j - 1] ? 0 : 1;
      row[j] = std::min({last[j] + 1, row[j - 1] + 1, last[j - 1] + cost});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) row[j] = std::min(row[j], before[j - 2] + 1);
    }
    // After both swaps, last holds the row just finished; the old before becomes the next row to
    // fill.
    std::swap(before, last);
    std::swap(last, row);
  }
  return last[m];
}

std::u16string Nearest(std::u16string_view word, const std::vector<std::u16string>& candidates) {
  // Compared without their "/", "$" or "*": what is misspelt is the name.
  auto bare = [](std::u16string_view w) {
    return !w.empty() && (w[0] == u'/' || w[0] == u'$' || w[0] == u'*') ? w.substr(1) : w;
  };
  const std::u16string_view name = bare(word);
  // Words of 40 characters or more are not names anyone misspelt; the
  // distance table would only grow.
  if (name.empty() || name.size() > kQuoteLength) return {};
  // One slip in a name of up to three characters, two up to eight, then one
  // for every four; never as many as the name has characters.
  const int n = int(name.size());
  // A name of 3 allows 1, a name of 8 allows 2, a name of 12 allows 3; a name of 1 allows 0, so
  // only a candidate with the same bare name but another prefix matches.
  int limit = n <= 3 ? 1 : n <= 8 ? 2 : n / 4;
  limit = std::min(limit, n - 1);
  std::u16string best;
  int bestDistance = limit + 1;
  for (const std::u16string& c : candidates) {
    const std::u16string_view other = bare(c);
    const size_t longer = std::max(other.size(), name.size()), shorter = std::min(other.size(), name.size());
    // The word itself is skipped, so it is never offered as its own suggestion.
    if (c == word || longer - shorter > size_t(limit)) continue;  // the lengths alone differ too much
    int d = EditDistance(name, other);
    // The comparison is strict, so the first of several equally near candidates wins.
    if (d < bestDistance) bestDistance = d, best = c;
  }
  return best;
}

std::vector<Finding> FileFormFindings(std::string_view b) {
  std::vector<Finding> out;
  size_t first = 0;
  // A byte-order mark is reported at the file's start, and the UTF-8 guess is not tried then.
  if (b.size() >= 3 && b.compare(0, 3, "\xEF\xBB\xBF") == 0) {
    out.push_back(Make({1, 1}, 1, Severity::Error, "not-shift-jis",
                       "the file is UTF-8 (it begins with a byte-order mark); scripts are read as Shift-JIS (CP932)",
                       "このファイルは UTF-8 です（バイト順マークで始まっています）。スクリプトは Shift-JIS（CP932）として読まれます"));
  } else if (LooksLikeUtf8(b, &first)) {
    out.push_back(Make(PlaceOfByte(b, first), 1, Severity::Error, "not-shift-jis",
                       "the file looks like UTF-8; scripts are read as Shift-JIS (CP932), so its Japanese would be garbled",
                       "このファイルは UTF-8 のようです。スクリプトは Shift-JIS（CP932）として読まれるため、日本語が文字化けします"));
  }
  // Walks the bytes the way the reader does, skipping CR LF pairs and the trail bytes of
  // Shift-JIS, and reports only the first lone LF.
  for (size_t i = 0; i < b.size(); ++i) {
    if (b[i] == '\r') {
      ++i;  // the byte after a CR is part of the line end
    } else if (b[i] == '\n') {
      out.push_back(Make(PlaceOfByte(b, i), 1, Severity::Error, "lf-line-end",
                         "lines end with LF alone; scripts need CR LF, so this line runs on into the next",
                         "行末が LF だけです。スクリプトには CR LF が必要なため、この行は次の行へ続いてしまいます"));
      break;
    } else if (IsLeadByte(uint8_t(b[i]))) {
      ++i;
    }
  }
  // A file ending in "\r\n" passes and one ending in "x" does not; a CR followed by any one last
  // byte also passes, as a CR and the byte after it form a line end.
  if (!b.empty() && b.back() != '\n' && b.back() != '\r' && !(b.size() >= 2 && b[b.size() - 2] == '\r')) {
    out.push_back(Make(PlaceOfByte(b, b.size()), 0, Severity::Error, "no-final-line-break",
                       "no line break after the last line: its last statement is not read whole and the script has no end",
                       "最後の行の後に改行がありません。最後の文が全部は読まれず、スクリプトに終わりがありません"));
  }
  return out;
}

Analysis Analyse(std::string_view bytes, std::string_view fileName, const CheckOptions& options) {
  Analysis a;
  a.fileName = std::string(fileName);
  Checker(bytes, options, a).Run();
  return a;
}

// Two passes: the first reads every script and its links to learn the names each one assigns, and
// the second checks each named script against the names assigned across all the scripts linked
// with it.
std::vector<Analysis> AnalyseFiles(const std::vector<std::string>& paths) {
  namespace fs = std::filesystem;
  struct Script {
    std::string path, bytes;
    bool readable = true, badHeader = false;
    std::set<std::string> assigned;
    std::vector<size_t> linked;  // scripts it links to or is linked from
  };
  std::vector<Script> scripts;
  std::map<std::string, size_t> index;
  // The same file reached by different paths gets one key; when the file cannot be made canonical,
  // the lexically normalised path is used.
  auto key = [](const fs::path& p) {
    std::error_code ec;
    fs::path canon = fs::weakly_canonical(p, ec);
    return ec ? p.lexically_normal().string() : canon.string();
  };
  auto add = [&](const fs::path& path) -> size_t {
    // A path already known returns its existing index, so every script is read only once.
    auto [it, fresh] = index.emplace(key(path), scripts.size());
    if (!fresh) return it->second;
    Script s;
    s.path = path.string();
    std::error_code ec;
    // Only regular files are read: a FIFO or a device could block or never end.
    s.readable = fs::is_regular_file(path, ec) && ReadFile(s.path, s.bytes);
    // A scrambled script that cannot be unscrambled is marked with a bad header and skipped in
    // both passes.
    if (s.readable && IsScrambledName(s.path)) {
      std::optional<std::string> plain = Unscramble(s.bytes);
      s.badHeader = !plain;
      if (plain) s.bytes = std::move(*plain);
    }
    scripts.push_back(std::move(s));
    return it->second;
  };
  auto isScript = [](const fs::path& p) { return IsScriptName(p.string()); };
  std::vector<size_t> named;
  for (const std::string& p : paths) named.push_back(add(p));
  // Scripts beside a named one may link to it.
  for (size_t n : std::vector<size_t>(named)) {
    fs::path folder = fs::path(scripts[n].path).parent_path();
    std::error_code ec;
    // Sibling scripts are added until 500 are known.
    for (const auto& entry : fs::directory_iterator(folder.empty() ? fs::path(".") : folder, ec))
      if (entry.is_regular_file(ec) && isScript(entry.path()) && scripts.size() < 500) add(entry.path());
  }

  // Variables survive /link: scripts joined by links, in either direction,
  // count as one program. A computed target may be any script beside.
  CheckOptions quiet;
  quiet.unassignedReads = false;
  // At most the first 500 scripts are analysed, including those added while this loop runs.
  for (size_t i = 0; i < scripts.size() && i < 500; ++i) {
    if (!scripts[i].readable || scripts[i].badHeader) continue;
    Analysis a = Analyse(scripts[i].bytes, scripts[i].path, quiet);
    for (const VariableUse& u : a.variables)
      if (u.assigns) scripts[i].assigned.insert(u.name);
    fs::path folder = fs::path(scripts[i].path).parent_path();
    std::vector<fs::path> targets;
    for (const std::string& link : a.links) {
      std::error_code ec;
      if (!link.empty()) {
        std::string target = link;
        std::replace(target.begin(), target.end(), '\\', '/');
        // Backslashes become slashes, and a relative target is taken from the linking script's
        // folder.
        fs::path p = fs::path(target).is_absolute() ? fs::path(target) : folder / target;
        // Only an existing regular file is linked; a literal target that names nothing adds no
        // link.
        if (fs::is_regular_file(p, ec)) targets.push_back(p);
        continue;
      }
      // A computed target links the script to every script in its folder.
      for (const auto& entry : fs::directory_iterator(folder.empty() ? fs::path(".") : folder, ec))
        if (entry.is_regular_file(ec) && isScript(entry.path())) targets.push_back(entry.path());
    }
    for (const fs::path& p : targets) {
      // Beyond 500 scripts, only targets already known are still linked.
      if (scripts.size() >= 500 && !index.count(key(p))) continue;
      size_t j = add(p);
      // Links are recorded in both directions, so a script and the one that links to it share
      // their variables.
      scripts[i].linked.push_back(j);
      scripts[j].linked.push_back(i);
    }
  }

  std::vector<Analysis> out;
  // Results are only for the named scripts, in the order they were given.
  for (size_t n : named) {
    const Script& s = scripts[n];
    if (!s.readable || s.badHeader) {
      Analysis a;
      a.fileName = s.path;
      a.findings.push_back(Make({1, 1}, 0, Severity::Error, s.readable ? "bad-header" : "unreadable",
                                s.readable ? "not a scrambled script: it does not begin with the scrambled header"
                                           : "cannot read the file",
                                s.readable ? "スクランブルされたスクリプトではありません（スクランブルのヘッダーで始まっていません）"
                                           : "ファイルを読めません"));
      out.push_back(std::move(a));
      continue;
    }
    std::set<std::string> assigned;
    std::vector<size_t> todo{n};
    std::set<size_t> done{n};
    // A walk through the links collects the names assigned anywhere among the scripts joined to
    // this one.
    while (!todo.empty()) {
      size_t i = todo.back();
      todo.pop_back();
      assigned.insert(scripts[i].assigned.begin(), scripts[i].assigned.end());
      for (size_t j : scripts[i].linked)
        if (done.insert(j).second) todo.push_back(j);
    }
    CheckOptions options;
    options.assignedElsewhere.assign(assigned.begin(), assigned.end());
    // Checked again with the joined scripts' names counted as assigned.
    out.push_back(Analyse(s.bytes, s.path, options));
  }
  return out;
}

// One line per finding, in the form file:line:column: error or warning: text, in the chosen
// language.
std::string FormatFindings(const Analysis& a, bool japanese) {
  std::string out;
  // Findings quote the script: escaped (core/text.hpp) for the terminal.
  for (const Finding& f : a.findings) {
    out += Printable(a.fileName) + ":" + std::to_string(f.range.start.line) + ":" + std::to_string(f.range.start.column) +
           ": " + (f.severity == Severity::Error ? "error" : "warning") + ": " + Printable(f.In(japanese)) + "\n";
  }
  return out;
}

}  // namespace qlumen::analysis
