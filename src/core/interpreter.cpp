// The interpreter: loading scripts, the main loop, fetching statements,
// evaluating and assigning, labels and block skipping.
#include "core/interpreter.hpp"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "core/expression.hpp"
#include "core/failure.hpp"
#include "core/paths.hpp"

namespace qlumen {

const char kScrambleHeader[7] = "QLumen";

StatementCache::StatementCache() = default;
StatementCache::~StatementCache() = default;
Statement::Statement() = default;
Statement::~Statement() = default;
Statement::Statement(Statement&&) noexcept = default;
Statement& Statement::operator=(Statement&&) noexcept = default;

const Text& Statement::Squeezed() const {
  if (!squeezed) squeezed = std::make_unique<Text>(SqueezeSpaces(text));
  return *squeezed;
}

Interpreter::Interpreter() { statements.reserve(kMaxStatements); }
Interpreter::~Interpreter() = default;

namespace {

const Text& CalculationWord() {
  static const Text word = FromUtf8("演算");
  return word;
}

std::unique_ptr<CompiledAssign> CompileAssign(TextView text) {
  auto a = std::make_unique<CompiledAssign>();
  size_t eq = text.find(u'=');
  if (eq == TextView::npos) {
    a->noEquals = true;
    return a;
  }
  TextView targetText = text.substr(0, eq);
  if (targetText.size() >= 32767) {
    a->targetTooLong = true;
    return a;
  }
  a->target = CompileReference(LowerCase(SqueezeSpaces(targetText)));
  const Text& name = a->target->name;
  a->reserved = name.size() >= 2 && name[0] == u'$' && name[1] == u'@';
  a->value = CompileExpression(text.substr(eq + 1));
  return a;
}

}  // namespace

const Statement kEmptyStatement;

void Interpreter::FetchBeyondEnd() { RunTimeFailure(9); }

// FetchStatement past the script's last entry: the empty entries up to the
// last possible one, then failure 9.
const Statement& Interpreter::FetchOutsideScript() {
  if (statementCounter >= kMaxStatements) FetchBeyondEnd();
  ++statementCounter;
  const Statement& st = size_t(statementCounter) <= statements.size() ? statements[statementCounter - 1]
                                                                       : kEmptyStatement;
  if (st.endsLine) ++lineNumber;
  return st;
}

const Statement& Interpreter::CurrentEntry() const {
  if (statementCounter >= 1 && size_t(statementCounter) <= statements.size())
    return statements[statementCounter - 1];
  return kEmptyStatement;
}

int32_t Interpreter::ErrorLine() const {
  return CurrentEntry().endsLine ? lineNumber - 1 : lineNumber;
}

TextView Interpreter::CurrentStatement() const {
  if (!running_) return keptStatement_;
  return TextView(running_->text).substr(running_->cache->skip);
}

TextView Interpreter::CurrentCommand() const {
  if (!command_) return keptCommand_;
  return command_->kind == StatementCache::Assign ? TextView(CalculationWord()) : TextView(command_->word);
}

Value Interpreter::EvaluateExpression(TextView text) {
  auto e = CompileExpression(text);
  return Evaluate(*this, *e);
}

const CompiledExpr& Interpreter::StatementExpr(const Statement& st) {
  if (!st.wholeExpr) st.wholeExpr = CompileExpression(st.text);
  return *st.wholeExpr;
}

const CompiledExpr* Interpreter::ArgumentExpr(const Text& argument) {
  StatementCache* c = RunningCache();
  if (!c || &c->argument != &argument) return nullptr;
  if (!c->argumentExpr) c->argumentExpr = CompileExpression(argument);
  return c->argumentExpr.get();
}

Value Interpreter::EvaluateStatement(const Statement& st) { return Evaluate(*this, StatementExpr(st)); }

Value Interpreter::EvaluateArgument(const Text& argument) {
  const CompiledExpr* e = ArgumentExpr(argument);
  return e ? Evaluate(*this, *e) : EvaluateExpression(argument);
}

namespace {

double NumberThrough(Interpreter& in, const CompiledExpr& e) {
  double x;
  if (EvaluateNumber(in, e, x)) return NumberOf(x);
  return ToNumber(Evaluate(in, e));  // a text met: evaluated again, which reading allows
}

}  // namespace

double Interpreter::StatementNumber(const Statement& st) { return NumberThrough(*this, StatementExpr(st)); }

double Interpreter::ArgumentNumber(const Text& argument) {
  const CompiledExpr* e = ArgumentExpr(argument);
  return e ? NumberThrough(*this, *e) : ToNumber(EvaluateExpression(argument));
}

Value Interpreter::ReadVariable(TextView reference) {
  auto ref = CompileReference(reference);
  return ReadReference(*this, *ref);
}

namespace {

// The value of an assignment's value text when it is one of the two forms that
// commands write (a whole number in decimal, or a text between double quotes
// with no double quote or "}" inside), exactly as EvaluateExpression would give
// it. False for anything else, which then takes the general path.
bool SimpleValue(TextView v, Value& out) {
  const size_t n = v.size();
  if (n == 0 || n >= 32767) return false;
  if (v[0] == u'"') {
    if (n < 2 || v[n - 1] != u'"') return false;
    for (size_t i = 1; i + 1 < n; ++i) {
      if (v[i] == u'"' || v[i] == u'}') return false;
    }
    out = Value::Str(Text(v.substr(1, n - 2)));
    return true;
  }
  size_t i = v[0] == u'-' ? 1 : 0;
  if (i == n || n - i > 15) return false;
  double whole = 0;
  for (; i < n; ++i) {
    if (v[i] < u'0' || v[i] > u'9') return false;
    whole = whole * 10 + (v[i] - u'0');
  }
  // "-digits" is the empty operand 0 minus the digits: never a negative zero.
  out = Value::Num(v[0] == u'-' ? 0.0 - whole : whole);
  return true;
}

constexpr size_t kMaxCachedTargets = 4096;

}  // namespace

void Interpreter::AssignVariable(TextView text, bool allowReserved) {
  // Commands store their results as "name=digits" or "name=\"text\"": their
  // targets are analysed once and their values read directly.
  size_t eq = text.find(u'=');
  Value v;
  if (eq != TextView::npos && eq < 32767 && SimpleValue(text.substr(eq + 1), v)) {
    TextView target = text.substr(0, eq);
    auto it = assignTargets_.find(target);
    if (it == assignTargets_.end()) {
      if (assignTargets_.size() >= kMaxCachedTargets) assignTargets_.clear();
      it = assignTargets_.emplace(Text(target), CompileAssign(Text(target) + u"=")).first;
    }
    AssignValue(*it->second, std::move(v), allowReserved);
    return;
  }
  auto a = CompileAssign(text);
  RunAssign(*a, allowReserved);
}

const CompiledAssign* Interpreter::ResultTarget(const Text& target) {
  StatementCache* c = RunningCache();
  if (c && c->resultTarget && c->resultName == target) return c->resultTarget.get();
  // As AssignVariable splits "target=value" at its first "=".
  if (target.size() >= 32767 || target.find(u'=') != Text::npos) return nullptr;
  auto it = assignTargets_.find(TextView(target));
  if (it == assignTargets_.end()) {
    if (assignTargets_.size() >= kMaxCachedTargets) assignTargets_.clear();
    it = assignTargets_.emplace(target, CompileAssign(target + u"=")).first;
  }
  if (c) {
    c->resultName = target;
    c->resultTarget = it->second;
  }
  return it->second.get();
}

bool Interpreter::StoreResult(const Text& target, double number, bool allowReserved) {
  // The digits of a whole number below 10^15 read back as the same number
  // (a negative zero is written "0").
  if (!(std::fabs(number) < 1e15) || number != std::trunc(number)) return false;
  const CompiledAssign* a = ResultTarget(target);
  if (!a) return false;
  AssignNumber(*a, number + 0.0, allowReserved);
  return true;
}

bool Interpreter::StoreResult(const Text& target, TextView text, bool allowReserved) {
  if (text.size() + 2 >= 32767) return false;
  for (Char ch : text) {
    if (ch == u'"' || ch == u'}') return false;
  }
  const CompiledAssign* a = ResultTarget(target);
  if (!a) return false;
  if (a->plainGeneration == vars.generation && (allowReserved || !a->reserved)) {
    // Into the variable's own text, whose room is reused.
    Value& dst = *a->cachedSlot;
    dst.isText = true;
    dst.number = 0;
    dst.text.assign(text);
    return true;
  }
  AssignValue(*a, Value::Str(Text(text)), allowReserved);
  return true;
}

std::shared_ptr<const CompiledAssign> Interpreter::CompileTarget(TextView target) {
  if (target.find(u'=') != TextView::npos || target.size() >= 32767) return nullptr;
  return std::shared_ptr<const CompiledAssign>(CompileAssign(Text(target) + u"="));
}

namespace {

// A value over a variable's old value: a number over a number moves no text.
inline void Put(Value& dst, Value&& v) {
  if (!v.isText && !dst.isText) dst.number = v.number;
  else dst = std::move(v);
}

}  // namespace

void Interpreter::AssignValue(const CompiledAssign& a, Value value, bool allowReserved) {
  if (a.noEquals) RunTimeFailure(5);
  if (a.targetTooLong) RunTimeFailure(6);
  const VariableRef& t = *a.target;
  if (!t.hasSubscript) {
    if (a.plainGeneration == vars.generation && (allowReserved || !a.reserved)) {
      Put(*a.cachedSlot, std::move(value));
      return;
    }
    StoreAt(a, Value(), std::move(value), allowReserved);
    return;
  }
  if (t.missingClose) RunTimeFailure(5);
  Value subscript = Evaluate(*this, *t.subscript);
  StoreAt(a, subscript, std::move(value), allowReserved);
}

void Interpreter::AssignNumber(const CompiledAssign& a, double number, bool allowReserved) {
  if (a.plainGeneration == vars.generation && (allowReserved || !a.reserved) && !a.cachedSlot->isText) {
    a.cachedSlot->number = number;
    return;
  }
  AssignValue(a, Value::Num(number), allowReserved);
}

const Value& Interpreter::ReadTarget(const CompiledAssign& a) {
  const VariableRef& r = *a.target;
  if (r.plainGeneration == vars.generation) return *r.cachedSlot;
  return ReadReferenceRef(*this, r);
}

void Interpreter::RunAssign(const CompiledAssign& a, bool allowReserved) {
  if (a.noEquals) RunTimeFailure(5);
  if (a.targetTooLong) RunTimeFailure(6);
  const VariableRef& t = *a.target;
  if (!t.hasSubscript) {
    const bool known = a.plainGeneration == vars.generation && (allowReserved || !a.reserved);
    double number;
    if (EvaluateNumber(*this, *a.value, number)) {
      if (known && !a.cachedSlot->isText) a.cachedSlot->number = number;
      else StoreAt(a, Value(), Value::Num(number), allowReserved);
      return;
    }
    Value v = Evaluate(*this, *a.value);
    if (known) Put(*a.cachedSlot, std::move(v));
    else StoreAt(a, Value(), std::move(v), allowReserved);
    return;
  }
  if (t.missingClose) RunTimeFailure(5);
  // The subscript is evaluated before the value.
  Value subscript = Evaluate(*this, *t.subscript);
  StoreAt(a, subscript, Evaluate(*this, *a.value), allowReserved);
}

void Interpreter::StoreAt(const CompiledAssign& a, const Value& subscript, Value v, bool allowReserved) {
  const VariableRef& t = *a.target;
  Value* dst = nullptr;
  int32_t sub = 0;
  if (t.hasSubscript) sub = Round32(ToNumber(subscript));
  if (a.cachedGeneration != vars.generation) {
    int idx = vars.FindEntry(t.hasSubscript ? TextView(t.prefix) : TextView(t.name));
    if (idx >= 0) {
      const NameEntry& e = vars.Names()[idx];
      a.cachedGeneration = vars.generation;
      a.cachedSlot = &vars.Slot(e.slot);
      a.cachedCount = e.name.find(u'[') == Text::npos ? -1 : e.count;
      a.plainGeneration = !t.hasSubscript && a.cachedCount < 0 ? vars.generation : 0;
    }
  }
  if (a.cachedGeneration == vars.generation) {
    // An array's elements are 0 .. count-1; a negative subscript never
    // reaches the slots in front of the array. A plain name never finds an
    // array's entry under its own name.
    if (a.cachedCount < 0) dst = a.cachedSlot;
    else if (t.hasSubscript && sub >= 0 && sub < a.cachedCount) dst = a.cachedSlot + sub;
  }

  if (!dst) {
    Text shown = t.hasSubscript ? t.prefix + TextForm(subscript) + t.suffix : t.name;
    if (t.name.size() > 1 && t.name[1] >= u'0' && t.name[1] <= u'9')
      ScriptError(ToUtf8(shown) + " : 変数名の最初に数字は使えません。");
    if (t.hasSubscript)
      ScriptError(ToUtf8(shown) + "は、配列変数として宣言されていないか、添え字が大きすぎます。");
    if (vars.slotCount >= kMaxSlots) ScriptError("変数用の容量をオーバーしました。");
    if (vars.FindSlot(t.name + u"[", true, 0) > 0)
      ScriptError(ToUtf8(shown) + "は配列変数として宣言されています。");
    ++vars.slotCount;
    vars.Slot(vars.slotCount) = std::move(v);
    vars.DeclareName(t.name);
    return;
  }
  if (!allowReserved && a.reserved) ScriptError("予約された変数に値を代入することはできません。");
  Put(*dst, std::move(v));
}

// ---------------------------------------------------------------- loading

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

struct ByteReader {
  const uint8_t* data;
  size_t size;
  size_t pos = 0;
  uint8_t mask = 0;
  bool exhausted = false;

  // The end of the file reads as a NUL byte, which is not masked.
  unsigned Next() {
    if (pos >= size) {
      exhausted = true;
      return 0;
    }
    return data[pos++] ^ mask;
  }
  void Drop() {
    if (pos >= size) exhausted = true;
    else ++pos;
  }
};

}  // namespace

void Interpreter::LoadScript() {
  std::string bytes;
  {
    OpenedFile file = files.OpenRead(scriptPath);
    if (file.result == DoorResult::Outside || file.result == DoorResult::NotRegular)
      RefusePath(scriptPath, file.result);
    if (!file.ok())
      RunTimeFailure(file.error == ENOENT || file.error == ENOTDIR || scriptPath.empty() ? 53 : 75);
    // No script can need more: it is refused before it is read whole.
    int err = ReadWhole(file.fd, kMaxScriptBytes, bytes);
    if (err == EFBIG) RunTimeFailure(7);
    if (err != 0) RunTimeFailure(57);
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

  ByteReader r{reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()};
  if (scrambledMode) {
    if (bytes.size() < 6 || bytes.compare(0, 6, kScrambleHeader) != 0) throw ScrambledHeaderEx{};
    r.mask = bytes.size() > 6 ? uint8_t(uint8_t(bytes[6]) ^ kScrambleConstant) : kScrambleConstant;
    r.pos = 8;
  }

  // One statement's characters are gathered in `t`, whose room is reused;
  // each statement then gets a text of its own size.
  Text t;
  for (;;) {
    t.clear();
    bool endsLine = false;
    bool protect = false;
    for (;;) {
      unsigned b = r.Next();
      if (kPlainByte[b]) {
        t.push_back(Char(b));
        continue;
      }
      if (IsLeadByte(b)) {
        unsigned c = r.Next();
        t.push_back(Char((b << 8) | c));
        continue;
      }
      if (b == 0x0D) {
        r.Drop();  // the byte after a CR is dropped unread
        ++lineNumber;
        endsLine = true;
        break;
      }
      if (b == ':' || b == ',') {
        if (protect) {
          t.push_back(Char(b));
          continue;
        }
        break;
      }
      if (b == 0) {
        t.push_back(0);
        endsLine = true;
        break;
      }
      if (b == '{') {
        t.push_back(u'{');
        break;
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
    size_t semi = t.find(u';');
    if (semi != Text::npos) t.resize(semi);
    if (statementCounter >= kMaxStatements)
      ScriptError("スクリプトの記述量が多すぎます。\rスクリプトを分割するか、記述量を減らして下さい。");
    ++statementCounter;
    bool endMark = IsEndMark(t);
    size_t k = t.find_first_not_of(u' ');
    if (k != Text::npos && t[k] == u'*') {
      if (labels.size() >= size_t(kMaxLabels))
        ScriptError("ラベルの数が多すぎます。\r1つのスクリプトファイルで使用できるラベルは 1000個までです。");
      Label l{t.substr(k), statementCounter, lineNumber};
      labelIndex.emplace(l.name, int(labels.size()));
      labels.push_back(std::move(l));
    }
    Statement st;
    st.text = t;
    st.endsLine = endsLine;
    statements.push_back(std::move(st));
    if (endMark || r.exhausted) break;
  }
  lineNumber = 1;
  statementCounter = 0;
}

// ---------------------------------------------------------------- running

namespace {

// SqueezeSpaces(s) == "}else{", without building the squeezed text.
bool IsElse(TextView s) {
  static constexpr char16_t kElse[] = u"}else{";
  size_t k = 0;
  bool inside = false;
  for (Char c : s) {
    if (c == u'"') inside = !inside;
    else if (c == u' ' && !inside) continue;
    if (k == 6 || c != kElse[k]) return false;
    ++k;
  }
  return k == 6;
}

// What a statement is, found the first time it runs.
[[gnu::noinline]] StatementCache* AnalyseStatement(const Statement& st, CommandSet& commands) {
  auto c = std::make_unique<StatementCache>();
  size_t k = st.text.find_first_not_of(u' ');
  if (k == Text::npos) k = st.text.size();
  c->skip = uint32_t(k);
  TextView s = TextView(st.text).substr(k);
  if (Interpreter::IsEndMark(st.text)) {
    c->kind = StatementCache::EndMark;
  } else if (IsElse(s)) {
    c->kind = StatementCache::Else;
  } else if (!s.empty() && s[0] == u'/') {
    c->kind = StatementCache::Command;
    size_t blank = s.find(u' ');
    c->wordAsWritten = Text(s.substr(0, blank));
    if (blank != TextView::npos) c->argument = Text(s.substr(blank + 1));
    c->word = LowerCase(c->wordAsWritten);
    c->command = commands.Find(c->word);
    if (c->command >= 0) c->code = commands.Code(c->command);
  } else if (!s.empty() && s[0] == u'$') {
    c->kind = StatementCache::Assign;
    c->assign = CompileAssign(s);
  }
  st.cache = std::move(c);
  return st.cache.get();
}

[[noreturn, gnu::noinline]] void UnknownCommand(const StatementCache& c) {
  ScriptError(ToUtf8(c.wordAsWritten) + " という命令は存在しません。");
}

}  // namespace

void Interpreter::MainLoop(CommandSet& commands) {
  void* const context = commands.context;
  for (;;) {
    const Statement& st = FetchStatement();
    StatementCache* c = st.cache.get();
    if (!c) c = AnalyseStatement(st, commands);
    if (c->kind == StatementCache::EndMark) return;
    // What the error boxes show is read from these two when needed.
    running_ = &st;
    switch (c->kind) {
      case StatementCache::Nothing:
      case StatementCache::EndMark: break;
      case StatementCache::Else:
        elseDepth = blockDepth + 1;
        SkipElseBlock();
        break;
      case StatementCache::Command:
        command_ = c;
        if (!c->code) UnknownCommand(*c);
        c->code(context, *c);
        break;
      case StatementCache::Assign: {
        command_ = c;
        // A number into a variable found before that holds a number: stored
        // here. Anything else (evaluating again changes nothing) through RunAssign.
        const CompiledAssign& a = *c->assign;
        double number;
        if (a.plainGeneration == vars.generation && !a.reserved && !a.cachedSlot->isText &&
            EvaluateNumber(*this, *a.value, number)) {
          a.cachedSlot->number = number;
          break;
        }
        RunAssign(a, false);
        break;
      }
    }
  }
}

void Interpreter::JumpToLabel(TextView label) {
  Text name = SqueezeSpaces(label);
  if (!name.empty() && name.back() == u'}') name.pop_back();
  if (name.empty() || name[0] != u'*') name.insert(name.begin(), u'*');
  auto it = labelIndex.find(name);
  if (it == labelIndex.end()) ScriptError(ToUtf8(name) + "というラベルは存在しません");
  const Label& l = labels[it->second];
  lineNumber = l.line;
  statementCounter = l.statement;
}

namespace {

// Moves to the end of a skip found before from the same counter; false when
// there is none yet.
bool TakeSkip(const BlockSkip* skip, int32_t& statementCounter, int32_t& lineNumber) {
  if (!skip || skip->end <= 0 || skip->from != statementCounter) return false;
  statementCounter = skip->end;
  lineNumber += skip->lines;
  return true;
}

}  // namespace

void Interpreter::SkipFalseBlock() {
  StatementCache* c = RunningCache();
  BlockSkip* skip = c ? &c->falseBlock : nullptr;
  const int32_t from = statementCounter;
  if (TakeSkip(skip, statementCounter, lineNumber)) {
    blockDepth = 0;
    return;
  }
  const int32_t startLine = lineNumber;
  blockDepth = 0;
  for (;;) {
    const Statement& st = FetchStatement();
    if (IsEndMark(st.text)) ScriptError("[ } ]が存在しません。");
    const Text& s = st.Squeezed();
    bool closes = !s.empty() && s.back() == u'}';
    // The stop test uses the depth before this statement is counted.
    if (blockDepth == 0 && (closes || s.find(u"}else{") != Text::npos)) break;
    if (s.size() >= 3 && s.compare(0, 3, u"/if") == 0) ++blockDepth;
    if (closes) --blockDepth;
  }
  if (skip) *skip = {from, statementCounter, lineNumber - startLine};
}

void Interpreter::SkipElseBlock() {
  // The scan ends when elseDepth comes back to blockDepth, which it does not
  // change: where it ends does not depend on either depth.
  StatementCache* c = RunningCache();
  BlockSkip* skip = c ? &c->elseBlock : nullptr;
  const int32_t from = statementCounter;
  if (TakeSkip(skip, statementCounter, lineNumber)) {
    elseDepth = blockDepth;
    return;
  }
  const int32_t startLine = lineNumber;
  for (;;) {
    const Statement& st = FetchStatement();
    if (IsEndMark(st.text)) ScriptError("[ } ]が存在しません。");
    const Text& s = st.Squeezed();
    if (s.find(u'{') != Text::npos) ++elseDepth;
    if (s.find(u'}') != Text::npos) --elseDepth;
    if (elseDepth == blockDepth) break;
  }
  if (skip) *skip = {from, statementCounter, lineNumber - startLine};
}

void Interpreter::ResetForNewScript() {
  loopDepth = subroutineDepth = linkDepth = 0;
  returnStack.fill({});
  loopStack.fill({});
  linkStack.fill({});
  blockDepth = elseDepth = 0;
  vars.ResetToSpecials();
}

}  // namespace qlumen
