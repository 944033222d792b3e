// Expressions evaluated strictly left to right.
#include <gtest/gtest.h>

#include <cmath>

#include "core/expression.hpp"
#include "core/failure.hpp"
#include "core/interpreter.hpp"

using namespace qlumen;

namespace {

std::string Shown(const Value& v) { return v.isText ? "\"" + ToUtf8(v.text) + "\"" : NumberAscii(v.number); }

std::string Eval(Interpreter& in, const char* utf8) { return Shown(in.EvaluateExpression(FromUtf8(utf8))); }

// The same expression analysed once and evaluated again and again, as a
// statement in a loop is: the number path (which keeps where its operands
// are from the second time on) and the general path must both give `want`
// every time.
void ExpectKept(Interpreter& in, const char* utf8, const std::string& want) {
  auto e = CompileExpression(FromUtf8(utf8));
  for (int run = 0; run < 3; ++run) {
    double x;
    if (EvaluateNumber(in, *e, x)) {
      EXPECT_EQ(NumberAscii(x), want) << utf8 << " run " << run;
    }
    EXPECT_EQ(Shown(Evaluate(in, *e)), want) << utf8 << " run " << run;
  }
}

}  // namespace

TEST(Expression, Operators) {
  Interpreter in;
  in.vars.CreateSpecials();
  in.AssignVariable(u"$A=5", false);
  in.AssignVariable(u"$t=\"ab\"", false);
  struct Case { const char* expr; const char* result; };
  const Case cases[] = {
      {"2+3*4", "20"}, {"10-2-3", "5"}, {"7/2", "3"}, {"10/4*4", "8"}, {"-7/2", "-4"},
      {"-7%3", "2"}, {"7%2.5", "2"}, {"5*-3", "-3"}, {"2^10", "1024"}, {"2^0", "1"},
      {"2^0.4", "1"}, {"2^-1", "0"}, {"1.5^2", "3"}, {"5&3", "1"}, {"5|3", "7"}, {"5~3", "6"},
      {"2.5&3", "2"}, {"\"a\"+1", "\"a1\""}, {"1+\"a\"", "\"1a\""}, {"1+2", "3"},
      {"$t+1", "\"ab1\""}, {"\"abc\"-1", "-1"}, {"", "0"}, {"abc", "0"}, {"$a+1", "6"},
      {"\"a}b\"", "\"a\""}, {"$a)", "0"}, {"\"a+b\"", "\"a+b\""}, {" 1 + 2 ", "3"},
      {"0.1+0.2-0", "0.3"}, {"1/3", "0"}, {"10*0.25", "2.5"}, {"\"x\" + \" y\"", "\"x y\""},
      {"$a+1}junk", "6"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Eval(in, c.expr), c.result) << c.expr;
    ExpectKept(in, c.expr, c.result);
  }
  Value sum = in.EvaluateExpression(u"0.1+0.2");
  EXPECT_NE(sum.number, 0.3);
}

TEST(Expression, Failures) {
  Interpreter in;
  in.vars.CreateSpecials();
  struct Case { const char* expr; int failure; };  // 0: the division script error
  const Case cases[] = {{"2^31", 6}, {"7%-3", 0}, {"1/0", 0}, {"$p[1", 5}, {"2^40000", 6}};
  for (const Case& c : cases) {
    try {
      in.EvaluateExpression(FromUtf8(c.expr));
      ADD_FAILURE() << c.expr;
    } catch (const ScriptErrorEx& e) {
      EXPECT_EQ(c.failure, 0) << c.expr;
      EXPECT_EQ(e.message, "0で除算しようとしました。");
    } catch (const RunTimeFailureEx& f) {
      EXPECT_EQ(f.number, c.failure) << c.expr;
    }
  }
  EXPECT_THROW(in.EvaluateExpression(Text(32767, u'a')), RunTimeFailureEx);
  EXPECT_NO_THROW(in.EvaluateExpression(Text(32766, u'a')));
}

namespace {

// A value or the failure it ended in, shown for comparison.
template <typename F>
std::string Outcome(F evaluate) {
  try {
    return Shown(evaluate());
  } catch (const ScriptErrorEx& e) {
    return "error: " + e.message;
  } catch (const RunTimeFailureEx& f) {
    return "failure " + std::to_string(f.number);
  }
}

}  // namespace

// Random expressions analysed once and evaluated in rounds while their
// variables change kind and value between rounds (numbers, fractions, texts,
// subscripts in and out of range): the kept path must give exactly what a
// fresh analysis and the general path give, failures included.
TEST(Expression, KeptMatchesFresh) {
  Interpreter in;
  in.vars.CreateSpecials();
  in.AssignVariable(u"$a=0", false);
  in.AssignVariable(u"$b=0", false);
  in.AssignVariable(u"$i=0", false);
  in.vars.DeclareArray(u"$r", 5);  // $r[0] .. $r[4]
  uint32_t seed = 12345;
  auto next = [&](uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % n;
  };
  const char* operands[] = {"3", "7", "2.5", "-4", "0", "\"x\"", "\"12\"", "$a", "$b", "$i", "$r[$i]", "$r[2]", "$r[$b]"};
  const char* operators = "+-*/%&|~^";
  const char* values[] = {"0", "1", "2", "3", "-1", "2.5", "0.5", "1E+20", "\"t\"", "\"3\"", "7", "4"};
  auto setAll = [&] {
    for (const char* name : {"$a", "$b", "$i"})
      in.AssignVariable(FromUtf8(std::string(name) + "=" + values[next(12)]), false);
    for (int k = 0; k < 5; ++k)
      in.AssignVariable(FromUtf8("$r[" + std::to_string(k) + "]=" + values[next(12)]), false);
  };
  for (int n = 0; n < 400; ++n) {
    std::string text = operands[next(13)];
    for (uint32_t k = next(4); k > 0; --k) text += std::string(1, operators[next(9)]) + operands[next(13)];
    auto e = CompileExpression(FromUtf8(text));
    for (int round = 0; round < 6; ++round) {
      if (round % 2 == 0) setAll();
      std::string fresh = Outcome([&] { return in.EvaluateExpression(FromUtf8(text)); });
      std::string kept = Outcome([&] {
        double x;
        return EvaluateNumber(in, *e, x) ? Value::Num(x) : Evaluate(in, *e);
      });
      ASSERT_EQ(kept, fresh) << text << " round " << round;
    }
  }
}

// The number path's steps (CombineStep, a whole-number remainder among them)
// against the operators on values (ApplyOperator), which follow the rules
// literally: every operator on numbers of every kind, settled right operands
// included, the same number or the same failure.
TEST(Expression, NumberStepsMatchTheOperators) {
  const double numbers[] = {0,   1,    -1,   7,          -7,          3,           -3,   2.5, -2.5,
                            0.1, 1e15, -1e15, 2147483647, -2147483648, 2147483648, 1e20, 1e308, 123456789,
                            -0.0, 65536, 4e15, -4.5e15, 1.0 / 3};
  const Char ops[] = {u'+', u'-', u'*', u'/', u'%', u'^', u'&', u'|', u'~'};
  auto outcome = [](auto f) -> std::string {
    try {
      const double v = f();
      return NumberAscii(v) + (std::signbit(v) ? " (negative)" : "");
    } catch (const ScriptErrorEx& e) {
      return "error: " + e.message;
    } catch (const RunTimeFailureEx& e) {
      return "failure " + std::to_string(e.number);
    }
  };
  for (Char op : ops) {
    for (double x : numbers) {
      for (double y : numbers) {
        const std::string want = outcome([&] { return ApplyOperator(op, Value::Num(x), Value::Num(y)).number; });
        // As compiled: the right operand settled when it is its own text form's value.
        auto e = CompileExpression(Text(u"1") + op + u"1");
        CompiledExpr::Operator o = e->operators[0];
        const bool settled = ThroughTextForm(y) == y && !std::signbit(y);
        for (bool asSettled : {false, true}) {
          if (asSettled && !settled) continue;
          o.step = CompileExpression(Text(u"1") + op + (asSettled ? u"1" : u"$y"))->operators[0].step;
          EXPECT_EQ(outcome([&] { return CombineStep(o, x, y); }), want)
              << NumberAscii(x) << " " << char(op) << " " << NumberAscii(y) << (asSettled ? " settled" : "");
        }
      }
    }
  }
}
