// Pixel tests of the rectangle transfers. Images are written as rows of
// letters; each letter is a distinct colour ('.' black, 'W' white).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "graphics/blit.hpp"

namespace qlumen {
namespace {

uint32_t ColourOf(char c) {
  if (c == '.') return kBlack;
  if (c == 'W') return kWhite;
  return 0x010101u * uint32_t(c);  // a grey per letter, distinct and reversible
}

char LetterOf(uint32_t p) {
  if (p == kBlack) return '.';
  if (p == kWhite) return 'W';
  return char(p & 0xFF);
}

Image Make(const std::vector<std::string>& rows) {
  Image image(int(rows[0].size()), int(rows.size()), kBlack);
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) image.Row(y)[x] = ColourOf(rows[y][x]);
  return image;
}

std::vector<std::string> Rows(const Image& image) {
  std::vector<std::string> rows;
  for (int y = 0; y < image.height; ++y) {
    std::string row;
    for (int x = 0; x < image.width; ++x) row += LetterOf(image.Row(y)[x]);
    rows.push_back(row);
  }
  return rows;
}

using Picture = std::vector<std::string>;

TEST(Blit, CopyAreaClipsOnBothImages) {
  const Image src = Make({"abc", "def"});
  struct Case {
    int sx, sy, w, h, dx, dy;
    Picture expected;
  } cases[] = {
      {0, 0, 3, 2, 1, 1, {"....", ".abc", ".def"}},
      {1, 0, 5, 5, 0, 0, {"bc..", "ef..", "...."}},       // beyond the source: unchanged
      {0, 0, 3, 2, -2, 2, {"....", "....", "c..."}},      // beyond the destination
      {-1, -1, 3, 3, 0, 0, {"....", ".ab.", ".de."}},     // source starts outside
      {3, 0, -2, 2, 3, 0, {".bc.", ".ef.", "...."}},      // negative extents: no mirror
      {0, 0, 0, 2, 0, 0, {"....", "....", "...."}},
  };
  for (const Case& c : cases) {
    Image dst(4, 3, kBlack);
    CopyArea(src, c.sx, c.sy, c.w, c.h, dst, c.dx, c.dy);
    EXPECT_EQ(Rows(dst), c.expected) << c.sx << "," << c.sy << " " << c.w << "x" << c.h;
  }
}

TEST(Blit, CopyWithinOneImageReadsTheSourceFirst) {
  const Picture start = {"abcd.", "efgh.", "ijkl.", "mnop.", "....."};
  struct Case {
    int sx, sy, w, h, dx, dy;
    Picture expected;
  } cases[] = {
      {0, 0, 4, 4, 1, 1, {"abcd.", "eabcd", "iefgh", "mijkl", ".mnop"}},  // down and right
      {1, 1, 4, 4, 0, 0, {"fgh..", "jkl..", "nop..", ".....", "....."}},  // up and left
      {0, 0, 3, 3, 0, 1, {"abcd.", "abch.", "efgl.", "ijkp.", "....."}},  // straight down
      {1, 0, 3, 4, 0, 0, {"bcdd.", "fghh.", "jkll.", "nopp.", "....."}},  // left in each row
  };
  for (const Case& c : cases) {
    Image image = Make(start);
    CopyArea(image, c.sx, c.sy, c.w, c.h, image, c.dx, c.dy);
    EXPECT_EQ(Rows(image), c.expected) << c.sx << "," << c.sy << " -> " << c.dx << "," << c.dy;
  }
}

TEST(Blit, MaskedCopyCombinesOldOrMaskAndPicture) {
  // Black mask + white picture: transparent; white mask: the picture; else bitwise.
  const Image picture = Make({"WaW"});
  const Image mask = Make({".WW"});
  Image dst = Make({"xyz"});
  MaskedCopyArea(picture, mask, 0, 0, 3, 1, dst, 0, 0);
  EXPECT_EQ(Rows(dst), (Picture{"xaW"}));

  // Bitwise case: (0x0F00F0 | 0x00000F) & 0x00FFFF.
  Image a(1, 1, 0x00FFFF), m(1, 1, 0x00000F), d(1, 1, 0x0F00F0);
  MaskedCopyArea(a, m, 0, 0, 1, 1, d, 0, 0);
  EXPECT_EQ(d.pixels[0], 0x0000FFu);
}

TEST(Blit, MaskedCopyWithWhiteMaskEqualsCopyAndBlackMaskOnWhiteKeeps) {
  const Image picture = Make({"abc", "def"});
  Image viaMask = Make({"....", "xyzx", "...."});
  Image viaCopy = viaMask;
  MaskedCopyArea(picture, Image(3, 2, kWhite), 0, 0, 3, 2, viaMask, 1, 1);
  CopyArea(picture, 0, 0, 3, 2, viaCopy, 1, 1);
  EXPECT_EQ(Rows(viaMask), Rows(viaCopy));

  Image unchanged = Make({"xyz", "abc"});
  MaskedCopyArea(Image(3, 2, kWhite), Image(3, 2, kBlack), 0, 0, 3, 2, unchanged, 0, 0);
  EXPECT_EQ(Rows(unchanged), (Picture{"xyz", "abc"}));
}

TEST(Blit, MaskedCopyClipsPictureAndMaskSeparately) {
  // The mask is smaller than the picture: beyond it only the AND pass applies.
  const Image picture = Make({"WWW"});
  const Image mask = Make({"W"});
  Image dst = Make({"abc"});
  MaskedCopyArea(picture, mask, 0, 0, 3, 1, dst, 0, 0);
  EXPECT_EQ(Rows(dst), (Picture{"Wbc"}));
}

// The masked copy's rows of eight pixels at a time against the rule pixel by
// pixel: every destination pixel on its image takes the mask's OR where the
// mask covers its source and then the picture's AND where the picture does.
// Random rectangles: wide and narrow, clipped on every side, negative extents.
TEST(Blit, MaskedCopyMatchesThePixelRule) {
  uint32_t seed = 2024;
  auto next = [&](uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return int((seed >> 8) % n);
  };
  auto random = [&](int w, int h) {
    Image image(w, h, kBlack);
    for (uint32_t& p : image.pixels) p = uint32_t(next(1 << 24));
    return image;
  };
  for (int round = 0; round < 300; ++round) {
    const Image picture = random(1 + next(70), 1 + next(40));
    // The mask as large as the picture most of the time, as sprites are.
    const Image mask = next(3) ? random(picture.width, picture.height) : random(1 + next(70), 1 + next(40));
    Image dest = random(1 + next(90), 1 + next(60));
    const int sx = next(picture.width + 10) - 5, sy = next(picture.height + 10) - 5;
    int w = next(picture.width + 20), h = next(picture.height + 10);
    if (next(5) == 0) w = -w;
    if (next(5) == 0) h = -h;
    const int dx = next(dest.width + 20) - 10, dy = next(dest.height + 20) - 10;
    Image want = dest;
    // A negative extent covers the pixels before the corner, read in the same order.
    const int x0 = w < 0 ? w : 0, y0 = h < 0 ? h : 0;
    for (int j = y0; j < y0 + std::abs(h); ++j) {
      for (int i = x0; i < x0 + std::abs(w); ++i) {
        if (!want.Contains(dx + i, dy + j)) continue;
        uint32_t& d = want.Row(dy + j)[dx + i];
        if (mask.Contains(sx + i, sy + j)) d |= mask.Row(sy + j)[sx + i];
        if (picture.Contains(sx + i, sy + j)) d &= picture.Row(sy + j)[sx + i];
      }
    }
    MaskedCopyArea(picture, mask, sx, sy, w, h, dest, dx, dy);
    ASSERT_TRUE(dest.pixels == want.pixels) << "round " << round << ": " << w << "x" << h << " from " << sx << ","
                                            << sy << " to " << dx << "," << dy;
  }
}

TEST(Blit, StretchTable) {
  const Image src = Make({"ab", "cd"});
  struct Case {
    const char* name;
    int sx, sy, sw, sh, dx, dy, dw, dh;
    Picture expected;
  } cases[] = {
      {"same size", 0, 0, 2, 2, 0, 0, 2, 2, {"ab..", "cd..", "....", "...."}},
      {"double", 0, 0, 2, 2, 0, 0, 4, 4, {"aabb", "aabb", "ccdd", "ccdd"}},
      {"x only", 0, 0, 2, 2, 0, 0, 4, 2, {"aabb", "ccdd", "....", "...."}},
      {"mirror x", 0, 0, 2, 2, 4, 0, -4, 2, {"bbaa", "ddcc", "....", "...."}},
      {"mirror y by source", 0, 2, 2, -2, 0, 0, 2, 2, {"cd..", "ab..", "....", "...."}},
      {"both negative: no mirror", 2, 2, -2, -2, 2, 2, -2, -2, {"ab..", "cd..", "....", "...."}},
      {"clipped destination", 0, 0, 2, 2, 2, 3, 4, 4, {"....", "....", "....", "..aa"}},
      {"source beyond its image", 1, 0, 2, 1, 0, 0, 4, 1, {"bb..", "....", "....", "...."}},
      {"zero size", 0, 0, 0, 2, 0, 0, 4, 4, {"....", "....", "....", "...."}},
  };
  for (const Case& c : cases) {
    Image dst(4, 4, kBlack);
    StretchArea(src, c.sx, c.sy, c.sw, c.sh, dst, c.dx, c.dy, c.dw, c.dh);
    EXPECT_EQ(Rows(dst), c.expected) << c.name;
  }
}

TEST(Blit, ShrinkingAndsTheDroppedPixels) {
  // Black lines one pixel wide survive halving on white.
  Image src(4, 4, kWhite);
  for (int y = 0; y < 4; ++y) src.Row(y)[1] = kBlack;
  Image dst(2, 2, 0x777777);
  StretchArea(src, 0, 0, 4, 4, dst, 0, 0, 2, 2);
  EXPECT_EQ(Rows(dst), (Picture{".W", ".W"}));

  Image bits(3, 1, 0);
  bits.pixels = {0xF0F0F0, 0x3C3C3C, 0xFFFFFF};
  Image one(1, 1, 0);
  StretchArea(bits, 0, 0, 3, 1, one, 0, 0, 1, 1);
  EXPECT_EQ(one.pixels[0], 0x303030u);
}

TEST(Blit, StretchWithinOneImageReadsTheSourceFirst) {
  Image image = Make({"ab..", "cd..", "....", "...."});
  StretchArea(image, 0, 0, 2, 2, image, 0, 0, 4, 4);
  EXPECT_EQ(Rows(image), (Picture{"aabb", "aabb", "ccdd", "ccdd"}));
}

TEST(Blit, MaskedStretchUsesTheSameScaling) {
  const Image picture = Make({"Wa"});
  const Image mask = Make({".W"});
  Image dst = Make({"xyzx"});
  MaskedStretchArea(picture, mask, 0, 0, 2, 1, dst, 0, 0, 4, 1);
  EXPECT_EQ(Rows(dst), (Picture{"xyaa"}));
}

}  // namespace
}  // namespace qlumen
