// The running system: start-up, script selection, the failure boxes, the
// shared helpers of the commands and the events the platform reports.
#include "commands/machine.hpp"

#include <atomic>
#include <cmath>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "commands/handlers.hpp"
#include "core/expression.hpp"
#include "core/failure.hpp"
#include "core/paths.hpp"
#include "graphics/font.hpp"

namespace qlumen {

Machine::Machine(Platform& p, RunOptions o) : platform(p), options(std::move(o)) {
  const std::string face = "ＭＳ Ｐゴシック";
  for (int i = 0; i < 8; ++i) {
    Page& pg = pages[i];
    if (i == 0) {
      pg.image = Image(400, 300, kBlack);
      pg.backColour = kBlack;
      pg.drawColour = kWhite;
      pg.font = PageFont{face, 12, false, false};
    } else {
      pg.image = Image(1, 1, kWindowBackground);
      pg.backColour = kWindowBackground;
      pg.drawColour = kWindowText;
      pg.font = PageFont{face, 9, false, false};
    }
  }
  picture1 = Image(1, 1, kWindowBackground);
  in.memory.SetLimit(options.memoryLimit);
  int64_t pixels = int64_t(picture1.width) * picture1.height;
  for (const Page& pg : pages) pixels += int64_t(pg.image.width) * pg.image.height;
  in.memory.Take(PixelBytes(pixels));
  fonts = std::make_unique<FontRenderer>();
  uint32_t seed = options.seedGiven
                      ? options.seed
                      : uint32_t(std::chrono::system_clock::now().time_since_epoch().count());
  rng.seed(seed);
  platform.SetEventSink(this);
}

Machine::~Machine() { dataFile.CloseAtEnd(); }

void Machine::RefreshPage(int index) {
  if (index != 0) return;
  const Image& img = pages[0].image;
  platform.Present(img.pixels.data(), img.width, img.height);
}

void Machine::Yield() {
  RefreshPage(0);
  platform.ProcessEvents();
  if (in.watch) in.watch->OnWait();
}

void Machine::NoSuchPage() { ScriptError("ページ番号が0～7の範囲外です。"); }

OpenedFile Machine::OpenGameFile(const Text& path) {
  OpenedFile f = in.files.OpenRead(path);
  if (f.result == DoorResult::Outside || f.result == DoorResult::NotRegular) RefusePath(path, f.result, &in.names);
  return f;
}

PendingFile Machine::CreateGameFile(const Text& path) {
  PendingFile f = in.files.OpenWrite(path);
  if (f.result == DoorResult::Outside || f.result == DoorResult::NotRegular) RefusePath(path, f.result, &in.names);
  return f;
}

namespace {

// A number written so that the assignment reads it back as the same number:
// the exponent form (1E+20, 1E-05) would be split at its sign by the
// expression rules, so it is written out in plain decimal digits.
Text StorableNumber(double value) {
  std::string s = NumberAscii(value);
  size_t e = s.find('E');
  if (e == std::string::npos) return Text(s.begin(), s.end());
  bool negative = s[0] == '-';
  std::string mantissa = s.substr(negative ? 1 : 0, e - (negative ? 1 : 0));
  long exponent = std::strtol(s.c_str() + e + 1, nullptr, 10);
  size_t point = mantissa.find('.');
  if (point == std::string::npos) point = mantissa.size();
  else mantissa.erase(point, 1);
  long shifted = long(point) + exponent;  // digits before the point afterwards
  std::string out = negative ? "-" : "";
  if (shifted <= 0) {
    out += "0." + std::string(size_t(-shifted), '0') + mantissa;
  } else if (size_t(shifted) >= mantissa.size()) {
    out += mantissa + std::string(size_t(shifted) - mantissa.size(), '0');
  } else {
    out += mantissa.substr(0, size_t(shifted)) + "." + mantissa.substr(size_t(shifted));
  }
  return Text(out.begin(), out.end());
}

// The target of the last result a statement stored and its name, so that
// storing under the same name again needs no search. A compiled target
// depends on nothing but its name (its entry is checked against the store).
struct KeptResult final : KeptData {
  Text name;
  std::shared_ptr<const CompiledAssign> target;
};

// A text that reads back as itself between double quotes: no double quote
// or "}" inside, and short enough to be scanned.
bool StandsQuoted(TextView text) {
  if (text.size() + 2 >= kScanLimit) return false;
  for (Char ch : text) {
    if (ch == u'"' || ch == u'}') return false;
  }
  return true;
}

}  // namespace

const CompiledAssign* Call::ResultTarget(const Text& name) {
  KeptResult& kept = Keep<KeptResult>();
  if (kept.target && kept.name == name) return kept.target.get();
  std::shared_ptr<const CompiledAssign> target = in.TargetOf(name);
  if (!target) return nullptr;
  kept.name = name;
  kept.target = std::move(target);
  return kept.target.get();
}

void Call::StoreNumber(const Text& name, double value, bool allowReserved) {
  // The usual case, with no text built: a whole number below 10^15, whose
  // digits read back as the same number (a negative zero is written "0").
  if (std::fabs(value) < 1e15 && value == std::trunc(value)) {
    if (const CompiledAssign* a = ResultTarget(name)) {
      const double number = value + 0.0;
      if (!in.StoreKept(*a, number, allowReserved)) in.Store(*a, Value::Num(number), allowReserved);
      return;
    }
  }
  in.AssignVariable(name + u"=" + StorableNumber(value), allowReserved);
}

void Call::StoreText(const Text& name, TextView value, bool allowReserved) {
  // The usual case, with no text built: a text that can stand between double
  // quotes as it is.
  if (StandsQuoted(value)) {
    if (const CompiledAssign* a = ResultTarget(name)) {
      if (!in.StoreKept(*a, value, allowReserved)) in.Store(*a, Value::Str(Text(value)), allowReserved);
      return;
    }
  }
  in.AssignVariable(name + u"=\"" + Text(value) + u"\"", allowReserved);
}

void Machine::OnMouseMove(double x, double y) {
  // Positions are whole pixels of page 0, rounded half to even.
  double rx = std::nearbyint(x), ry = std::nearbyint(y);
  if (rx >= -32768 && rx <= 32767) mouseX = int(rx);
  if (ry >= -32768 && ry <= 32767) mouseY = int(ry);
}

void Machine::OnClock(uint32_t now) { music.OnClock(now, platform); }

std::optional<uint32_t> Machine::MsUntilTimer(uint32_t now) const { return music.Timer().MsUntilTick(now); }

// The window was closed: the music stops, then the program ends (the timer
// is left as it is; the end of the program ends it).
void Machine::OnClose() {
  PlayMidi(Text());
  throw ProgramEnd{};
}

// A box open or the script over: --timeout and a stop signal still end the run.
void Machine::OnWaiting() {
  if (in.watch) in.watch->OnWait();
}

// ------------------------------------------------------------ arguments

const CompiledExpr& Call::FirstExpr() {
  if (!statement.argumentExpr) statement.argumentExpr = CompileExpression(statement.argument);
  return *statement.argumentExpr;
}

Value Call::Next() {
  if (!usedFirst_) {
    usedFirst_ = true;
    return Evaluate(in, FirstExpr());
  }
  return in.EvaluateStatement(in.FetchStatement());
}

double Call::FirstNumber() {
  usedFirst_ = true;
  return in.ExpressionNumber(FirstExpr());
}

TextView Call::TextArgView(Text& room) {
  const CompiledExpr* e;
  if (!usedFirst_) {
    usedFirst_ = true;
    e = &FirstExpr();
  } else {
    e = &in.StatementExpr(in.FetchStatement());
  }
  // One operand is its own value.
  if (e->operators.empty() && !e->tooLong) {
    const Value& v = OperandRef(in, e->operands[0]);
    if (v.isText) return v.text;
    return room = NumberText(v.number);
  }
  return room = TextForm(Evaluate(in, *e));
}

Text Call::Raw() {
  if (!usedFirst_) {
    usedFirst_ = true;
    return statement.argument;
  }
  return in.FetchStatement().text;
}

Value Call::FirstAgain() { return Evaluate(in, FirstExpr()); }

std::string VariableDump(const Machine& m) {
  auto valueText = [&m](const Value& v) {
    return v.isText ? "\"" + Printable(ToUtf8(v.text, &m.in.names)) + "\"" : NumberAscii(v.number);
  };
  std::string out;
  const VariableStore& vars = m.in.vars;
  for (const NameEntry& e : vars.Names()) {
    if (e.name.find(u'[') == Text::npos) {
      out += Printable(ToUtf8(e.name)) + "=" + valueText(vars.Slot(e.slot)) + "\n";
      continue;
    }
    size_t dollar = e.name.find(u'$');
    std::string name = Printable(ToUtf8(e.name.substr(dollar, e.name.size() - dollar - 1)));
    for (int32_t i = 0; i < e.count && e.slot + i <= vars.SlotCount(); ++i)
      out += name + "[" + std::to_string(i) + "]=" + valueText(vars.Slot(e.slot + i)) + "\n";
  }
  return out;
}

void CheckName(const Text& name) {
  if (name.empty() || name[0] != u'$') ScriptError("変数を指定して下さい。");
}

}  // namespace qlumen
