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
  bool tooLong = false;  // an argument of kScanLimit characters or more: failure Overflow
  enum Kind : uint8_t { Single, And, Or } kind = Single;
  Comparison first, second;
};

// Analyses an /if argument (blanks outside quotes are dropped first).
std::unique_ptr<Condition> CompileCondition(TextView argument);

[[noreturn, gnu::noinline]] void BadOperator(const Comparison& c);

// Whether x and y pass the comparison's test: two finite numbers, or a
// comparison result (-1, 0 or 1) and 0. An operator that is no test is a
// script error.
template <typename T>
[[gnu::always_inline]] inline bool Passes(const Comparison& c, T x, T y) {
  switch (c.test) {
    case Comparison::Equal: return x == y;
    case Comparison::Differ: return x != y;
    case Comparison::Less: return x < y;
    case Comparison::Greater: return x > y;
    case Comparison::AtLeast: return x >= y;
    case Comparison::AtMost: return x <= y;
    case Comparison::Unknown: break;
  }
  BadOperator(c);
}

// Tests a condition with every check: each side evaluated left first, both
// halves of "&&" and "||" always tested. A condition without "{" is not
// tested here (the caller reports it).
bool TestCondition(Interpreter& in, const Condition& c);

// The number of an expression of one operand whose place is kept (not an
// array element); false for anything else, which then takes the full test.
inline bool KeptOperand(const Interpreter& in, const CompiledExpr& e, double& x) {
  if (e.placesAt != in.vars.generation || e.operatorCount != 0) return false;
  const Value* v = e.places[0].value;
  if (v->isText) return false;
  x = v->number;
  return true;
}

}  // namespace qlumen
