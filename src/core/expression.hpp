// Expressions: operands combined strictly left to right by nine operators.
// An expression text is analysed once into a CompiledExpr; evaluating the
// compiled form gives exactly what evaluating the text would.
//
// The inlining attributes in the core ([[gnu::always_inline]],
// [[gnu::noinline]]) are for speed only. Every fast path they shape checks
// what it relies on and otherwise takes the general path, which is correct
// for every value; removing them changes no result.
#pragma once
#include <cmath>
#include <memory>
#include <vector>

#include "core/failure.hpp"
#include "core/interpreter.hpp"
#include "core/text.hpp"
#include "core/value.hpp"

namespace qlumen {

class Interpreter;
struct CompiledExpr;

// The interpreter scans texts shorter than this: an expression, or an
// assignment's target, of this many characters or more is failure Overflow.
constexpr size_t kScanLimit = 32767;

struct Operand;

// Where a reference found its entry in the variable store. Reads and stores
// share it: it stays valid while the store's generation is unchanged
// (entries are only appended then, so a search from the first entry still
// finds the same one). A reference that found nothing keeps nothing, so a
// variable or array declared later is seen.
struct SlotCache {
  uint32_t at = 0;           // the generation the entry was found under; 0: nothing kept
  Value* slot = nullptr;     // the variable, or an array's element 0
  int32_t count = -1;        // an array's element count; -1 for a variable
  // `at` again when a name without subscript found a variable, else 0: the
  // usual case in one comparison.
  uint32_t plainAt = 0;
  // `at` again when a reference whose subscript is one operand found an array, else 0.
  uint32_t arrayAt = 0;
};

// A variable reference: "$name" or "$name[subscript]...".
struct VariableRef {
  Text name;            // lower case, as written after squeezing
  bool hasSubscript = false;
  bool missingClose = false;  // "[" without a "]" after it: failure BadCall when read
  Text prefix;          // up to and including the first "["
  Text suffix;          // from the first "]" on
  std::unique_ptr<CompiledExpr> subscript;
  bool special = false;  // holds "$@"
  // The subscript's one operand when it has no operator, else null.
  const Operand* singleSubscript = nullptr;
  mutable SlotCache kept;
};

struct Operand {
  enum Kind : uint8_t { Number, Literal, Variable, Overflow };
  Kind kind = Number;
  bool settled = false;  // a Number operand whose value is its own text form's value
  Value value;  // a Number or Literal operand's value, made once
  std::unique_ptr<VariableRef> variable;
};

// How the number path combines with one operator: the operator, and for
// "-", "*", "/" and "%" whether the right operand is settled (needs no
// reading back through its text form).
enum class Step : uint8_t { Add, Sub, Mul, Div, Mod, SubSettled, MulSettled, DivSettled, ModSettled, Other };

struct CompiledExpr {
  bool tooLong = false;  // kScanLimit characters or more: failure Overflow
  std::vector<Operand> operands;
  // An operator, with its step on the number path.
  struct Operator {
    Char op;
    Step step;
  };
  std::vector<Operator> operators;  // operators[i] joins operands[i] and operands[i + 1]
  uint32_t operatorCount = 0;       // operators.size(), at hand for the number path
  // Every operand a number, a literal, a variable without subscript or an
  // array element whose subscript is one number or one such variable: the
  // values can then be read in place.
  bool direct = false;
  bool elements = false;  // some operand is an array element
  // Where each operand's value is, kept once every variable operand has found
  // its variable or array: valid while the store's generation is placesAt
  // (an expression without array elements) or elementPlacesAt (one with
  // them); 0: nothing kept.
  struct Place {
    const Value* value = nullptr;      // the value, or an array's element 0
    const Value* subscript = nullptr;  // an element's subscript value, else null
    int32_t count = 0;                 // the array's element count
  };
  mutable uint32_t placesAt = 0, elementPlacesAt = 0;
  mutable bool evaluated = false;  // by EvaluateNumberFirst before
  mutable std::unique_ptr<Place[]> places;
};

inline bool IsOperatorChar(Char c) {
  return c == u'+' || c == u'-' || c == u'*' || c == u'/' || c == u'%' || c == u'^' || c == u'&' ||
         c == u'|' || c == u'~';
}

// An assignment "target=value" analysed once.
struct CompiledAssign {
  bool noEquals = false;
  bool targetTooLong = false;
  bool reserved = false;  // the target begins with "$@"
  // A target without subscript that the checks before the value let
  // through: its value is evaluated before anything else about the store.
  bool plain = false;
  // Held in place, so the fast door reads its kept slot without a pointer.
  // An assignment without "=" or with too long a target has an empty one,
  // which never keeps a slot.
  VariableRef target;
  std::unique_ptr<CompiledExpr> value;
};

// Analyses an assignment text "target=value".
std::unique_ptr<CompiledAssign> CompileAssign(TextView text);
// Analyses an expression text (blanks outside quotes, a "}" and what follows are dropped).
std::unique_ptr<CompiledExpr> CompileExpression(TextView text);
// Analyses a variable reference text (already lower case and squeezed).
std::unique_ptr<VariableRef> CompileReference(TextView lowerReference);
Value Evaluate(Interpreter& in, const CompiledExpr& e);
// Reads a compiled variable reference, with every check of reading a
// variable: the variable's slot (or a shared 0), valid until the next assignment.
const Value& ReadReference(Interpreter& in, const VariableRef& ref);
// Combines two values with one operator.
Value ApplyOperator(Char op, const Value& a, const Value& b);

// ---- The arithmetic of numbers, inline for the statements that run most.

inline double Finite(double v) {
  if (!std::isfinite(v)) RunTimeFailure(Failure::Overflow);
  return v;
}

// std::floor without a library call for the quotients a script meets.
inline double Floor(double q) {
  if (!(q > -4e15 && q < 4e15)) return std::floor(q);
  double t = double(int64_t(q));
  if (t == q) return q;  // keeps the sign of a zero
  return t > q ? t - 1 : t;
}

[[noreturn, gnu::noinline]] void DivisionByZero();
// Two numbers combined by ^, &, | or ~.
[[gnu::noinline]] double CombineOther(Char op, double x, double y);

// An operand's value without copying it. A variable found before is read
// here; everything else (a first read, a subscript) through ReadReference.
inline const Value& OperandRef(Interpreter& in, const Operand& op) {
  if (op.kind == Operand::Variable) {
    const VariableRef& r = *op.variable;
    const uint32_t generation = in.vars.generation;
    if (r.kept.plainAt == generation) return *r.kept.slot;
    // An element of an array found before whose subscript is one number or
    // one variable found before, holding a number in range: read here.
    // Anything else takes ReadReference, which reads it again with every
    // check (reading changes nothing).
    if (r.kept.arrayAt == generation) {
      const Operand& s = *r.singleSubscript;
      const Value* v = s.kind == Operand::Number ? &s.value
                       : s.kind == Operand::Variable && s.variable->kept.plainAt == generation
                           ? s.variable->kept.slot
                           : nullptr;
      if (v && !v->isText) {
        const int32_t sub = Round32(ThroughTextForm(v->number));
        if (sub >= 0 && sub < r.kept.count) return r.kept.slot[sub];
      }
    }
    return ReadReference(in, r);
  }
  if (op.kind == Operand::Overflow) RunTimeFailure(Failure::Overflow);
  return op.value;
}

// Two numbers combined by one operator, as ApplyOperator combines them; a
// settled right operand is used as it is.
[[gnu::always_inline]] inline double CombineStep(const CompiledExpr::Operator& o, double x, double y) {
  switch (o.step) {
    case Step::Add: return Finite(x + y);
    case Step::SubSettled: return Finite(ThroughTextForm(x) - y);
    case Step::MulSettled: return Finite(ThroughTextForm(x) * y);
    case Step::DivSettled:
      x = ThroughTextForm(x);
      if (y == 0) DivisionByZero();
      return Finite(Floor(x / y));
    case Step::ModSettled: {
      // A 32-bit whole number by a positive 32-bit whole number: the
      // remainder of whole numbers, which the formula below gives exactly
      // for them (the quotient's rounding never reaches a whole number).
      const int32_t xi = Truncate32(x), yi = Truncate32(y);
      if (double(xi) == x && double(yi) == y && yi > 0) {
        const int32_t r = xi % yi;
        return double(r < 0 ? r + yi : r);
      }
      x = ThroughTextForm(x);
      if (y == 0) DivisionByZero();
      return Finite(x - Floor(x / y) * y);
    }
    case Step::Sub: return Finite(ThroughTextForm(x) - ThroughTextForm(y));
    case Step::Mul: return Finite(ThroughTextForm(x) * ThroughTextForm(y));
    case Step::Div:
      x = ThroughTextForm(x), y = ThroughTextForm(y);
      if (y == 0) DivisionByZero();
      return Finite(Floor(x / y));
    case Step::Mod: {
      const int32_t xi = Truncate32(x), yi = Truncate32(y);
      if (double(xi) == x && double(yi) == y && yi > 0) {
        const int32_t r = xi % yi;
        return double(r < 0 ? r + yi : r);
      }
      x = ThroughTextForm(x), y = ThroughTextForm(y);
      if (y == 0) DivisionByZero();
      return Finite(x - Floor(x / y) * y);
    }
    case Step::Other: return CombineOther(o.op, x, y);
  }
  __builtin_unreachable();
}

// EvaluateNumber while the operands' places are not kept; keeps them when it can.
bool EvaluateNumberFirst(Interpreter& in, const CompiledExpr& e, double& out);
// EvaluateNumber with kept places of which some are array elements.
bool EvaluateNumberElements(Interpreter& in, const CompiledExpr& e, double& out);

// Evaluates e when its result is a number: true, with the number in `out`.
// False as soon as a text operand is met; reading operands changes nothing,
// so Evaluate then gives the result. Failures are Evaluate's, in its order.
[[gnu::always_inline]] inline bool EvaluateNumber(Interpreter& in, const CompiledExpr& e, double& out) {
  if (e.placesAt != in.vars.generation) [[unlikely]] {
    if (e.elementPlacesAt == in.vars.generation) return EvaluateNumberElements(in, e, out);
    return EvaluateNumberFirst(in, e, out);
  }
  // Every operand's value is where it was kept: no failure can come from reading them.
  const CompiledExpr::Place* places = e.places.get();
  const CompiledExpr::Operator* operators = e.operators.data();
  const uint32_t count = e.operatorCount;
  if (places[0].value->isText) return false;
  double x = places[0].value->number;
  for (uint32_t i = 0; i < count; ++i) {
    const Value* b = places[i + 1].value;
    if (b->isText) return false;
    x = CombineStep(operators[i], x, b->number);
  }
  out = x;
  return true;
}

// An argument read as a number. One operand whose place is kept (a number,
// or a variable holding one) is read here; anything else is evaluated by
// ExpressionNumberSlow, with every check.
[[gnu::always_inline]] inline double Interpreter::ExpressionNumber(const CompiledExpr& e) {
  if (e.placesAt == vars.generation && e.operatorCount == 0) {
    const Value* v = e.places[0].value;
    if (!v->isText) return ThroughTextForm(v->number);
  }
  return ExpressionNumberSlow(e);
}

inline double Interpreter::StatementNumber(const Statement& st) { return ExpressionNumber(StatementExpr(st)); }

// Finds a reference's entry (by its name, or by its prefix when it has a
// subscript) and keeps it in ref.kept; false, keeping nothing, when there is none.
bool KeepEntry(VariableStore& vars, const VariableRef& ref);

// ---- The store's fast door (Interpreter::StoreKept, declared with the
// general door in interpreter.hpp), inline for the statements that run most.

// The variable `a` stores into when it is a plain variable found before
// under the store's present generation (a reference keeps no such slot while
// a store watch is set), which `a` may write now.
[[gnu::always_inline]] inline bool Interpreter::StoreKept(const CompiledAssign& a, double number, bool allowReserved) {
  const SlotCache& k = a.target.kept;
  if (k.plainAt != vars.generation || (a.reserved && !allowReserved) || k.slot->isText) return false;
  k.slot->number = number;
  return true;
}

inline bool Interpreter::StoreKept(const CompiledAssign& a, TextView text, bool allowReserved) {
  const SlotCache& k = a.target.kept;
  if (k.plainAt != vars.generation || (a.reserved && !allowReserved)) return false;
  return vars.PutInPlace(*k.slot, text);
}

[[gnu::always_inline]] inline const Value* Interpreter::ReadKept(const CompiledAssign& a) const {
  const SlotCache& k = a.target.kept;
  return k.plainAt == vars.generation ? k.slot : nullptr;
}

}  // namespace qlumen
