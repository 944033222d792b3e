// Expression analysis and evaluation, and reading variables.
#include "core/expression.hpp"

#include <cmath>

#include "core/failure.hpp"
#include "core/interpreter.hpp"

namespace qlumen {

namespace {

// The step of an operator whose right operand is settled or not.
Step StepOf(Char op, bool settled) {
  switch (op) {
    case u'+': return Step::Add;
    case u'-': return settled ? Step::SubSettled : Step::Sub;
    case u'*': return settled ? Step::MulSettled : Step::Mul;
    case u'/': return settled ? Step::DivSettled : Step::Div;
    case u'%': return settled ? Step::ModSettled : Step::Mod;
    default: return Step::Other;
  }
}

Operand CompileOperand(TextView text) {
  Operand op;
  if (!text.empty() && text[0] == u'$') {
    op.kind = Operand::Variable;
    op.variable = CompileReference(LowerCase(text));
  } else if (!text.empty() && text[0] == u'"') {
    op.kind = Operand::Literal;
    op.value = Value::Str(QuotedLiteral(text));
  } else {
    try {
      op.value = Value::Num(LeadingNumber(text));
      // Such a number needs no reading back through its text form in arithmetic.
      double n = op.value.number;
      op.settled = ThroughTextForm(n) == n && !std::signbit(n);
    } catch (const RunTimeFailureEx&) {
      op.kind = Operand::Overflow;
    }
  }
  return op;
}

}  // namespace

void DivisionByZero() { ScriptError("0で除算しようとしました。"); }

double CombineOther(Char op, double x, double y) { return ApplyOperator(op, Value::Num(x), Value::Num(y)).number; }

std::unique_ptr<VariableRef> CompileReference(TextView ref) {
  auto r = std::make_unique<VariableRef>();
  r->name = Text(ref);
  r->special = ref.find(u"$@") != TextView::npos;
  size_t open = ref.find(u'[');
  if (open != TextView::npos) {
    r->hasSubscript = true;
    size_t close = ref.find(u']');
    if (close == TextView::npos || close < open) {
      r->missingClose = true;
    } else {
      r->prefix = Text(ref.substr(0, open + 1));
      r->suffix = Text(ref.substr(close));
      r->subscript = CompileExpression(ref.substr(open + 1, close - open - 1));
      if (r->subscript->operators.empty() && !r->subscript->tooLong) r->singleSubscript = &r->subscript->operands[0];
    }
  }
  return r;
}

std::unique_ptr<CompiledExpr> CompileExpression(TextView text) {
  auto e = std::make_unique<CompiledExpr>();
  if (text.size() >= kScanLimit) {
    e->tooLong = true;
    return e;
  }
  // Blanks outside quotes removed (a copy only when there are any), then
  // everything from a "}" on dropped.
  Text squeezed;
  TextView s = text;
  if (s.find(u' ') != TextView::npos) s = squeezed = SqueezeSpaces(text);
  s = s.substr(0, s.find(u'}'));
  bool inside = false;
  size_t operators = 0;
  for (Char c : s) {
    if (c == u'"') inside = !inside;
    else if (!inside && IsOperatorChar(c)) ++operators;
  }
  e->operands.reserve(operators + 1);
  e->operators.reserve(operators);
  inside = false;
  size_t start = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    Char c = s[i];
    if (c == u'"') {
      inside = !inside;
    } else if (!inside && IsOperatorChar(c)) {
      e->operands.push_back(CompileOperand(s.substr(start, i - start)));
      e->operators.push_back({c, Step::Other});
      start = i + 1;
    }
  }
  e->operands.push_back(CompileOperand(s.substr(start)));
  e->operatorCount = uint32_t(e->operators.size());
  for (uint32_t i = 0; i < e->operatorCount; ++i) {
    CompiledExpr::Operator& o = e->operators[i];
    o.step = StepOf(o.op, e->operands[i + 1].settled);
  }
  e->direct = true;
  for (const Operand& op : e->operands) {
    if (op.kind == Operand::Overflow) e->direct = false;
    if (op.kind != Operand::Variable || !op.variable->hasSubscript) continue;
    // An element whose subscript is one number or one variable without subscript.
    const Operand* sub = op.variable->singleSubscript;
    if (!sub || sub->kind == Operand::Overflow || (sub->kind == Operand::Variable && sub->variable->hasSubscript))
      e->direct = false;
    e->elements = true;
  }
  return e;
}

namespace {

// Keeps where every operand of e is, once each has just been read; false
// when some variable or array is not found (it reads as 0 or fails until it is declared).
bool KeepPlaces(const CompiledExpr& e, uint32_t generation) {
  if (!e.places) e.places = std::make_unique<CompiledExpr::Place[]>(e.operands.size());
  for (size_t i = 0; i < e.operands.size(); ++i) {
    const Operand& op = e.operands[i];
    CompiledExpr::Place& place = e.places[i];
    if (op.kind != Operand::Variable) {
      place = {&op.value, nullptr, 0};
      continue;
    }
    const VariableRef& r = *op.variable;
    if (!r.hasSubscript) {
      if (r.kept.plainAt != generation) return false;
      place = {r.kept.slot, nullptr, 0};
      continue;
    }
    if (r.kept.arrayAt != generation) return false;
    const Operand& s = *r.singleSubscript;
    const Value* subscript = &s.value;
    if (s.kind == Operand::Variable) {
      if (s.variable->kept.plainAt != generation) return false;
      subscript = s.variable->kept.slot;
    }
    place = {r.kept.slot, subscript, r.kept.count};
  }
  return true;
}

}  // namespace

namespace {

// A kept place's value; null for an element whose subscript is not a whole
// number within its array.
inline const Value* ValueAt(const CompiledExpr::Place& p) {
  if (!p.subscript) return p.value;
  const Value* s = p.subscript;
  if (s->isText) return nullptr;
  const int32_t sub = Truncate32(s->number);
  if (double(sub) != s->number || sub < 0 || sub >= p.count) return nullptr;
  return p.value + sub;
}

}  // namespace

bool EvaluateNumberElements(Interpreter& in, const CompiledExpr& e, double& out) {
  // An element is read in place when its subscript is a whole number within
  // the array; anything else evaluates again from the start with every check
  // (reading changes nothing, so the failures come in their order).
  const CompiledExpr::Place* places = e.places.get();
  const CompiledExpr::Operator* operators = e.operators.data();
  const uint32_t count = e.operatorCount;
  const Value* v = ValueAt(places[0]);
  if (!v) return EvaluateNumberFirst(in, e, out);
  if (v->isText) return false;
  double x = v->number;
  for (uint32_t i = 0; i < count; ++i) {
    v = ValueAt(places[i + 1]);
    if (!v) return EvaluateNumberFirst(in, e, out);
    if (v->isText) return false;
    x = CombineStep(operators[i], x, v->number);
  }
  out = x;
  return true;
}

bool EvaluateNumberFirst(Interpreter& in, const CompiledExpr& e, double& out) {
  if (e.tooLong) RunTimeFailure(Failure::Overflow);
  const uint32_t count = e.operatorCount;
  const Operand* operands = e.operands.data();
  const Value& first = OperandRef(in, operands[0]);
  if (first.isText) return false;
  double x = first.number;
  for (uint32_t i = 0; i < count; ++i) {
    const Value& b = OperandRef(in, operands[i + 1]);
    if (b.isText) return false;
    x = CombineStep(e.operators[i], x, b.number);
  }
  out = x;
  // Every operand has just been read: keep their places if all were found,
  // from the second evaluation on (a statement that runs once keeps nothing).
  if (e.direct && e.evaluated && KeepPlaces(e, in.vars.generation))
    (e.elements ? e.elementPlacesAt : e.placesAt) = in.vars.generation;
  e.evaluated = true;
  return true;
}

Value ApplyOperator(Char op, const Value& a, const Value& b) {
  switch (op) {
    case u'+':
      if (a.isText || b.isText) {
        Text x = TextForm(a), y = TextForm(b);
        if (x.size() + y.size() > kMaxTextLength) RunTimeFailure(Failure::OutOfMemory);
        return Value::Str(x + y);
      }
      return Value::Num(Finite(a.number + b.number));
    case u'-': return Value::Num(Finite(ToNumber(a) - ToNumber(b)));
    case u'*': return Value::Num(Finite(ToNumber(a) * ToNumber(b)));
    case u'/': {
      double x = ToNumber(a), y = ToNumber(b);
      if (y == 0) DivisionByZero();
      return Value::Num(Finite(std::floor(x / y)));
    }
    case u'%': {
      double x = ToNumber(a), y = ToNumber(b);
      if (y == 0) DivisionByZero();
      return Value::Num(Finite(x - std::floor(x / y) * y));
    }
    case u'^': {
      double x = ToNumber(a), y = ToNumber(b);
      double result = 1;
      if (y > 0) {
        int n = Round16(y);
        for (int i = 0; i < n; ++i) {
          result = Round32(ToNumber(Value::Num(Finite(result * x))));
          if (result == 0) break;  // stays 0
        }
      }
      return Value::Num(result);
    }
    case u'&': return Value::Num(Number32(a) & Number32(b));
    case u'|': return Value::Num(Number32(a) | Number32(b));
    case u'~': return Value::Num(Number32(a) ^ Number32(b));
  }
  return a;
}

namespace {

// Evaluation from operator i on, once a text has been met; acc holds the
// result of the operators before i.
[[gnu::noinline]] void EvaluateRest(Interpreter& in, const CompiledExpr& e, size_t i, Value& acc) {
  for (; i < e.operators.size(); ++i) {
    const Value& b = OperandRef(in, e.operands[i + 1]);
    const Char op = e.operators[i].op;
    if (!acc.isText && !b.isText) {
      acc.number = CombineStep(e.operators[i], acc.number, b.number);
      continue;
    }
    if (op == u'+' && acc.isText) {
      if (b.isText) {
        if (acc.text.size() + b.text.size() > kMaxTextLength) RunTimeFailure(Failure::OutOfMemory);
        acc.text += b.text;
      } else {
        acc.text += NumberText(b.number);
        if (acc.text.size() > kMaxTextLength) RunTimeFailure(Failure::OutOfMemory);
      }
      continue;
    }
    acc = ApplyOperator(op, acc, b);
  }
}

}  // namespace

Value Evaluate(Interpreter& in, const CompiledExpr& e) {
  if (e.tooLong) RunTimeFailure(Failure::Overflow);
  Value acc;
  const size_t count = e.operators.size();
  const Operand* operands = e.operands.data();
  const CompiledExpr::Operator* operators = e.operators.data();
  const Value& first = OperandRef(in, operands[0]);
  if (first.isText) {
    acc = first;
    EvaluateRest(in, e, 0, acc);
    return acc;
  }
  // While every operand is a number the running result stays a plain number.
  double x = first.number;
  for (size_t i = 0; i < count; ++i) {
    const Value& b = OperandRef(in, operands[i + 1]);
    if (b.isText) {  // read again by EvaluateRest: reading has no effect of its own
      acc.number = x;
      EvaluateRest(in, e, i, acc);
      return acc;
    }
    x = CombineStep(operators[i], x, b.number);
  }
  acc.number = x;
  return acc;
}

bool KeepEntry(VariableStore& vars, const VariableRef& ref) {
  int idx = vars.FindEntry(ref.hasSubscript ? TextView(ref.prefix) : TextView(ref.name));
  if (idx < 0) return false;
  const NameEntry& e = vars.Names()[idx];
  SlotCache& k = ref.kept;
  k.at = vars.generation;
  k.slot = &vars.Slot(e.slot);
  k.count = e.name.find(u'[') == Text::npos ? -1 : e.count;
  k.plainAt = !ref.hasSubscript && k.count < 0 && vars.keepPlain ? vars.generation : 0;
  k.arrayAt = ref.singleSubscript && k.count >= 0 ? vars.generation : 0;
  return true;
}

namespace {

const Value kZero = Value::Num(0);

// A plain name read for the first time since the store last changed generation.
[[gnu::noinline]] const Value& ReadNameSlow(VariableStore& vars, const VariableRef& ref) {
  // A plain name never finds an array's entry under its own name; the check stays for safety.
  if (KeepEntry(vars, ref) && ref.kept.count < 0) return *ref.kept.slot;
  if (ref.special) ScriptError(ToUtf8(ref.name) + "は、存在しない特殊変数です。");
  return kZero;
}

[[gnu::noinline]] int32_t SubscriptOf(Interpreter& in, const CompiledExpr& se) {
  double number;
  return EvaluateNumber(in, se, number) ? Round32(ThroughTextForm(number)) : Whole32(Evaluate(in, se));
}

[[noreturn, gnu::noinline]] void NoSuchElement(const VariableRef& ref, int32_t sub) {
  ScriptError(ToUtf8(ref.prefix + IntText(sub) + ref.suffix) +
              "は、配列が宣言されていないか、添え字が大きすぎます。");
}

}  // namespace

const Value& ReadReference(Interpreter& in, const VariableRef& ref) {
  VariableStore& vars = in.vars;
  if (!ref.hasSubscript) {
    if (ref.kept.plainAt == vars.generation) return *ref.kept.slot;
    return ReadNameSlow(vars, ref);
  }
  if (ref.missingClose) RunTimeFailure(Failure::BadCall);
  const CompiledExpr& se = *ref.subscript;
  // A subscript of one operand is that operand's value.
  const int32_t sub = se.operators.empty() && !se.tooLong ? Whole32(OperandRef(in, se.operands[0]))
                                                           : SubscriptOf(in, se);
  if (ref.kept.at == vars.generation || KeepEntry(vars, ref)) {
    if (ref.kept.count < 0) return *ref.kept.slot;
    if (sub >= 0 && sub < ref.kept.count) return ref.kept.slot[sub];
  }
  NoSuchElement(ref, sub);
}

}  // namespace qlumen
