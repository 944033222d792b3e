// Values and their conversions: text form, leading-number parse, the
// roundings to whole numbers, quoted literals and comparison.
#include "core/value.hpp"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/failure.hpp"

namespace qlumen {

namespace {

// Below this magnitude a number is written in exponent form.
constexpr int kSmallestFixedExponent = -15;

// Digits are collected lowest first into tmp and then reversed into buf. The negation is done in
// unsigned arithmetic, so INT64_MIN gives 9223372036854775808 with no overflow; buf needs room for
// up to 20 characters plus the terminator.
size_t WriteInt(int64_t v, char* buf) {
  char tmp[24];
  size_t n = 0;
  bool neg = v < 0;
  uint64_t u = neg ? uint64_t(0) - uint64_t(v) : uint64_t(v);
  do {
    tmp[n++] = char('0' + u % 10);
    u /= 10;
  } while (u);
  size_t k = 0;
  if (neg) buf[k++] = '-';
  while (n) buf[k++] = tmp[--n];
  buf[k] = 0;
  return k;
}

// Writes the text form into buf (at least 64 bytes); returns the length.
size_t FormatNumber(double n, char* buf) {
  // Negative zero also compares equal to 0, so it writes "0".
  if (n == 0) { buf[0] = '0'; buf[1] = 0; return 1; }
  // Whole numbers below 1e15 are written as integers (123456789 gives "123456789"); 1e15 itself
  // goes on to exponent form, "1E+15".
  if (std::fabs(n) < 1e15 && n == std::trunc(n)) return WriteInt(int64_t(n), buf);
  if (!std::isfinite(n)) {  // never produced by arithmetic, which fails first
    // NaN is neither above nor below zero, so it writes "0".
    std::strcpy(buf, n > 0 ? "1.79769313486232E+308" : (n < 0 ? "-1.79769313486232E+308" : "0"));
    return std::strlen(buf);
  }
  char e[40];
  // Fourteen decimals after the first digit give the 15 significant digits, rounded by snprintf.
  std::snprintf(e, sizeof e, "%.14e", n);
  // e: [-]d.dddddddddddddde[+-]XX
  const char* p = e;
  bool neg = false;
  if (*p == '-') { neg = true; ++p; }
  char digits[16];
  int k = 0;
  digits[k++] = *p++;
  ++p;  // '.'
  while (*p >= '0' && *p <= '9') digits[k++] = *p++;
  ++p;  // 'e'
  int exp = std::atoi(p);
  while (k > 1 && digits[k - 1] == '0') --k;
  size_t o = 0;
  if (neg) buf[o++] = '-';
  // With 1.5e20 the digits are "15" and exp is 20, giving "1.5E+20"; the exponent always has at
  // least two digits.
  if (exp >= 15 || exp < kSmallestFixedExponent) {
    buf[o++] = digits[0];
    if (k > 1) {
      buf[o++] = '.';
      for (int i = 1; i < k; ++i) buf[o++] = digits[i];
    }
    buf[o++] = 'E';
    buf[o++] = exp < 0 ? '-' : '+';
    int ae = exp < 0 ? -exp : exp;
    if (ae >= 100) buf[o++] = char('0' + ae / 100);
    buf[o++] = char('0' + (ae / 10) % 10);
    buf[o++] = char('0' + ae % 10);
  } else if (exp >= 0) {
    // With 123.45 the digits are "12345" and exp is 2, giving "123" then ".45"; positions past the
    // kept digits are written as '0'.
    for (int i = 0; i <= exp; ++i) buf[o++] = i < k ? digits[i] : '0';
    if (k > exp + 1) {
      buf[o++] = '.';
      for (int i = exp + 1; i < k; ++i) buf[o++] = digits[i];
    }
  } else {
    // With 0.00125 the digits are "125" and exp is -3, giving "0." then two zeros then "125".
    buf[o++] = '0';
    buf[o++] = '.';
    for (int i = 0; i < -exp - 1; ++i) buf[o++] = '0';
    for (int i = 0; i < k; ++i) buf[o++] = digits[i];
  }
  buf[o] = 0;
  return o;
}

inline bool IsDigit(Char c) { return c >= u'0' && c <= u'9'; }
inline int HexDigit(Char c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}
// CR is not left out; only blank, tab and LF are.
inline bool IsSkipped(Char c) { return c == u' ' || c == u'\t' || c == u'\n'; }

// Up to four hex digits read as signed 16-bit (&HFFFF is -1, &H7FFF is 32767). Larger values read
// as the signed low 32 bits (&H10000 is 65536, &HFFFFFFFF is -1).
double HexValue(uint64_t v) {
  if (v <= 0xFFFF) return double(int16_t(uint16_t(v)));
  return double(int32_t(uint32_t(v)));
}

// Reads a number from the characters of `s` (already without blanks) starting
// at `i`. Returns false when no number begins there. `end` receives the index
// after what was read.
bool ScanNumber(const Char* s, size_t len, size_t i, double& out, size_t& end) {
  size_t start = i;
  // An "&H" with no digits after it returns false with out 0.
  if (i + 1 < len && s[i] == u'&' && (s[i + 1] == u'H' || s[i + 1] == u'h')) {
    uint64_t v = 0;
    size_t j = i + 2;
    int count = 0;
    while (j < len && HexDigit(s[j]) >= 0) {
      v = (v << 4) | uint64_t(HexDigit(s[j]));  // digits beyond 16 shift out the first ones
      ++count;
      ++j;
    }
    out = HexValue(v);
    end = j;
    return count > 0;
  }
  bool neg = false;
  if (i < len && (s[i] == u'+' || s[i] == u'-')) { neg = s[i] == u'-'; ++i; }
  size_t intStart = i;
  uint64_t whole = 0;
  int wholeDigits = 0;
  while (i < len && IsDigit(s[i])) {
    // Only the first 18 digits are added up. A longer run is more than 15 digits, so it always
    // takes the strtod path below.
    if (wholeDigits < 18) whole = whole * 10 + (s[i] - u'0');
    ++wholeDigits;
    ++i;
  }
  size_t fracDigits = 0;
  bool simple = true;
  if (i < len && s[i] == u'.') {
    size_t j = i + 1;
    while (j < len && IsDigit(s[j])) { ++j; ++fracDigits; }
    // A lone ".", or a sign followed by ".", is no number, so end is put back at start.
    if (wholeDigits == 0 && fracDigits == 0) { out = 0; end = start; return false; }
    i = j;
    simple = false;
  }
  if (wholeDigits == 0 && fracDigits == 0) { out = 0; end = start; return false; }
  // The exponent is taken only when a digit follows it: "12e" reads as 12, with end at the 'e'.
  if (i < len && (s[i] == u'e' || s[i] == u'E')) {
    size_t j = i + 1;
    if (j < len && (s[j] == u'+' || s[j] == u'-')) ++j;
    if (j < len && IsDigit(s[j])) {
      while (j < len && IsDigit(s[j])) ++j;
      i = j;
      simple = false;
    }
  }
  end = i;
  // Up to 15 digits are exact in both uint64_t and double. Anything else is sign plus digits
  // handed to strtod.
  if (simple && wholeDigits <= 15) {
    out = neg ? -double(whole) : double(whole);
    return true;
  }
  std::string ascii;
  ascii.reserve(end - start + 1);
  if (neg) ascii.push_back('-');
  for (size_t k = intStart; k < end; ++k) ascii.push_back(char(s[k]));
  out = std::strtod(ascii.c_str(), nullptr);
  // A literal such as "1e999" becomes infinity in strtod and fails with Overflow.
  if (!std::isfinite(out)) RunTimeFailure(Failure::Overflow);
  return true;
}

}  // namespace

Text IntText(int64_t n) {
  char buf[24];
  size_t len = WriteInt(n, buf);
  return Text(buf, buf + len);
}

std::string NumberAscii(double n) {
  char buf[64];
  size_t len = FormatNumber(n, buf);
  return std::string(buf, len);
}

Text NumberText(double n) {
  char buf[64];
  size_t len = FormatNumber(n, buf);
  return Text(buf, buf + len);
}

Text TextForm(const Value& v) { return v.isText ? v.text : NumberText(v.number); }

// Blanks are removed before the scan, so "- 1 2x" reads as -12. When no number begins the text,
// out stays 0.
double LeadingNumber(TextView text) {
  // Fast path: no blank, tab or line feed to leave out.
  size_t n = text.size();
  bool clean = true;
  for (Char c : text) {
    if (IsSkipped(c)) { clean = false; break; }
  }
  double out = 0;
  size_t end;
  if (clean) {
    ScanNumber(text.data(), n, 0, out, end);
    return out;
  }
  Text compact;
  compact.reserve(n);
  for (Char c : text) {
    if (!IsSkipped(c)) compact.push_back(c);
  }
  ScanNumber(compact.data(), compact.size(), 0, out, end);
  return out;
}

double ThroughTextFormSlow(double n) {
  // Adding 0.0 turns negative zero into positive zero.
  if (std::fabs(n) < 1e15 && n == std::trunc(n)) return n + 0.0;
  char buf[64];
  FormatNumber(n, buf);
  // 0.1+0.2 formats as "0.3", so it reads back as exactly 0.3.
  return std::strtod(buf, nullptr);
}

int32_t Round16Slow(double n) {
  // Under the default rounding mode nearbyint rounds half to even: 2.5 gives 2 and 3.5 gives 4.
  double r = std::nearbyint(n);
  // The negated test also catches NaN.
  if (!(r >= -32768.0 && r <= 32767.0)) RunTimeFailure(Failure::Overflow);
  return int32_t(r);
}

int32_t Round32Slow(double n) {
  double r = std::nearbyint(n);
  if (!(r >= -2147483648.0 && r <= 2147483647.0)) RunTimeFailure(Failure::Overflow);
  return int32_t(r);
}

int32_t Number16(const Value& v) { return Round16(ToNumber(v)); }

int32_t Add16(int32_t a, int32_t b) {
  int32_t sum = a + b;
  if (sum < -32768 || sum > 32767) RunTimeFailure(Failure::Overflow);
  return sum;
}
int32_t Number32(const Value& v) { return Round32(ToNumber(v)); }

// Only spaces are trimmed. Passing e as the length keeps the scan from seeing trailing spaces. "
// 12 " gives 12, while "12a" and "" fail with TypeMismatch.
int32_t Whole32Text(const Value& v) {
  size_t b = 0, e = v.text.size();
  while (b < e && v.text[b] == u' ') ++b;
  while (e > b && v.text[e - 1] == u' ') --e;
  double out;
  size_t end;
  if (b == e || !ScanNumber(v.text.data(), e, b, out, end) || end != e) RunTimeFailure(Failure::TypeMismatch);
  return Round32(out);
}

Text QuotedLiteral(TextView operand) {
  // operand[0] is taken to be the opening quote. With no closing quote the rest is returned, and
  // "\"ab\"c" gives "ab".
  size_t close = operand.find(u'"', 1);
  if (close == TextView::npos) return Text(operand.substr(1));
  return Text(operand.substr(1, close - 1));
}

int CompareValues(const Value& a, const Value& b) {
  if (!a.isText && !b.isText) return a.number < b.number ? -1 : (a.number > b.number ? 1 : 0);
  if (!a.isText) return -1;
  if (!b.isText) return 1;
  // Texts compare by code unit, so double-byte characters (lead << 8) sort after every single-byte
  // character.
  int c = a.text.compare(b.text);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

}  // namespace qlumen
