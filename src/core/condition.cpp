// /if conditions: analysis and the full test.
#include "core/condition.hpp"

namespace qlumen {

namespace {

// Splits at the first of "=<>!" and takes the operator from there through any following "=", "<"
// or ">". For "$a>=3" that gives op ">=", left "$a" and right "3". Without any such character, op
// is empty and test stays Unknown.
Comparison CompileComparison(TextView s) {
  Comparison c;
  size_t pos = s.find_first_of(u"=<>!");
  if (pos == TextView::npos) pos = s.size();
  size_t end = pos;
  if (end < s.size()) {
    // The first character is taken whatever it is, so "!=" is read whole, but a second "!" ends
    // the operator.
    ++end;
    while (end < s.size() && (s[end] == u'=' || s[end] == u'<' || s[end] == u'>')) ++end;
  }
  c.op = Text(s.substr(pos, end - pos));
  const Text& op = c.op;
  if (op == u"=" || op == u"==") c.test = Comparison::Equal;
  else if (op == u"<>" || op == u"!=") c.test = Comparison::Differ;
  else if (op == u"<") c.test = Comparison::Less;
  else if (op == u">") c.test = Comparison::Greater;
  else if (op == u">=" || op == u"=>") c.test = Comparison::AtLeast;
  else if (op == u"<=" || op == u"=<") c.test = Comparison::AtMost;
  TextView left = s.substr(0, pos), right = s.substr(end);
  // Neither side is compiled here, so left and right stay null; TestComparison stops on
  // emptyOperand before it reaches them.
  if (left.empty() || right.empty()) {
    c.emptyOperand = true;
    return c;
  }
  c.left = CompileExpression(left);
  c.right = CompileExpression(right);
  return c;
}

[[noreturn, gnu::noinline]] void EmptyCondition() { ScriptError("条件文が不適当です。"); }

// Both sides evaluated as values, left first, and compared.
[[gnu::noinline]] int CompareAsValues(Interpreter& in, const Comparison& c) {
  Value l = Evaluate(in, *c.left);
  Value r = Evaluate(in, *c.right);
  return CompareValues(l, r);
}

bool TestComparison(Interpreter& in, const Comparison& c) {
  if (c.emptyOperand) EmptyCondition();
  double x, y;
  // Two numbers compare without building values; a text on either side
  // evaluates both again as values, which reading allows.
  if (EvaluateNumber(in, *c.left, x) && EvaluateNumber(in, *c.right, y)) return Passes(c, x, y);
  // The value comparison gives -1, 0 or 1, and Passes applies the same test against 0.
  return Passes(c, CompareAsValues(in, c), 0);
}

}  // namespace

void BadOperator(const Comparison& c) { ScriptError("[" + ToUtf8(c.op) + "] 判断記号が不適切です。"); }

std::unique_ptr<Condition> CompileCondition(TextView argument) {
  auto c = std::make_unique<Condition>();
  // An argument this long compiles no comparison at all.
  if (argument.size() >= kScanLimit) {
    c->tooLong = true;
    c->noBrace = true;
    return c;
  }
  Text s = SqueezeSpaces(argument);
  size_t brace = s.find(u'{');
  if (brace == Text::npos) {
    c->noBrace = true;
    return c;
  }
  TextView cond = TextView(s).substr(0, brace);
  size_t split;
  // Only the first "&&" splits, and "&&" is looked for before "||". With both present, the "||"
  // stays in the text of the second half's side.
  if ((split = cond.find(u"&&")) != TextView::npos) {
    c->kind = Condition::And;
  } else if ((split = cond.find(u"||")) != TextView::npos) {
    c->kind = Condition::Or;
  }
  if (c->kind == Condition::Single) {
    c->first = CompileComparison(cond);
  } else {
    c->first = CompileComparison(cond.substr(0, split));
    c->second = CompileComparison(cond.substr(split + 2));
  }
  return c;
}

bool TestCondition(Interpreter& in, const Condition& c) {
  if (c.kind == Condition::Single) return TestComparison(in, c.first);
  // The first half is tested before the second, so its errors come first.
  bool a = TestComparison(in, c.first);
  bool b = TestComparison(in, c.second);
  return c.kind == Condition::And ? (a && b) : (a || b);
}

}  // namespace qlumen
