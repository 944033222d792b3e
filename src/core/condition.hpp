// /if conditions: one comparison of two expressions, or two joined by "&&"
// or "||", analysed once and tested with every check.
#pragma once
#include <cstdint>
#include <memory>

#include "core/expression.hpp"

namespace qlumen {

struct Comparison {
  bool emptyOperand = false;  // a side is empty: the condition is not proper
  Text op;                    // the operator as written
  enum Test : uint8_t { Equal, Differ, Less, Greater, AtLeast, AtMost, Unknown } test = Unknown;
  std::unique_ptr<CompiledExpr> left, right;
};

struct Condition {
  bool noBrace = false;  // no "{" after the condition: /if has no target
  enum Kind : uint8_t { Single, And, Or } kind = Single;
  Comparison first, second;
};

// Analyses an /if argument (blanks outside quotes are dropped first).
std::unique_ptr<Condition> CompileCondition(TextView argument);

[[noreturn, gnu::noinline]] void BadOperator(const Comparison& c);

// Whether a comparison result (-1, 0 or 1) passes the comparison's test; an
// operator that is no test is a script error.
[[gnu::always_inline]] inline bool Passes(const Comparison& c, int cmp) {
  switch (c.test) {
    case Comparison::Equal: return cmp == 0;
    case Comparison::Differ: return cmp != 0;
    case Comparison::Less: return cmp < 0;
    case Comparison::Greater: return cmp > 0;
    case Comparison::AtLeast: return cmp >= 0;
    case Comparison::AtMost: return cmp <= 0;
    case Comparison::Unknown: break;
  }
  BadOperator(c);
}

// -1, 0 or 1 as two finite numbers compare.
[[gnu::always_inline]] inline int CompareNumbers(double x, double y) { return (x > y) - (x < y); }

// Tests a condition with every check: each side evaluated left first, both
// halves of "&&" and "||" always tested. A condition without "{" is not
// tested here (the caller reports it).
bool TestCondition(Interpreter& in, const Condition& c);

// The number of an expression of one operand whose place is kept (not an
// array element); false for anything else, which then takes the full test.
inline bool KeptOperand(const Interpreter& in, const CompiledExpr& e, double& x) {
  if (e.placesAt != in.vars.generation || e.elements || e.operatorCount != 0) return false;
  const Value* v = e.places[0].value;
  if (v->isText) return false;
  x = v->number;
  return true;
}

}  // namespace qlumen
