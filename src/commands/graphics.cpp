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
uint32_t ColourArgs(Call& call) {
  // All three components are fetched before any is checked, and the checks run red, green, blue,
  // so with several out of range the error names the first of them.
  int r = call.Number16(), g = call.Number16(), b = call.Number16();
  if (r < 0 || r > 255) ScriptError("赤成分が0～255の範囲外です。");
  if (g < 0 || g > 255) ScriptError("緑成分が0～255の範囲外です。");
  if (b < 0 || b > 255) ScriptError("青成分が0～255の範囲外です。");
  return Rgb(r, g, b);
}

enum class Shape { Line, Box, FilledBox };

// Every argument is fetched before the page is checked. The colour is always page 0's draw colour,
// whichever page is drawn on.
void DrawShape(Call& call, Shape shape) {
  Machine& m = call.machine;
  int page = call.Number16(), x = call.Number16(), y = call.Number16();
  int width = call.Number16(), height = call.Number16();
  Machine::CheckPage(page);
  // The far corner comes from the origin and the extent through Corner16; for example x 10 with
  // width 5 gives the corner Corner16(10, 5) for both outlines and fills.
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

// The new size must fit the pixel budget together with the other seven pages at their present
// sizes. For example, page 1 at 640 by 480 counts 307200 pixels, plus the width times height of
// pages 0 and 2 to 7.
void CmdScreen(Call& call) {
  Machine& m = call.machine;
  int page = call.Number16(), width = call.Number16(), height = call.Number16();
  Machine::CheckPage(page);
  if (width < 1) ScriptError("スクリーンの幅は1以上を指定して下さい。");
  if (height < 1) ScriptError("スクリーンの高さは1以上を指定して下さい。");
  int64_t total = int64_t(width) * height;
  for (int i = 0; i < 8; ++i)
    if (i != page) total += int64_t(m.pages[i].image.width) * m.pages[i].image.height;
  if (total > kPagePixelBudget) RunTimeFailure(Failure::OutOfMemory);
  Page& pg = m.pages[page];
  // Only the change in this page's pixels is charged, so a smaller page gives memory back through
  // a negative change.
  m.in.memory.Change(PixelBytes(int64_t(width) * height - int64_t(pg.image.width) * pg.image.height));
  // Page 0 also resizes the screen the platform shows, even when its size is unchanged.
  if (page == 0) m.platform.SetScreenSize(width, height);
  // A new image is made only when the size differs, so a /screen at the same size keeps every
  // pixel.
  if (pg.image.width != width || pg.image.height != height) {
    // The overlap keeps its pixels; newly exposed area shows the background.
    Image resized(width, height, pg.backColour);
    CopyArea(pg.image, 0, 0, pg.image.width, pg.image.height, resized, 0, 0);
    pg.image = std::move(resized);
  }
  m.RefreshPage(page);
  m.Yield();
}

// Only page 0 is cleared, and the text position goes back to the top left corner.
void CmdCls(Call& call) {
  Machine& m = call.machine;
  Page& pg = m.pages[0];
  std::fill(pg.image.pixels.begin(), pg.image.pixels.end(), pg.backColour);
  pg.textX = 0;
  pg.textY = 0;
  m.Yield();
}

void CmdColor(Call& call) { call.machine.pages[0].drawColour = ColourArgs(call); }

void CmdBcolor(Call& call) {
  Machine& m = call.machine;
  Page& pg = m.pages[0];
  // The new background colour fills page 0 at once. Unlike /cls, the text position is kept and
  // nothing is shown until a later yield.
  pg.backColour = ColourArgs(call);
  std::fill(pg.image.pixels.begin(), pg.image.pixels.end(), pg.backColour);
}

void CmdLine(Call& call) { DrawShape(call, Shape::Line); }
void CmdBox(Call& call) { DrawShape(call, Shape::Box); }
void CmdBoxf(Call& call) { DrawShape(call, Shape::FilledBox); }

void CmdPset(Call& call) {
  Machine& m = call.machine;
  int page = call.Number16(), x = call.Number16(), y = call.Number16();
  Machine::CheckPage(page);
  SetPixel(m.pages[page].image, x, y, m.pages[0].drawColour);
}

void CmdCircle(Call& call) {
  Machine& m = call.machine;
  int page = call.Number16(), x = call.Number16(), y = call.Number16(), radius = call.Number16();
  // The colour is taken before the page test, and the radius is passed on without a check here.
  uint32_t colour = m.pages[0].drawColour;
  // No page check here: a page that does not exist fails as a bad subscript.
  if (page < 0 || page > 7) RunTimeFailure(Failure::BadSubscript);
  DrawCircle(m.pages[page].image, x, y, radius, colour);
}

void CmdPaint(Call& call) {
  Machine& m = call.machine;
  int page = call.Number16(), x = call.Number16(), y = call.Number16();
  Machine::CheckPage(page);
  FloodFillBorder(m.pages[page].image, x, y, m.pages[0].drawColour);
  m.RefreshPage(page);
}

// The page is a 16-bit number but x and y are 32-bit, so a far-off point reads as outside the page
// instead of failing to convert.
void CmdPoint(Call& call) {
  Machine& m = call.machine;
  int page = call.Number16();
  int x = call.Number32(), y = call.Number32();
  Machine::CheckPage(page);
  const Image& image = m.pages[page].image;
  // A point outside the page reads as white (all bits set).
  uint32_t c = image.Contains(x, y) ? image.Row(y)[x] : kWhite;
  // Each component of the colour read goes to its own variable, so all three are set on every
  // call, white included.
  call.StoreNumber(T("$@rval"), RedOf(c), true);
  call.StoreNumber(T("$@gval"), GreenOf(c), true);
  call.StoreNumber(T("$@bval"), BlueOf(c), true);
}

void CmdCopy(Call& call) {
  Machine& m = call.machine;
  int src = call.Number16(), sx = call.Number16(), sy = call.Number16();
  int width = call.Number16(), height = call.Number16();
  int dst = call.Number16(), dx = call.Number16(), dy = call.Number16();
  // Both pages are checked, source first, after all eight arguments have been fetched; only the
  // destination page is refreshed.
  Machine::CheckPage(src);
  Machine::CheckPage(dst);
  CopyArea(m.pages[src].image, sx, sy, width, height, m.pages[dst].image, dx, dy);
  m.RefreshPage(dst);
}

void CmdScopy(Call& call) {
  Machine& m = call.machine;
  int src = call.Number16(), sx = call.Number16(), sy = call.Number16();
  int sw = call.Number16(), sh = call.Number16();
  int dst = call.Number16(), dx = call.Number16(), dy = call.Number16();
  int dw = call.Number16(), dh = call.Number16();
  Machine::CheckPage(src);
  Machine::CheckPage(dst);
  // The source and destination rectangles are given separately, so StretchArea scales one onto the
  // other.
  StretchArea(m.pages[src].image, sx, sy, sw, sh, m.pages[dst].image, dx, dy, dw, dh);
  m.RefreshPage(dst);
}

void CmdMcopy(Call& call) {
  Machine& m = call.machine;
  int picture = call.Number16(), mask = call.Number16();
  int sx = call.Number16(), sy = call.Number16(), width = call.Number16(), height = call.Number16();
  int dst = call.Number16(), dx = call.Number16(), dy = call.Number16();
  // The picture and mask pages share the one source rectangle; the picture page is checked first,
  // then the mask, then the destination.
  Machine::CheckPage(picture);
  Machine::CheckPage(mask);
  Machine::CheckPage(dst);
  MaskedCopyArea(m.pages[picture].image, m.pages[mask].image, sx, sy, width, height,
                 m.pages[dst].image, dx, dy);
  m.RefreshPage(dst);
}

// The stretching form of /mcopy: the picture and mask share one source rectangle, scaled to the
// destination's width and height.
void CmdMscopy(Call& call) {
  Machine& m = call.machine;
  int picture = call.Number16(), mask = call.Number16();
  int sx = call.Number16(), sy = call.Number16(), sw = call.Number16(), sh = call.Number16();
  int dst = call.Number16(), dx = call.Number16(), dy = call.Number16();
  int dw = call.Number16(), dh = call.Number16();
  Machine::CheckPage(picture);
  Machine::CheckPage(mask);
  Machine::CheckPage(dst);
  MaskedStretchArea(m.pages[picture].image, m.pages[mask].image, sx, sy, sw, sh,
                    m.pages[dst].image, dx, dy, dw, dh);
  m.RefreshPage(dst);
}

}  // namespace qlumen
