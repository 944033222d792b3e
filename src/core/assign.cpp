// Storing values: the analysis of "target=value", the assignment texts that
// commands build, and the two doors every store goes through. The fast door
// is KeptSlot (expression.hpp): a plain variable found before. The general
// door (AssignValue, RunAssign, StoreResult's fallback) repeats every check in
// order, so a kept slot behaves exactly like it.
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

const CompiledAssign& Interpreter::TargetOf(TextView target) {
  auto it = assignTargets_.find(target);
  if (it == assignTargets_.end()) {
    if (assignTargets_.size() >= kMaxCachedTargets) assignTargets_.clear();
    it = assignTargets_.emplace(Text(target), CompileAssign(Text(target) + u"=")).first;
  }
  return *it->second;
}

void Interpreter::AssignVariable(TextView text, bool allowReserved) {
  // Commands store their results as "name=digits" or "name=\"text\"": their
  // targets are analysed once and their values read directly.
  size_t eq = text.find(u'=');
  Value v;
  if (eq != TextView::npos && eq < kScanLimit && SimpleValue(text.substr(eq + 1), v)) {
    AssignValue(TargetOf(text.substr(0, eq)), std::move(v), allowReserved);
    return;
  }
  auto a = CompileAssign(text);
  RunAssign(*a, allowReserved);
}

const CompiledAssign* Interpreter::ResultTarget(StatementCache* c, const Text& target) {
  if (c && c->resultTarget && c->resultName == target) return c->resultTarget.get();
  // As AssignVariable splits "target=value" at its first "=".
  if (target.size() >= kScanLimit || target.find(u'=') != Text::npos) return nullptr;
  const CompiledAssign& a = TargetOf(target);
  if (c) {
    c->resultName = target;
    c->resultTarget = assignTargets_.find(TextView(target))->second;
  }
  return &a;
}

bool Interpreter::StoreResult(StatementCache* statement, const Text& target, double number, bool allowReserved) {
  // The digits of a whole number below 10^15 read back as the same number
  // (a negative zero is written "0").
  if (!(std::fabs(number) < 1e15) || number != std::trunc(number)) return false;
  const CompiledAssign* a = ResultTarget(statement, target);
  if (!a) return false;
  AssignNumber(*a, number + 0.0, allowReserved);
  return true;
}

bool Interpreter::StoreResult(StatementCache* statement, const Text& target, TextView text, bool allowReserved) {
  if (text.size() + 2 >= kScanLimit) return false;
  for (Char ch : text) {
    if (ch == u'"' || ch == u'}') return false;
  }
  const CompiledAssign* a = ResultTarget(statement, target);
  if (!a) return false;
  if (Value* dst = KeptSlot(vars, *a, allowReserved)) {
    // Into the variable's own text when its room is enough; else a new text.
    if (!vars.PutInPlace(*dst, text)) vars.Put(*dst, Value::Str(Text(text)));
    return true;
  }
  StoreValue(*a, Value::Str(Text(text)), allowReserved);
  return true;
}

std::shared_ptr<const CompiledAssign> Interpreter::CompileTarget(TextView target) {
  if (target.find(u'=') != TextView::npos || target.size() >= kScanLimit) return nullptr;
  return std::shared_ptr<const CompiledAssign>(CompileAssign(Text(target) + u"="));
}

// ---------------------------------------------------------------- the doors

void Interpreter::AssignValue(const CompiledAssign& a, Value value, bool allowReserved) {
  if (Value* slot = KeptSlot(vars, a, allowReserved)) return Put(vars, *slot, std::move(value));
  StoreValue(a, std::move(value), allowReserved);
}

void Interpreter::AssignNumber(const CompiledAssign& a, double number, bool allowReserved) {
  Value* slot = KeptSlot(vars, a, allowReserved);
  if (slot && !slot->isText) {
    slot->number = number;
    return;
  }
  StoreValue(a, Value::Num(number), allowReserved);
}

void Interpreter::RunAssign(const CompiledAssign& a, bool allowReserved) {
  if (a.noEquals || a.targetTooLong || a.target.hasSubscript) {
    // The subscript is evaluated before the value.
    Value subscript = TargetSubscript(a);
    StoreAt(a, subscript, Evaluate(*this, *a.value), allowReserved);
    return;
  }
  // Reading the value changes no slot, so the kept slot found first stays right.
  Value* slot = KeptSlot(vars, a, allowReserved);
  double number;
  if (EvaluateNumber(*this, *a.value, number)) {
    if (slot && !slot->isText) slot->number = number;
    else StoreAt(a, Value(), Value::Num(number), allowReserved);
    return;
  }
  Value v = Evaluate(*this, *a.value);
  if (slot) Put(vars, *slot, std::move(v));
  else StoreAt(a, Value(), std::move(v), allowReserved);
}

void Interpreter::StoreValue(const CompiledAssign& a, Value value, bool allowReserved) {
  Value subscript = TargetSubscript(a);
  StoreAt(a, subscript, std::move(value), allowReserved);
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
  // Every slot kept so far is let go of, so the fast doors find none.
  ++vars.generation;
}

}  // namespace qlumen
