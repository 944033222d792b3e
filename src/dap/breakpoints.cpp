// Breakpoints: on lines and on labels, with conditions written as /if
// conditions, hit conditions and log messages; and whether one stops the run.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "core/failure.hpp"
#include "core/game_files.hpp"
#include "core/loader.hpp"
#include "core/scramble.hpp"
#include "dap/session.hpp"

namespace qlumen::dap {

namespace {

// Makes the path absolute and resolves what exists of it, falling back to the given text on any
// error. The result is the key for a file's line breakpoints and is compared with the running
// script's path.
std::string Canonical(const std::string& path) {
  std::error_code ec;
  std::filesystem::path p = std::filesystem::weakly_canonical(std::filesystem::absolute(path, ec), ec);
  return ec ? path : p.string();
}

// Why a condition cannot be tested, in the words of the error /if gives;
// "" when it can.
std::string ConditionProblem(const Condition& c) {
  // Checks the first comparison, then the second only when the condition has one, and reports the
  // first problem found.
  for (const Comparison* part : {&c.first, &c.second}) {
    if (part == &c.second && c.kind == Condition::Single) break;
    if (part->emptyOperand) return "条件文が不適当です。";
    if (part->test == Comparison::Unknown) {
      // BadOperator throws the same error /if would give for an operator it cannot read. That
      // error's message becomes the problem; if nothing is thrown, the part counts as testable.
      try {
        BadOperator(*part);
      } catch (const ScriptErrorEx& e) {
        return e.message;
      }
    }
  }
  return "";
}

// A hit condition: a whole number, after one of ==, >, >=, <, <= or %
// (every so many hits); a number alone stops at that hit.
bool ParseHits(const std::string& text, Breakpoint& b) {
  // Two-character operators come before their one-character starts, so ">=5" reads as AtLeast 5.
  // Otherwise it would read as Above with "=5" left over, which then fails the digit check.
  static const std::pair<const char*, Breakpoint::Hits> kForms[] = {
      {">=", Breakpoint::Hits::AtLeast}, {"<=", Breakpoint::Hits::AtMost}, {"==", Breakpoint::Hits::Equal},
      {">", Breakpoint::Hits::Above},    {"<", Breakpoint::Hits::Below},    {"%", Breakpoint::Hits::Every},
      {"=", Breakpoint::Hits::Equal}};
  // Spaces and tabs are dropped first, so "> = 5" and "% 3" read as ">=5" and "%3".
  std::string s;
  for (char c : text)
    if (c != ' ' && c != '\t') s += c;
  // With no operator, the count stands for "==": "5" stops on the fifth hit only.
  b.hits = Breakpoint::Hits::Equal;
  for (const auto& [op, hits] : kForms) {
    if (s.rfind(op, 0) == 0) {
      b.hits = hits;
      s.erase(0, std::strlen(op));
      break;
    }
  }
  // Fifteen digits at most keeps stoll within int64_t. A sign, a bare operator such as ">=", or
  // any other character makes the hit condition invalid.
  if (s.empty() || s.size() > 15 || s.find_first_not_of("0123456789") != std::string::npos) return false;
  b.hitValue = std::stoll(s);
  // "%0" is refused because Decide would take the hit count modulo zero.
  return !(b.hits == Breakpoint::Hits::Every && b.hitValue == 0);
}

}  // namespace

// Reads the three optional fields; a missing one is left empty. An unusable condition or hit
// condition makes the breakpoint unverified with a message in both languages and returns false.
// The hit condition is only checked once the condition has passed.
bool Session::Prepare(Breakpoint& b, const json& source) {
  b.condition = source.value("condition", "");
  b.hitCondition = source.value("hitCondition", "");
  b.logMessage = source.value("logMessage", "");
  if (!b.condition.empty()) {
    Text text = FromUtf8(b.condition);
    // The condition as /if takes it: up to its "{", which may be left out.
    if (text.find(u'{') == Text::npos) text += u'{';
    // A condition that is too long is reported before its parts are examined.
    b.test = CompileCondition(text);
    std::string problem = b.test->tooLong ? "条件が長すぎます。" : ConditionProblem(*b.test);
    if (!problem.empty()) {
      b.verified = false;
      b.message = Both(problem, "the condition is not one /if accepts: " + b.condition);
      return false;
    }
  }
  if (!b.hitCondition.empty() && !ParseHits(b.hitCondition, b)) {
    b.verified = false;
    b.message = Both("ヒット数の条件は 5、>=5、%5 のような形です",
                     "a hit condition is a count such as 5, >=5 or %5: " + b.hitCondition);
    return false;
  }
  return true;
}

json Session::Describe(const Breakpoint& b) const {
  json d = {{"id", b.id}, {"verified", b.verified}};
  if (b.line > 0) d["line"] = linesStartAt1_ ? b.line : b.line - 1;
  if (!b.message.empty()) d["message"] = b.message;
  return d;
}

std::vector<int32_t> Session::ReadLines(const std::string& path, bool scrambled) {
  std::vector<int32_t> lines;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return lines;
  std::string bytes;
  int err = ReadWhole(fd, kMaxScriptBytes, bytes);
  ::close(fd);
  if (err != 0) return lines;
  if (scrambled) {
    std::optional<std::string> plain = Unscramble(bytes);
    if (!plain) return lines;
    bytes = std::move(*plain);
  }
  StatementReader r(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  Text t;
  int32_t line = 1;
  lines.push_back(0);  // entry 0 unused, as the statement counter counts from 1
  // Reading stops at the end mark (which gets no entry), when the reader is exhausted, or after
  // kMaxStatements statements.
  for (size_t n = 0; n < size_t(kMaxStatements); ++n) {
    bool endsLine = r.Next(t);
    if (Interpreter::IsEndMark(t)) break;
    lines.push_back(line);
    if (endsLine) ++line;
    if (r.Exhausted()) break;
  }
  return lines;
}

void Session::SetBreakpoints(const json& request) {
  const json& args = request.at("arguments");
  const json& source = args.at("source");
  const std::string given = source.value("path", "");
  if (given.empty()) {
    channel_.Fail(request, Both("ファイルのパスが必要です", "breakpoints need a source path"));
    return;
  }
  const std::string path = Canonical(given);
  // The lines the run counts in that file: the running script's own, or
  // the file as the loader would read it.
  std::vector<int32_t> lines;
  // For the running script, its own statements decide which lines have code.
  if (m_ && path == places_.path) {
    lines = places_.lines;
    // The end mark never runs.
    if (!m_->in.statements.empty() && Interpreter::IsEndMark(m_->in.statements.back().text)) lines.pop_back();
  } else {
    std::string ext = std::filesystem::path(path).extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    // While a run exists, it follows the machine's scrambled mode; otherwise a ".qsx" extension in
    // any case is taken as scrambled.
    lines = ReadLines(path, m_ ? m_->in.scrambledMode : ext == ".qsx");
  }
  // Entry 0 is only the placeholder. An unread file or one with no statements gives last 0, and
  // every line breakpoint in it is then unverified.
  const int32_t last = lines.size() > 1 ? lines.back() : 0;

  std::vector<Breakpoint> list;
  json shown = json::array();
  for (const json& s : args.value("breakpoints", json::array())) {
    Breakpoint b;
    b.id = nextBreakpointId_++;
    b.line = s.at("line").get<int>() + (linesStartAt1_ ? 0 : 1);
    // The range check runs only after Prepare succeeds, so a bad condition keeps Prepare's own
    // message.
    if (Prepare(b, s) && (b.line < 1 || b.line > last)) {
      b.verified = false;
      b.message = lines.empty() ? Both("スクリプトを読めません", "cannot read the script")
                                : Both("この行に文はありません", "no statement on this line");
    }
    shown.push_back(Describe(b));
    list.push_back(std::move(b));
  }
  // The new list replaces everything set before for this file.
  lineBreakpoints_[path] = std::move(list);
  // During a run, the statements' marks are rebuilt at once so the new list takes effect.
  if (m_) PlaceBreakpoints();
  channel_.Respond(request, {{"breakpoints", shown}});
}

void Session::SetLabelBreakpoints(const json& request) {
  const json& args = request.at("arguments");
  std::vector<Breakpoint> list;
  json shown = json::array();
  for (const json& s : args.value("breakpoints", json::array())) {
    Breakpoint b;
    b.id = nextBreakpointId_++;
    b.label = LabelNameOf(FromUtf8(s.at("name").get<std::string>()));
    // A name of fewer than two characters after LabelNameOf counts as no name.
    if (Prepare(b, s) && b.label.size() < 2) {
      b.verified = false;
      b.message = Both("ラベルの名前が必要です", "a label needs a name");
    }
    shown.push_back(Describe(b));
    list.push_back(std::move(b));
  }
  labelBreakpoints_ = std::move(list);
  if (m_) PlaceBreakpoints();
  channel_.Respond(request, {{"breakpoints", shown}});
}

void Session::SetExceptionBreakpoints(const json& request) {
  const json& args = request.value("arguments", json::object());
  // Only an "errors" filter turns stopping on errors on. No filters, or any other filter, leaves
  // it off.
  stopOnErrors_ = false;
  for (const json& f : args.value("filters", json::array()))
    if (f.get<std::string>() == "errors") stopOnErrors_ = true;
  channel_.Respond(request, {{"breakpoints", json::array()}});
}

void Session::PlaceBreakpoints() {
  std::vector<uint8_t> stops(places_.lines.size(), 0);
  lineHere_ = &lineBreakpoints_[places_.path];
  for (const Breakpoint& b : *lineHere_) {
    if (!b.verified) continue;
    // Every statement on the breakpoint's line is flagged, so a line holding several statements
    // can stop at each one.
    for (size_t i = 1; i < places_.lines.size(); ++i)
      if (places_.lines[i] == b.line) stops[i] |= kLineStop;
  }
  const Interpreter& in = m_->in;
  for (const Breakpoint& b : labelBreakpoints_) {
    auto it = in.labelIndex.find(b.label);
    if (!b.verified || it == in.labelIndex.end()) continue;
    // A label breakpoint flags the statement after the label's own. Labels on the last statement,
    // unknown labels and unverified breakpoints flag nothing.
    size_t after = size_t(in.labels[size_t(it->second)].statement) + 1;
    if (after < stops.size()) stops[after] |= kLabelStop;
  }
  places_.marks.resize(places_.lines.size());
  for (size_t i = 0; i < places_.lines.size(); ++i) places_.marks[i] = uint32_t(places_.lines[i]) << 2 | stops[i];
}

// Tests the condition, then the hit count, then the log message, in that order. Hits are only
// counted while the condition holds, and a condition that fails to evaluate stops without
// counting. Quiet only silences the output events, not the result.
bool Session::Decide(Breakpoint& b, bool quiet) {
  if (b.test) {
    std::string problem;
    try {
      if (!TestCondition(m_->in, *b.test)) return false;
    } catch (const ScriptErrorEx& e) {
      problem = e.message;
    } catch (const RunTimeFailureEx& e) {
      problem = e.description;
    }
    if (!problem.empty()) {
      // A condition that cannot be tested stops the run, saying why.
      if (!quiet)
        channel_.Event("output", {{"category", "console"},
                                {"output", Both("条件を調べられません: " + problem,
                                                "cannot test the condition " + b.condition) + "\n"}});
      return true;
    }
  }
  // The count grows before the comparison, so the first hit is 1: "==3" stops on the third hit and
  // "%2" on the second, fourth and so on.
  ++b.hitCount;
  const int64_t n = b.hitCount, v = b.hitValue;
  bool stop = true;
  switch (b.hits) {
    case Breakpoint::Hits::Any: break;
    case Breakpoint::Hits::Equal: stop = n == v; break;
    case Breakpoint::Hits::Above: stop = n > v; break;
    case Breakpoint::Hits::AtLeast: stop = n >= v; break;
    case Breakpoint::Hits::Below: stop = n < v; break;
    case Breakpoint::Hits::AtMost: stop = n <= v; break;
    case Breakpoint::Hits::Every: stop = n % v == 0; break;
  }
  if (!stop) return false;
  // A breakpoint with a log message never stops the run; it only writes the message.
  if (!b.logMessage.empty()) {
    if (!quiet) channel_.Event("output", {{"category", "console"}, {"output", Interpolate(b.logMessage) + "\n"}});
    return false;
  }
  return true;
}

// Each "{expression}" is replaced by its calculated value's text, so "x={$a}" with $a 5 gives
// "x=5". The first "}" closes an expression, so "{a{b}c}" calculates "a{b" and keeps "c}" as text.
// A "{" with no "}" after it is copied as it stands, along with the rest of the message.
std::string Session::Interpolate(const std::string& message) {
  std::string out;
  for (size_t i = 0; i < message.size();) {
    size_t open = message.find('{', i);
    size_t close = open == std::string::npos ? open : message.find('}', open);
    if (close == std::string::npos) {
      out += message.substr(i);
      break;
    }
    out += message.substr(i, open - i);
    const std::string expression = message.substr(open + 1, close - open - 1);
    try {
      // An expression that cannot be calculated is shown as its error message between "<" and ">",
      // and the rest of the message is still written.
      out += ToUtf8(TextForm(Calculate(expression)), &m_->in.names);
    } catch (const ScriptErrorEx& e) {
      out += "<" + e.message + ">";
    } catch (const RunTimeFailureEx& e) {
      out += "<" + e.description + ">";
    }
    i = close + 1;
  }
  return out;
}

}  // namespace qlumen::dap
