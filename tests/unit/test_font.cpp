// Text rendering: Japanese glyphs come out as real glyphs, in one colour,
// at the requested place, without antialiasing.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "graphics/bundled_fonts.hpp"
#include "graphics/font.hpp"
#include "platform/fontconfig_fonts.hpp"

namespace qlumen {
namespace {

// The desktop's lookup, as the desktop and headless players register it.
[[maybe_unused]] const bool kRegistered = (RegisterFontLookup(FontconfigFontFile), true);

constexpr uint32_t kInk = 0x00FF80;
constexpr uint32_t kPaper = 0x000010;

PageFont Gothic(int size = 12, bool bold = false, bool italic = false) {
  return PageFont{"ＭＳ Ｐゴシック", size, bold, italic};
}

Image Render(FontRenderer& fonts, const Text& text, const PageFont& font, int x = 0, int y = 0) {
  Image image(64, 32, kPaper);
  fonts.Draw(image, x, y, text, font, kInk);
  return image;
}

int Count(const Image& image, uint32_t colour) {
  int n = 0;
  for (uint32_t p : image.pixels) n += p == colour;
  return n;
}

TEST(Font, SizesAtNinetySixDpi) {
  EXPECT_EQ(FontRenderer::PixelSize(12), 16);
  EXPECT_EQ(FontRenderer::PixelSize(9), 12);
  EXPECT_EQ(FontRenderer::PixelSize(1), 1);
  FontRenderer fonts;
  EXPECT_EQ(fonts.LineHeight(Gothic()), 16);
  EXPECT_GT(fonts.LineHeight(Gothic(24)), fonts.LineHeight(Gothic()));
}

TEST(Font, KanaIsAGlyphInTheDrawingColourOnly) {
  FontRenderer fonts;
  const Text a = FromUtf8("あ");
  Image image = Render(fonts, a, Gothic());
  // Monochrome: every pixel is either untouched or exactly the ink.
  int ink = Count(image, kInk);
  EXPECT_EQ(ink + Count(image, kPaper), int(image.pixels.size()));
  EXPECT_GT(ink, 20);
  // Inside its 16x16 box at the top-left.
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x)
      if (image.Row(y)[x] == kInk) {
        EXPECT_LT(x, 16);
        EXPECT_LT(y, 16);
      }
  // Not the same picture as a character the font lacks (the box of .notdef),
  // and different kana look different.
  Image missing = Render(fonts, Text(1, Char(0xF040)), Gothic());  // user-defined area
  Image other = Render(fonts, FromUtf8("ア"), Gothic());
  EXPECT_NE(image.pixels, missing.pixels);
  EXPECT_NE(image.pixels, other.pixels);
}

TEST(Font, PositionAndClipping) {
  FontRenderer fonts;
  const Text text = FromUtf8("漢A");
  Image at0 = Render(fonts, text, Gothic());
  Image moved = Render(fonts, text, Gothic(), 5, 3);
  for (int y = 0; y + 3 < 32; ++y)
    for (int x = 0; x + 5 < 64; ++x) ASSERT_EQ(at0.Row(y)[x], moved.Row(y + 3)[x + 5]);
  // Far outside, or partly outside: no crash, only what fits is drawn.
  Image outside = Render(fonts, text, Gothic(), -1000, -1000);
  EXPECT_EQ(Count(outside, kInk), 0);
  Image partly = Render(fonts, text, Gothic(), -8, -8);
  EXPECT_GT(Count(partly, kInk), 0);
  EXPECT_LT(Count(partly, kInk), Count(at0, kInk));
}

TEST(Font, StylesChangeTheGlyphs) {
  FontRenderer fonts;
  const Text text = FromUtf8("Il");
  Image plain = Render(fonts, text, Gothic());
  Image bold = Render(fonts, text, Gothic(12, true));
  Image italic = Render(fonts, text, Gothic(12, false, true));
  EXPECT_GT(Count(bold, kInk), Count(plain, kInk));
  EXPECT_NE(italic.pixels, plain.pixels);
  // Faces differ: mincho is not gothic.
  Image mincho = Render(fonts, FromUtf8("永"), PageFont{"ＭＳ 明朝", 12, false, false});
  Image gothic = Render(fonts, FromUtf8("永"), Gothic());
  EXPECT_NE(mincho.pixels, gothic.pixels);
}

TEST(Font, UnknownFaceStillDrawsJapanese) {
  FontRenderer fonts;
  Image image = Render(fonts, FromUtf8("かな"), PageFont{"NoSuchFace", 12, false, false});
  EXPECT_GT(Count(image, kInk), 20);
  Image huge(8, 8, kPaper);
  fonts.Draw(huge, 0, 0, FromUtf8("あ"), PageFont{"", 32767, false, false}, kInk);  // capped, no crash
}

TEST(Font, NoLookupDrawsNothing) {
  RegisterFontLookup(nullptr);
  FontRenderer fonts;
  EXPECT_EQ(Count(Render(fonts, FromUtf8("あ"), Gothic()), kInk), 0);
  EXPECT_EQ(fonts.LineHeight(Gothic()), 16);  // one em
  RegisterFontLookup(FontconfigFontFile);
}

// The browser's page ships the four IPA files; its lookup picks the file the
// desktop's fontconfig picks for the names of our fonts.conf, for an IPA
// family's own names, and for any other name.
TEST(Font, BundledFilesAsFontconfigChooses) {
  const std::string rules = std::string(QLUMEN_SOURCE_DIR) + "/data/fonts.conf";
  const FontLookup bundled = BundledFontLookup("/bundle/", rules);
  const char* names[] = {"ＭＳ Ｐゴシック", "MS PGothic", "ＭＳ ゴシック", "MS Gothic", "ＭＳ 明朝", "MS Mincho",
                         "ＭＳ Ｐ明朝", "MS PMincho", "IPAGothic", "IPAPMincho", "IPA明朝", "NoSuchFace", ""};
  for (const char* name : names) {
    const FontFile desktop = FontconfigFontFile(name);
    ASSERT_FALSE(desktop.path.empty()) << name;
    // The system may name a file through a link (fonts-japanese-gothic.ttf).
    const std::string file = std::filesystem::canonical(desktop.path).filename();
    EXPECT_EQ(bundled(name).path, "/bundle/" + file) << name;
  }
  // Without the rules only the IPA names are known; the rest is P Gothic.
  const FontLookup bare = BundledFontLookup("/b/", "/nonexistent/fonts.conf");
  EXPECT_EQ(bare("IPAMincho").path, "/b/ipam.ttf");
  EXPECT_EQ(bare("ＭＳ 明朝").path, "/b/ipagp.ttf");
}

}  // namespace
}  // namespace qlumen
