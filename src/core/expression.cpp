// Expression analysis and evaluation, and reading variables.
#include "core/expression.hpp"

#include <cmath>

#include "core/failure.hpp"
#include "core/interpreter.hpp"

namespace qlumen {

namespace {

constexpr size_t kMaxScanLength = 32767;

double Finite(double v) {
  if (!std::isfinite(v)) RunTimeFailure(6);
  return v;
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
    } catch (const RunTimeFailureEx&) {
      op.kind = Operand::Overflow;
    }
  }
  return op;
}

const Value& OperandRef(Interpreter& in, const Operand& op) {
  if (op.kind == Operand::Variable) return ReadReferenceRef(in, *op.variable);
  if (op.kind == Operand::Overflow) RunTimeFailure(6);
  return op.value;
}


}  // namespace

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
    }
  }
  return r;
}

std::unique_ptr<CompiledExpr> CompileExpression(TextView text) {
  auto e = std::make_unique<CompiledExpr>();
  if (text.size() >= kMaxScanLength) {
    e->tooLong = true;
    return e;
  }
  Text s = SqueezeSpaces(text);
  size_t brace = s.find(u'}');
  if (brace != Text::npos) s.resize(brace);
  bool inside = false;
  size_t start = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    Char c = s[i];
    if (c == u'"') {
      inside = !inside;
    } else if (!inside && IsOperatorChar(c)) {
      e->operands.push_back(CompileOperand(TextView(s).substr(start, i - start)));
      e->operators.push_back(c);
      start = i + 1;
    }
  }
  e->operands.push_back(CompileOperand(TextView(s).substr(start)));
  return e;
}

Value ApplyOperator(Char op, const Value& a, const Value& b) {
  switch (op) {
    case u'+':
      if (a.isText || b.isText) return Value::Str(TextForm(a) + TextForm(b));
      return Value::Num(Finite(a.number + b.number));
    case u'-': return Value::Num(Finite(ToNumber(a) - ToNumber(b)));
    case u'*': return Value::Num(Finite(ToNumber(a) * ToNumber(b)));
    case u'/': {
      double x = ToNumber(a), y = ToNumber(b);
      if (y == 0) ScriptError("0で除算しようとしました。");
      return Value::Num(Finite(std::floor(x / y)));
    }
    case u'%': {
      double x = ToNumber(a), y = ToNumber(b);
      if (y == 0) ScriptError("0で除算しようとしました。");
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

Value Evaluate(Interpreter& in, const CompiledExpr& e) {
  if (e.tooLong) RunTimeFailure(6);
  Value acc;
  {
    const Value& first = OperandRef(in, e.operands[0]);
    if (first.isText) acc = first;
    else acc.number = first.number;
  }
  for (size_t i = 0; i < e.operators.size(); ++i) {
    const Value& b = OperandRef(in, e.operands[i + 1]);
    const Char op = e.operators[i];
    if (!acc.isText && !b.isText) {
      // Two numbers: the arithmetic of ApplyOperator, done in place.
      switch (op) {
        case u'+': acc.number = Finite(acc.number + b.number); continue;
        case u'-': acc.number = Finite(NumberOf(acc.number) - NumberOf(b.number)); continue;
        case u'*': acc.number = Finite(NumberOf(acc.number) * NumberOf(b.number)); continue;
        case u'/': {
          double x = NumberOf(acc.number), y = NumberOf(b.number);
          if (y == 0) ScriptError("0で除算しようとしました。");
          acc.number = Finite(std::floor(x / y));
          continue;
        }
        case u'%': {
          double x = NumberOf(acc.number), y = NumberOf(b.number);
          if (y == 0) ScriptError("0で除算しようとしました。");
          acc.number = Finite(x - std::floor(x / y) * y);
          continue;
        }
        default: break;
      }
    } else if (op == u'+' && acc.isText) {
      if (b.isText) acc.text += b.text;
      else acc.text += NumberText(b.number);
      continue;
    }
    acc = ApplyOperator(op, acc, b);
  }
  return acc;
}

const Value& ReadReferenceRef(Interpreter& in, const VariableRef& ref) {
  static const Value kZero = Value::Num(0);
  VariableStore& vars = in.vars;
  if (!ref.hasSubscript) {
    if (ref.cachedGeneration == vars.generation) return vars.Slot(vars.Names()[ref.cachedEntry].slot);
    int idx = vars.FindEntry(ref.name);
    if (idx >= 0 && vars.Names()[idx].name.find(u'[') == Text::npos) {
      ref.cachedGeneration = vars.generation;
      ref.cachedEntry = idx;
      return vars.Slot(vars.Names()[idx].slot);
    }
    if (ref.special) ScriptError(ToUtf8(ref.name) + "は、存在しない特殊変数です。");
    return kZero;
  }
  if (ref.missingClose) RunTimeFailure(5);
  int32_t sub = Whole32(Evaluate(in, *ref.subscript));
  int idx;
  if (ref.cachedGeneration == vars.generation) {
    idx = ref.cachedEntry;
  } else {
    idx = vars.FindEntry(ref.prefix);
    if (idx >= 0) {
      ref.cachedGeneration = vars.generation;
      ref.cachedEntry = idx;
    }
  }
  if (idx >= 0) {
    const NameEntry& e = vars.Names()[idx];
    if (e.name.find(u'[') == Text::npos) return vars.Slot(e.slot);
    if (sub >= 0 && sub < e.count) return vars.Slot(e.slot + sub);
  }
  ScriptError(ToUtf8(ref.prefix + IntText(sub) + ref.suffix) +
              "は、配列が宣言されていないか、添え字が大きすぎます。");
}

Value ReadReference(Interpreter& in, const VariableRef& ref) { return ReadReferenceRef(in, ref); }

}  // namespace qlumen
