// Text and value commands: measuring, cutting and converting texts and
// numbers, the clock, random numbers and the exchange of two variables.
// Each evaluates its arguments in order, then checks the result name, then
// stores through the result-variable convention.
#include <cmath>
#include <ctime>

#include "commands/handlers.hpp"

namespace qlumen {

namespace {

// A result narrowed to a signed 16-bit number (lengths and positions).
double Narrow16(size_t n) {
  if (n > 32767) RunTimeFailure(6);
  return double(n);
}

// Two decimal digits with a leading zero.
Text TwoDigits(int n) {
  Text t;
  t.push_back(Char(u'0' + (n / 10) % 10));
  t.push_back(Char(u'0' + n % 10));
  return t;
}

std::tm LocalNow() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  return tm;
}

// /lcase and /ucase: name, text; the text changed by `change`.
void ChangeCase(Machine& m, const Text& arg, Text (*change)(TextView)) {
  Args a(m, arg);
  Text name = a.Raw();
  Text room;
  TextView t = a.TextArgView(room);
  CheckName(name);
  m.StoreText(name, change(t));
}

}  // namespace

void CmdLen(Machine& m, const Text& arg) {
  Args a(m, arg);
  Text name = a.Raw();
  Text room;
  TextView t = a.TextArgView(room);
  CheckName(name);
  m.StoreNumber(name, Narrow16(t.size()));
}

void CmdMid(Machine& m, const Text& arg) {
  Args a(m, arg);
  Text name = a.Raw();
  Text room;
  TextView t = a.TextArgView(room);
  int32_t start = a.Number16();
  int32_t count = a.Number16();
  CheckName(name);
  if (start < 1) ScriptError("/mid関数の開始位置は1以上を指定して下さい。");
  if (count < 0) ScriptError("/mid関数の指定文字数は0以上を指定して下さい。");
  Text part;
  if (size_t(start) <= t.size()) {
    // A count of 0 means everything from the start on.
    part = Text(count == 0 ? t.substr(start - 1) : t.substr(start - 1, size_t(count)));
  }
  m.StoreText(name, part);
}

void CmdInstr(Machine& m, const Text& arg) {
  Args a(m, arg);
  Text name = a.Raw();
  Text room, searchRoom;
  TextView t = a.TextArgView(room);
  TextView search = a.TextArgView(searchRoom);
  CheckName(name);
  size_t pos = t.empty() ? TextView::npos : t.find(search);
  m.StoreNumber(name, pos == TextView::npos ? 0 : Narrow16(pos + 1));
}

// Signed-column form: a blank or "-", then the digits without a 0 before the point.
void CmdStr(Machine& m, const Text& arg) {
  Args a(m, arg);
  Text name = a.Raw();
  double n = LeadingNumber(a.TextArg());
  CheckName(name);
  Text digits = NumberText(std::fabs(n));
  if (digits.size() > 1 && digits[0] == u'0' && digits[1] == u'.') digits.erase(0, 1);
  m.StoreText(name, (n < 0 ? u"-" : u" ") + digits);
}

void CmdVal(Machine& m, const Text& arg) {
  Args a(m, arg);
  Text name = a.Raw();
  int32_t n = Round32(LeadingNumber(a.TextArg()));
  CheckName(name);
  m.StoreNumber(name, n);
}

// The CP932 code of the first character: double-byte codes come out negative.
void CmdAsc(Machine& m, const Text& arg) {
  Args a(m, arg);
  Text name = a.Raw();
  Text t = a.TextArg();
  if (t.empty()) RunTimeFailure(5);
  int code = t[0] <= 0xFF ? int(t[0]) : int(t[0]) - 65536;
  CheckName(name);
  m.StoreNumber(name, code);
}

// The character of a CP932 code: 0-255 single-byte, a two-byte code either as
// 256-65535 or in the negative form /asc gives. A two-byte code whose bytes
// cannot form one double-byte character is no character (failure 5).
void CmdChr(Machine& m, const Text& arg) {
  Args a(m, arg);
  Text name = a.Raw();
  int32_t code = a.Whole32();
  if (code < -32768 || code > 65535) RunTimeFailure(5);
  unsigned u = unsigned(code) & 0xFFFF;
  if (u > 0xFF) {
    unsigned lead = u >> 8, trail = u & 0xFF;
    if (!IsLeadByte(lead) || trail < 0x40 || trail == 0x7F) RunTimeFailure(5);
  }
  CheckName(name);
  m.StoreText(name, Text(1, Char(u)));
}

void CmdLcase(Machine& m, const Text& arg) { ChangeCase(m, arg, LowerCase); }

void CmdUcase(Machine& m, const Text& arg) { ChangeCase(m, arg, UpperCase); }

// Upper-case hexadecimal of the 32-bit two's complement; a width of 1 or more
// pads with zeros or keeps only the last `width` digits.
void CmdHex(Machine& m, const Text& arg) {
  Args a(m, arg);
  Text name = a.Raw();
  int32_t value = a.Number32();
  int32_t width = a.Number32();
  CheckName(name);
  static const char kDigits[] = "0123456789ABCDEF";
  Text digits;
  uint32_t u = uint32_t(value);
  do {
    digits.insert(digits.begin(), Char(kDigits[u & 15]));
    u >>= 4;
  } while (u);
  if (width >= 1) {
    // A text this long cannot be stored (expressions stop at 32766 characters).
    if (width > 65536) RunTimeFailure(6);
    if (size_t(width) > digits.size()) digits.insert(0, size_t(width) - digits.size(), u'0');
    else digits.erase(0, digits.size() - size_t(width));
  }
  m.StoreText(name, digits);
}

void CmdVer(Machine& m, const Text& arg) {
  Args a(m, arg);
  Text name = a.Raw();
  CheckName(name);
  m.StoreText(name, T("0.99-X"));
}

void CmdTime(Machine& m, const Text& arg) {
  Args a(m, arg);
  Text name = a.Raw();
  CheckName(name);
  std::tm tm = LocalNow();
  m.StoreText(name, TwoDigits(tm.tm_hour) + u":" + TwoDigits(tm.tm_min) + u":" + TwoDigits(tm.tm_sec));
}

// The year has two digits: yy/mm/dd.
void CmdDate(Machine& m, const Text& arg) {
  Args a(m, arg);
  Text name = a.Raw();
  CheckName(name);
  std::tm tm = LocalNow();
  m.StoreText(name, TwoDigits((tm.tm_year + 1900) % 100) + u"/" + TwoDigits(tm.tm_mon + 1) + u"/" +
                        TwoDigits(tm.tm_mday));
}

// The tick count as a signed 32-bit number: negative after 2^31 ms.
void CmdGetms(Machine& m, const Text& arg) {
  Args a(m, arg);
  Text name = a.Raw();
  CheckName(name);
  m.StoreNumber(name, int32_t(m.platform.TickCount()));
}

// A whole number between the two bounds, both included, in either order.
void CmdRnd(Machine& m, const Text& arg) {
  Args a(m, arg);
  Text name = a.Raw();
  int32_t lo = a.Number32();
  int32_t hi = a.Number32();
  CheckName(name);
  if (lo > hi) std::swap(lo, hi);
  int64_t span = int64_t(hi) - lo + 1;
  if (span > 2147483647) RunTimeFailure(6);
  // 24 random bits give r in [0, 1) at single precision, never 1.
  float r = float(m.rng() >> 8) * (1.0f / 16777216.0f);
  double result = std::floor(double(r) * double(span)) + lo;
  m.StoreNumber(name, Round32(result));
}

namespace {

// Exchanges two variables through "$@temp"; `quote` keeps the values texts.
void Trade(Machine& m, const Text& arg, bool quote) {
  Args a(m, arg);
  Text first = a.Raw();
  Text second = a.Raw();
  CheckName(second);
  CheckName(first);
  auto written = [quote](const Value& v) {
    Text t = TextForm(v);
    return quote ? u"\"" + t + u"\"" : t;
  };
  Interpreter& in = m.in;
  in.AssignVariable(u"$@temp=" + written(in.EvaluateExpression(first)), true);
  in.AssignVariable(first + u"=" + written(in.EvaluateExpression(second)), false);
  in.AssignVariable(second + u"=$@temp", true);
}

}  // namespace

void CmdNtrade(Machine& m, const Text& arg) { Trade(m, arg, false); }

void CmdStrade(Machine& m, const Text& arg) { Trade(m, arg, true); }

}  // namespace qlumen
