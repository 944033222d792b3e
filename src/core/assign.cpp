// Storing values: the analysis of "target=value", the assignment texts that
// commands build, and the general door every store takes that the fast door
// (Interpreter::StoreKept, expression.hpp) does not. The general door
// repeats every check in order, so a store the fast door takes ends exactly
// as it would have here.
#include <cmath>

#include "core/expression.hpp"
#include "core/failure.hpp"
#include "core/interpreter.hpp"

namespace qlumen {

std::unique_ptr<CompiledAssign> CompileAssign(TextView text) {
  auto a = std::make_unique<CompiledAssign>();
  size_t eq = text.find(u'=');
  TextView targetText = text.substr(0, eq);
  a->noEquals = eq == TextView::npos;
  a->targetTooLong = !a->noEquals && targetText.size() >= kScanLimit;
  if (a->noEquals || a->targetTooLong) return a;
  a->target = std::move(*CompileReference(LowerCase(SqueezeSpaces(targetText))));
  const Text& name = a->target.name;
  a->reserved = name.size() >= 2 && name[0] == u'$' && name[1] == u'@';
  a->plain = !a->target.hasSubscript;
  a->value = CompileExpression(text.substr(eq + 1));
  return a;
}

Value Interpreter::ReadVariable(TextView reference) {
  auto ref = CompileReference(reference);
  return ReadReference(*this, *ref);
}

const Value& Interpreter::ReadTarget(const CompiledAssign& a) { return ReadReference(*this, a.target); }

namespace {

// The value of an assignment's value text when it is one of the two forms that
// commands write (a whole number in decimal, or a text between double quotes
// with no double quote or "}" inside), exactly as EvaluateExpression would give
// it. False for anything else, which then takes the general path.
bool SimpleValue(TextView v, Value& out) {
  const size_t n = v.size();
  if (n == 0 || n >= kScanLimit) return false;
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

// A value over a variable's old value: a number over a number moves no text
// and costs no memory; anything else is taken from the budget by the store.
inline void Put(VariableStore& vars, Value& dst, Value&& v) {
  if (!v.isText && !dst.isText) dst.number = v.number;
  else vars.Put(dst, std::move(v));
}

}  // namespace

std::shared_ptr<const CompiledAssign> Interpreter::TargetOf(TextView target) {
  // As AssignVariable splits "target=value" at its first "=".
  if (target.size() >= kScanLimit || target.find(u'=') != TextView::npos) return nullptr;
  auto it = assignTargets_.find(target);
  if (it == assignTargets_.end()) {
    if (assignTargets_.size() >= kMaxCachedTargets) assignTargets_.clear();
    it = assignTargets_.emplace(Text(target), CompileAssign(Text(target) + u"=")).first;
  }
  return it->second;
}

void Interpreter::AssignVariable(TextView text, bool allowReserved) {
  // Commands store their results as "name=digits" or "name=\"text\"": their
  // targets are analysed once and their values read directly.
  size_t eq = text.find(u'=');
  Value v;
  if (eq != TextView::npos && eq < kScanLimit && SimpleValue(text.substr(eq + 1), v)) {
    Store(*TargetOf(text.substr(0, eq)), std::move(v), allowReserved);
    return;
  }
  Store(*CompileAssign(text), allowReserved);
}

// ---------------------------------------------------------------- the general door

void Interpreter::Store(const CompiledAssign& a, Value value, bool allowReserved) {
  Value subscript = TargetSubscript(a);
  StoreAt(a, subscript, std::move(value), allowReserved);
}

void Interpreter::Store(const CompiledAssign& a, bool allowReserved) {
  // The subscript is evaluated before the value.
  Value subscript = TargetSubscript(a);
  StoreAt(a, subscript, Evaluate(*this, *a.value), allowReserved);
}

Value Interpreter::TargetSubscript(const CompiledAssign& a) {
  if (a.noEquals) RunTimeFailure(Failure::BadCall);
  if (a.targetTooLong) RunTimeFailure(Failure::Overflow);
  const VariableRef& t = a.target;
  if (!t.hasSubscript) return Value();
  if (t.missingClose) RunTimeFailure(Failure::BadCall);
  return Evaluate(*this, *t.subscript);
}

void Interpreter::StoreAt(const CompiledAssign& a, const Value& subscript, Value v, bool allowReserved) {
  const VariableRef& t = a.target;
  const SlotCache& k = t.kept;
  Value* dst = nullptr;
  int32_t sub = 0;
  if (t.hasSubscript) sub = Round32(ToNumber(subscript));
  if (k.at == vars.generation || KeepEntry(vars, t)) {
    // An array's elements are 0 .. count-1; a negative subscript never
    // reaches the slots in front of the array. A plain name never finds an
    // array's entry under its own name.
    if (k.count < 0) dst = k.slot;
    else if (t.hasSubscript && sub >= 0 && sub < k.count) dst = k.slot + sub;
  }

  if (!dst) {
    Text shown = t.hasSubscript ? t.prefix + TextForm(subscript) + t.suffix : t.name;
    if (t.name.size() > 1 && t.name[1] >= u'0' && t.name[1] <= u'9')
      ScriptError(ToUtf8(shown) + " : 変数名の最初に数字は使えません。");
    if (t.hasSubscript)
      ScriptError(ToUtf8(shown) + "は、配列変数として宣言されていないか、添え字が大きすぎます。");
    vars.CheckRoom();
    if (vars.FindSlot(t.name + u"[", true, 0) > 0)
      ScriptError(ToUtf8(shown) + "は配列変数として宣言されています。");
    vars.DeclareVariable(t.name, std::move(v));
    if (storeWatch) [[unlikely]] storeWatch->OnStore(t.name, -1, vars.Slot(vars.SlotCount()));
    return;
  }
  if (!allowReserved && a.reserved) ScriptError("予約された変数に値を代入することはできません。");
  Put(vars, *dst, std::move(v));
  if (storeWatch) [[unlikely]] TellStore(t, sub, *dst);
}

// An element is named by its array's name (the prefix without its "[").
void Interpreter::TellStore(const VariableRef& t, int32_t sub, const Value& stored) {
  if (t.hasSubscript && t.kept.count >= 0)
    storeWatch->OnStore(TextView(t.prefix).substr(0, t.prefix.size() - 1), sub, stored);
  else
    storeWatch->OnStore(t.name, -1, stored);
}

void Interpreter::WatchStores(StatementWatch* w) {
  storeWatch = w;
  vars.keepPlain = w == nullptr;
  // Every slot kept so far is let go of, so the fast door finds none.
  ++vars.generation;
}

}  // namespace qlumen
