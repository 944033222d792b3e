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
  if (n > 32767) RunTimeFailure(Failure::Overflow);
  return double(n);
}

// Two decimal digits with a leading zero.
Text TwoDigits(int n) {
  Text t;
  t.push_back(Char(u'0' + (n / 10) % 10));
  t.push_back(Char(u'0' + n % 10));
  return t;
}

std::tm LocalNow(Platform& platform) {
  std::time_t now = std::time_t(platform.WallClock());
  std::tm tm{};
  localtime_r(&now, &tm);
  return tm;
}

// /lcase and /ucase: name, text; the text changed by `change`.
void ChangeCase(Call& call, Text (*change)(TextView)) {
  Text name = call.Raw();
  Text room;
  TextView t = call.TextArgView(room);
  CheckName(name);
  call.StoreText(name, change(t));
}

}  // namespace

void CmdLen(Call& call) {
  Text name = call.Raw();
  Text room;
  TextView t = call.TextArgView(room);
  CheckName(name);
  call.StoreNumber(name, Narrow16(t.size()));
}

void CmdMid(Call& call) {
  Text name = call.Raw();
  Text room;
  TextView t = call.TextArgView(room);
  int32_t start = call.Number16();
  int32_t count = call.Number16();
  CheckName(name);
  if (start < 1) ScriptError("/mid関数の開始位置は1以上を指定して下さい。");
  if (count < 0) ScriptError("/mid関数の指定文字数は0以上を指定して下さい。");
  Text part;
  if (size_t(start) <= t.size()) {
    // A count of 0 means everything from the start on.
    part = Text(count == 0 ? t.substr(start - 1) : t.substr(start - 1, size_t(count)));
  }
  call.StoreText(name, part);
}

void CmdInstr(Call& call) {
  Text name = call.Raw();
  Text room, searchRoom;
  TextView t = call.TextArgView(room);
  TextView search = call.TextArgView(searchRoom);
  CheckName(name);
  size_t pos = t.empty() ? TextView::npos : t.find(search);
  call.StoreNumber(name, pos == TextView::npos ? 0 : Narrow16(pos + 1));
}

// Signed-column form: a blank or "-", then the digits without a 0 before the point.
void CmdStr(Call& call) {
  Text name = call.Raw();
  double n = LeadingNumber(call.TextArg());
  CheckName(name);
  Text digits = NumberText(std::fabs(n));
  if (digits.size() > 1 && digits[0] == u'0' && digits[1] == u'.') digits.erase(0, 1);
  call.StoreText(name, (n < 0 ? u"-" : u" ") + digits);
}

void CmdVal(Call& call) {
  Text name = call.Raw();
  int32_t n = Round32(LeadingNumber(call.TextArg()));
  CheckName(name);
  call.StoreNumber(name, n);
}

// The CP932 code of the first character: double-byte codes come out negative.
void CmdAsc(Call& call) {
  Text name = call.Raw();
  Text t = call.TextArg();
  if (t.empty()) RunTimeFailure(Failure::BadCall);
  int code = t[0] <= 0xFF ? int(t[0]) : int(t[0]) - 65536;
  CheckName(name);
  call.StoreNumber(name, code);
}

// The character of a CP932 code: 0-255 single-byte, a two-byte code either as
// 256-65535 or in the negative form /asc gives. A two-byte code whose bytes
// cannot form one double-byte character is no character (failure BadCall).
void CmdChr(Call& call) {
  Text name = call.Raw();
  int32_t code = call.Whole32();
  if (code < -32768 || code > 65535) RunTimeFailure(Failure::BadCall);
  unsigned u = unsigned(code) & 0xFFFF;
  if (u > 0xFF) {
    unsigned lead = u >> 8, trail = u & 0xFF;
    if (!IsLeadByte(lead) || trail < 0x40 || trail == 0x7F) RunTimeFailure(Failure::BadCall);
  }
  CheckName(name);
  call.StoreText(name, Text(1, Char(u)));
}

void CmdLcase(Call& call) { ChangeCase(call, LowerCase); }

void CmdUcase(Call& call) { ChangeCase(call, UpperCase); }

// Upper-case hexadecimal of the 32-bit two's complement; a width of 1 or more
// pads with zeros or keeps only the last `width` digits.
void CmdHex(Call& call) {
  Text name = call.Raw();
  int32_t value = call.Number32();
  int32_t width = call.Number32();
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
    if (width > 65536) RunTimeFailure(Failure::Overflow);
    if (size_t(width) > digits.size()) digits.insert(0, size_t(width) - digits.size(), u'0');
    else digits.erase(0, digits.size() - size_t(width));
  }
  call.StoreText(name, digits);
}

void CmdVer(Call& call) {
  Text name = call.Raw();
  CheckName(name);
  call.StoreText(name, T("0.99-X"));
}

void CmdTime(Call& call) {
  Text name = call.Raw();
  CheckName(name);
  std::tm tm = LocalNow(call.machine.platform);
  call.StoreText(name, TwoDigits(tm.tm_hour) + u":" + TwoDigits(tm.tm_min) + u":" + TwoDigits(tm.tm_sec));
}

// The year has two digits: yy/mm/dd.
void CmdDate(Call& call) {
  Text name = call.Raw();
  CheckName(name);
  std::tm tm = LocalNow(call.machine.platform);
  call.StoreText(name, TwoDigits((tm.tm_year + 1900) % 100) + u"/" + TwoDigits(tm.tm_mon + 1) + u"/" +
                        TwoDigits(tm.tm_mday));
}

// The tick count as a signed 32-bit number: negative after 2^31 ms.
void CmdGetms(Call& call) {
  Machine& m = call.machine;
  Text name = call.Raw();
  CheckName(name);
  call.StoreNumber(name, int32_t(m.platform.TickCount()));
}

// A whole number between the two bounds, both included, in either order.
void CmdRnd(Call& call) {
  Machine& m = call.machine;
  Text name = call.Raw();
  int32_t lo = call.Number32();
  int32_t hi = call.Number32();
  CheckName(name);
  if (lo > hi) std::swap(lo, hi);
  int64_t span = int64_t(hi) - lo + 1;
  if (span > 2147483647) RunTimeFailure(Failure::Overflow);
  // 24 random bits give r in [0, 1) at single precision, never 1.
  float r = float(m.rng() >> 8) * (1.0f / 16777216.0f);
  double result = std::floor(double(r) * double(span)) + lo;
  call.StoreNumber(name, Round32(result));
}

namespace {

// Exchanges two variables through "$@temp"; `quote` keeps the values texts.
void Trade(Call& call, bool quote) {
  Text first = call.Raw();
  Text second = call.Raw();
  CheckName(second);
  CheckName(first);
  auto written = [quote](const Value& v) {
    Text t = TextForm(v);
    return quote ? u"\"" + t + u"\"" : t;
  };
  Interpreter& in = call.in;
  in.AssignVariable(u"$@temp=" + written(in.EvaluateExpression(first)), true);
  in.AssignVariable(first + u"=" + written(in.EvaluateExpression(second)), false);
  in.AssignVariable(second + u"=$@temp", true);
}

}  // namespace

void CmdNtrade(Call& call) { Trade(call, false); }

void CmdStrade(Call& call) { Trade(call, true); }

}  // namespace qlumen
