// Text commands: the font, the text position, /print onto any page and /msg
// onto the screen.
#include "commands/handlers.hpp"
#include "core/failure.hpp"
#include "graphics/font.hpp"

namespace qlumen {

namespace {

FontRenderer& Fonts(Machine& m) {
  if (!m.fonts) m.fonts = std::make_unique<FontRenderer>();
  return *m.fonts;
}

// Draws a value at the page's text position with the page's font and colour,
// then moves the position to the start of the next line. A number gets a blank
// after it, and one before it unless it is negative.
void PrintOnPage(Machine& m, int index, const Value& value) {
  Page& pg = m.pages[index];
  Text text;
  if (value.isText) {
    text = value.text;
  } else {
    if (!(value.number < 0)) text = T(" ");
    text += NumberText(value.number);
    text += T(" ");
  }
  FontRenderer& fonts = Fonts(m);
  fonts.Draw(pg.image, pg.textX, pg.textY, text, pg.font, pg.drawColour, &m.in.names);
  pg.textX = 0;
  pg.textY += fonts.LineHeight(pg.font);
}

}  // namespace

void CmdFont(Call& call) {
  Machine& m = call.machine;
  Text face = call.TextArg();
  int size = call.Number16(), style = call.Number16();
  if (size < 1) ScriptError("フォントサイズは1以上を指定して下さい。");
  if (style < 0 || style > 3) ScriptError("フォントの形式は0～3の範囲内で指定して下さい。");
  PageFont& font = m.pages[0].font;
  font.face = ToUtf8(face);
  font.size = size;
  font.bold = (style & 1) != 0;
  font.italic = (style & 2) != 0;
}

void CmdLocate(Call& call) {
  Machine& m = call.machine;
  int x = call.Number16(), y = call.Number16();
  m.pages[0].textX = x;
  m.pages[0].textY = y;
}

void CmdPrint(Call& call) {
  Machine& m = call.machine;
  int page = call.Number16(), x = call.Number16(), y = call.Number16();
  Value value = call.Next();
  Machine::CheckPage(page);
  Page& pg = m.pages[page];
  pg.font = m.pages[0].font;
  pg.drawColour = m.pages[0].drawColour;
  pg.textX = x;
  pg.textY = y;
  PrintOnPage(m, page, value);
}

void CmdMsg(Call& call) {
  Machine& m = call.machine;
  Value value = call.Next();
  PrintOnPage(m, 0, value);
  m.RefreshPage(0);
}

}  // namespace qlumen
