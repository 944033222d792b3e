// Graphics commands: screen size, colours, drawing primitives and page copies.
// Every handler fetches and converts all its arguments first, then checks them
// in argument order, then acts.
#include <algorithm>
#include <cstdlib>

#include "commands/handlers.hpp"
#include "core/failure.hpp"
#include "graphics/blit.hpp"
#include "graphics/draw.hpp"

namespace qlumen {

namespace {

// Red, green and blue, range-checked, as a page colour.
uint32_t ColourArgs(Machine& m, const Text& arg) {
  Args a(m, arg);
  int r = a.Number16(), g = a.Number16(), b = a.Number16();
  if (r < 0 || r > 255) ScriptError("赤成分が0～255の範囲外です。");
  if (g < 0 || g > 255) ScriptError("緑成分が0～255の範囲外です。");
  if (b < 0 || b > 255) ScriptError("青成分が0～255の範囲外です。");
  return Rgb(r, g, b);
}

// The far corner of a rectangle, computed as a 16-bit whole number.
int Corner16(int start, int extent) {
  int corner = start + extent - 1;
  if (corner < -32768 || corner > 32767) RunTimeFailure(6);
  return corner;
}

enum class Shape { Line, Box, FilledBox };

void DrawShape(Machine& m, const Text& arg, Shape shape) {
  Args a(m, arg);
  int page = a.Number16(), x = a.Number16(), y = a.Number16();
  int width = a.Number16(), height = a.Number16();
  Machine::CheckPage(page);
  int x2 = Corner16(x, width), y2 = Corner16(y, height);
  Image& image = m.pages[page].image;
  uint32_t colour = m.pages[0].drawColour;
  switch (shape) {
    case Shape::Line: DrawLine(image, x, y, x2, y2, colour); break;
    case Shape::Box: DrawBox(image, x, y, x2, y2, colour); break;
    case Shape::FilledBox: FillBox(image, x, y, x2, y2, colour); break;
  }
}

}  // namespace

void CmdScreen(Machine& m, const Text& arg) {
  Args a(m, arg);
  int page = a.Number16(), width = a.Number16(), height = a.Number16();
  Machine::CheckPage(page);
  if (width < 1) ScriptError("スクリーンの幅は1以上を指定して下さい。");
  if (height < 1) ScriptError("スクリーンの高さは1以上を指定して下さい。");
  int64_t total = int64_t(width) * height;
  for (int i = 0; i < 8; ++i)
    if (i != page) total += int64_t(m.pages[i].image.width) * m.pages[i].image.height;
  if (total > kPagePixelBudget) RunTimeFailure(7);
  if (page == 0) m.platform.SetScreenSize(width, height);
  Page& pg = m.pages[page];
  if (pg.image.width != width || pg.image.height != height) {
    // The overlap keeps its pixels; newly exposed area shows the background.
    Image resized(width, height, pg.backColour);
    CopyArea(pg.image, 0, 0, pg.image.width, pg.image.height, resized, 0, 0);
    pg.image = std::move(resized);
  }
  m.RefreshPage(page);
  m.Yield();
}

void CmdCls(Machine& m, const Text&) {
  Page& pg = m.pages[0];
  std::fill(pg.image.pixels.begin(), pg.image.pixels.end(), pg.backColour);
  pg.textX = 0;
  pg.textY = 0;
  m.Yield();
}

void CmdColor(Machine& m, const Text& arg) { m.pages[0].drawColour = ColourArgs(m, arg); }

void CmdBcolor(Machine& m, const Text& arg) {
  Page& pg = m.pages[0];
  pg.backColour = ColourArgs(m, arg);
  std::fill(pg.image.pixels.begin(), pg.image.pixels.end(), pg.backColour);
}

void CmdLine(Machine& m, const Text& arg) { DrawShape(m, arg, Shape::Line); }
void CmdBox(Machine& m, const Text& arg) { DrawShape(m, arg, Shape::Box); }
void CmdBoxf(Machine& m, const Text& arg) { DrawShape(m, arg, Shape::FilledBox); }

void CmdPset(Machine& m, const Text& arg) {
  Args a(m, arg);
  int page = a.Number16(), x = a.Number16(), y = a.Number16();
  Machine::CheckPage(page);
  SetPixel(m.pages[page].image, x, y, m.pages[0].drawColour);
}

void CmdCircle(Machine& m, const Text& arg) {
  Args a(m, arg);
  int page = a.Number16(), x = a.Number16(), y = a.Number16(), radius = a.Number16();
  uint32_t colour = m.pages[0].drawColour;
  // No page check here: a page that does not exist fails as a bad subscript.
  if (page < 0 || page > 7) RunTimeFailure(9);
  DrawCircle(m.pages[page].image, x, y, radius, colour);
}

void CmdPaint(Machine& m, const Text& arg) {
  Args a(m, arg);
  int page = a.Number16(), x = a.Number16(), y = a.Number16();
  Machine::CheckPage(page);
  FloodFillBorder(m.pages[page].image, x, y, m.pages[0].drawColour);
  m.RefreshPage(page);
}

void CmdPoint(Machine& m, const Text& arg) {
  Args a(m, arg);
  int page = a.Number16();
  int x = a.Number32(), y = a.Number32();
  Machine::CheckPage(page);
  const Image& image = m.pages[page].image;
  // A point outside the page reads as white (all bits set).
  uint32_t c = image.Contains(x, y) ? image.Row(y)[x] : kWhite;
  m.StoreNumber(T("$@rval"), RedOf(c), true);
  m.StoreNumber(T("$@gval"), GreenOf(c), true);
  m.StoreNumber(T("$@bval"), BlueOf(c), true);
}

void CmdCopy(Machine& m, const Text& arg) {
  Args a(m, arg);
  int src = a.Number16(), sx = a.Number16(), sy = a.Number16();
  int width = a.Number16(), height = a.Number16();
  int dst = a.Number16(), dx = a.Number16(), dy = a.Number16();
  Machine::CheckPage(src);
  Machine::CheckPage(dst);
  CopyArea(m.pages[src].image, sx, sy, width, height, m.pages[dst].image, dx, dy);
  m.RefreshPage(dst);
}

void CmdScopy(Machine& m, const Text& arg) {
  Args a(m, arg);
  int src = a.Number16(), sx = a.Number16(), sy = a.Number16();
  int sw = a.Number16(), sh = a.Number16();
  int dst = a.Number16(), dx = a.Number16(), dy = a.Number16();
  int dw = a.Number16(), dh = a.Number16();
  Machine::CheckPage(src);
  Machine::CheckPage(dst);
  StretchArea(m.pages[src].image, sx, sy, sw, sh, m.pages[dst].image, dx, dy, dw, dh);
  m.RefreshPage(dst);
}

void CmdMcopy(Machine& m, const Text& arg) {
  Args a(m, arg);
  int picture = a.Number16(), mask = a.Number16();
  int sx = a.Number16(), sy = a.Number16(), width = a.Number16(), height = a.Number16();
  int dst = a.Number16(), dx = a.Number16(), dy = a.Number16();
  Machine::CheckPage(picture);
  Machine::CheckPage(mask);
  Machine::CheckPage(dst);
  MaskedCopyArea(m.pages[picture].image, m.pages[mask].image, sx, sy, width, height,
                 m.pages[dst].image, dx, dy);
  m.RefreshPage(dst);
}

void CmdMscopy(Machine& m, const Text& arg) {
  Args a(m, arg);
  int picture = a.Number16(), mask = a.Number16();
  int sx = a.Number16(), sy = a.Number16(), sw = a.Number16(), sh = a.Number16();
  int dst = a.Number16(), dx = a.Number16(), dy = a.Number16();
  int dw = a.Number16(), dh = a.Number16();
  Machine::CheckPage(picture);
  Machine::CheckPage(mask);
  Machine::CheckPage(dst);
  MaskedStretchArea(m.pages[picture].image, m.pages[mask].image, sx, sy, sw, sh,
                    m.pages[dst].image, dx, dy, dw, dh);
  m.RefreshPage(dst);
}

}  // namespace qlumen
