// Values (a number or a text) and every conversion between them.
#pragma once
#include <cstdint>
#include <utility>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "text.hpp"

namespace qlumen {

struct Value {
  bool isText = false;
  double number = 0;
  Text text;

  static Value Num(double n) { Value v; v.number = n; return v; }
  static Value Str(Text t) { Value v; v.isText = true; v.text = std::move(t); return v; }
};

// Text form of a number: 15 significant digits, exponent form from 1E+15 up and for tiny magnitudes.
Text NumberText(double n);
std::string NumberAscii(double n);
// Text form of a value.
Text TextForm(const Value& v);
// The same, taking the text of a value that is no longer needed.
inline Text TextForm(Value&& v) { return v.isText ? std::move(v.text) : NumberText(v.number); }
// Leading-number parse: blanks, tabs and LFs left out; "&H" hex; longest number prefix; else 0.
double LeadingNumber(TextView text);
// A number read back through its text form (15 significant digits), as the
// language reads every number it uses. A whole number below 10^15 is its own
// text form's value; other numbers go through their 15-digit form.
double ThroughTextFormSlow(double n);
// n cut to a 32-bit whole number; out of range (or not a number) gives
// -2147483648, which equals n only when n is that number.
inline int32_t Truncate32(double n) {
#if defined(__SSE2__)
  return _mm_cvttsd_si32(_mm_set_sd(n));
#else
  return n > -2147483649.0 && n < 2147483648.0 ? int32_t(n) : INT32_MIN;
#endif
}
inline double ThroughTextForm(double n) {
  double t = double(Truncate32(n));
  if (t == n) return t;  // the usual whole number; t is never a negative zero
  if (n > -1e15 && n < 1e15 && double(int64_t(n)) == n) return n + 0.0;  // no negative zero
  return ThroughTextFormSlow(n);
}
// number: the leading-number parse of the value's text form.
inline double ToNumber(const Value& v) { return v.isText ? LeadingNumber(v.text) : ThroughTextForm(v.number); }
// Round half to even, then range check (failure Overflow).
int32_t Round16Slow(double n);
int32_t Round32Slow(double n);
inline int32_t Round16(double n) {
  const int32_t t = Truncate32(n);
  if (double(t) == n && uint32_t(t) + 32768u <= 65535u) return t;
  return Round16Slow(n);
}
inline int32_t Round32(double n) {
  int32_t t = Truncate32(n);
  if (double(t) == n) return t;
  return Round32Slow(n);
}
int32_t Number16(const Value& v);
// A sum of two 16-bit whole numbers: outside -32768..32767 is failure Overflow.
int32_t Add16(int32_t a, int32_t b);
// The last pixel of an extent, start + extent - 1, in 16-bit arithmetic: the
// sum is checked first, so start 32767 with extent 1 overflows.
inline int32_t Corner16(int32_t start, int32_t extent) { return Add16(Add16(start, extent), -1); }
int32_t Number32(const Value& v);
// whole32: a number rounds; a text must be wholly a number (failure TypeMismatch), then rounds.
int32_t Whole32Text(const Value& v);
inline int32_t Whole32(const Value& v) { return v.isText ? Whole32Text(v) : Round32(ThroughTextForm(v.number)); }
// Quoted literal: the characters after the first double quote up to the next one.
Text QuotedLiteral(TextView operand);
// Comparison: -1, 0 or 1. A number is always less than a text.
int CompareValues(const Value& a, const Value& b);
// Decimal text of a whole number.
Text IntText(int64_t n);

}  // namespace qlumen
