// Text on images: the backend's font lookup chooses the file for a page
// font, FreeType draws the glyphs in one colour without antialiasing.
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "core/text.hpp"
#include "graphics/page.hpp"

namespace qlumen {

// Where the glyphs of a face come from: a font file and the face's index in it.
struct FontFile {
  std::string path;  // "" none
  int index = 0;
};

// Finds the font file for a face name as the script wrote it (UTF-8). Each
// backend registers its own when it is made: the desktop and the headless
// player ask fontconfig, the browser picks one of the fonts its page ships.
// Without one no text is drawn.
using FontLookup = std::function<FontFile(const std::string& face)>;
void RegisterFontLookup(FontLookup lookup);

class FontRenderer {
 public:
  // Cheap: FreeType starts on the first text measured or drawn; the lookup
  // is asked once for each face name.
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
