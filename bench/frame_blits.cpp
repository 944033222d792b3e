// The drawing of one frame of b9_frame.qsf without the interpreter: the same
// clear, 100 masked sprites, line of text and whole-page copy, called directly.
// Usage: bench_frame_blits FRAMES
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "core/text.hpp"
#include "core/value.hpp"
#include "graphics/blit.hpp"
#include "graphics/draw.hpp"
#include "graphics/font.hpp"
#include "platform/fontconfig_fonts.hpp"

using namespace qlumen;

int main(int argc, char** argv) {
  int frames = argc > 1 ? std::atoi(argv[1]) : 10000;
  Image screen(400, 300, kBlack), back(400, 300, kWindowBackground);
  Image picture(32, 32, kWhite), mask(32, 32, kBlack);
  FillBox(picture, 8, 8, 23, 23, Rgb(255, 0, 0));
  FillBox(mask, 8, 8, 23, 23, kWhite);
  RegisterFontLookup(FontconfigFontFile);
  FontRenderer fonts;
  const PageFont font{"ＭＳ Ｐゴシック", 12, false, false};
  // /cls fills with the page's background colour, a value known only at run time.
  volatile uint32_t backColour = kBlack;
  for (int f = 1; f <= frames; ++f) {
    std::fill(screen.pixels.begin(), screen.pixels.end(), uint32_t(backColour));
    for (int j = 1; j <= 100; ++j)
      MaskedCopyArea(picture, mask, 0, 0, 32, 32, back, (j * 3 + f) % 368, (j * 2 + f) % 268);
    Text text = T("frame ") + NumberText(f);
    fonts.Draw(back, 8, 8, text, font, kWhite);
    CopyArea(back, 0, 0, 400, 300, screen, 0, 0);
  }
  std::printf("c1=%u\n", unsigned(screen.Row(150)[200]));
  return 0;
}
