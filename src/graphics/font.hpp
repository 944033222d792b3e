// Text on images: fontconfig chooses the face for a page font, FreeType draws
// the glyphs in one colour without antialiasing.
#pragma once
#include <memory>

#include "core/text.hpp"
#include "graphics/page.hpp"

namespace qlumen {

class FontRenderer {
 public:
  // Cheap: fontconfig and FreeType start on the first text measured or drawn.
  FontRenderer();
  ~FontRenderer();
  FontRenderer(const FontRenderer&) = delete;
  FontRenderer& operator=(const FontRenderer&) = delete;

  // Draws the CP932 text with the top-left of its line box at (x, y); only the
  // glyphs' own pixels change. Draws nothing when no font can be found. The
  // codes `names` gave draw the characters they carry.
  void Draw(Image& image, int x, int y, const Text& text, const PageFont& font, uint32_t colour,
            const NameCodes* names = nullptr);
  // Height in pixels of one line of the font (12 points give 16 pixels).
  int LineHeight(const PageFont& font);

  // The pixel size of a font's em square at 96 dots per inch.
  static int PixelSize(int points);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace qlumen
