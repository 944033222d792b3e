// Pixel tests of the drawing primitives, as small pictures ('#' drawn, '.' not).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "graphics/draw.hpp"

namespace qlumen {
namespace {

// Picture turns only this exact colour into '#', so pixels drawn in any other colour, such as the
// green outline below, show as '.'.
constexpr uint32_t kInk = 0x123456;

// Builds one string per image row, read left to right, so a failed comparison prints the image as
// a small picture.
std::vector<std::string> Picture(const Image& image) {
  std::vector<std::string> rows;
  for (int y = 0; y < image.height; ++y) {
    std::string row;
    for (int x = 0; x < image.width; ++x) row += image.Row(y)[x] == kInk ? '#' : '.';
    rows.push_back(row);
  }
  return rows;
}

// The name is printed when a case fails; draw receives a fresh 6x4 black image and expected holds
// its rows after drawing.
struct DrawCase {
  const char* name;
  std::function<void(Image&)> draw;
  std::vector<std::string> expected;
};

TEST(Draw, ShapesTable) {
  const std::vector<DrawCase> cases = {
      {"horizontal line leaves its end point unset",
       [](Image& im) { DrawLine(im, 1, 1, 5, 1, kInk); },
       {"......", ".####.", "......", "......"}},
      {"vertical line upwards", [](Image& im) { DrawLine(im, 2, 3, 2, 0, kInk); },
       {"......", "..#...", "..#...", "..#..."}},
      {"diagonal line", [](Image& im) { DrawLine(im, 0, 0, 4, 4, kInk); },
       {"#.....", ".#....", "..#...", "...#.."}},
      {"shallow line steps once", [](Image& im) { DrawLine(im, 0, 0, 6, 1, kInk); },
       {"####..", "....##", "......", "......"}},
      {"zero-length line draws nothing", [](Image& im) { DrawLine(im, 2, 2, 2, 2, kInk); },
       {"......", "......", "......", "......"}},
      {"line clipped at both sides", [](Image& im) { DrawLine(im, -3, 2, 20, 2, kInk); },
       {"......", "......", "######", "......"}},
      {"box covers both corners", [](Image& im) { DrawBox(im, 1, 0, 4, 3, kInk); },
       {".####.", ".#..#.", ".#..#.", ".####."}},
      {"box with corners swapped", [](Image& im) { DrawBox(im, 4, 3, 1, 0, kInk); },
       {".####.", ".#..#.", ".#..#.", ".####."}},
      {"box on the image edges", [](Image& im) { DrawBox(im, 0, 0, 5, 3, kInk); },
       {"######", "#....#", "#....#", "######"}},
      {"box larger than the image", [](Image& im) { DrawBox(im, -1, -1, 6, 4, kInk); },
       {"......", "......", "......", "......"}},
      {"filled box", [](Image& im) { FillBox(im, 3, 2, 1, 1, kInk); },
       {"......", ".###..", ".###..", "......"}},
      {"one-pixel box", [](Image& im) { DrawBox(im, 2, 2, 2, 2, kInk); },
       {"......", "......", "..#...", "......"}},
      {"filled box clipped", [](Image& im) { FillBox(im, 4, -5, 100, 1, kInk); },
       {"....##", "....##", "......", "......"}},
  };
  for (const DrawCase& c : cases) {
    // A new image for every case, so no case sees pixels left by an earlier one.
    Image image(6, 4, kBlack);
    c.draw(image);
    EXPECT_EQ(Picture(image), c.expected) << c.name;
  }
}

// Radius 3 around (5,5) keeps the outline within columns and rows 2 to 8; a negative radius must
// give the same pixels, and radius 0 a single dot.
TEST(Draw, CircleIsSymmetricOutlineInItsBoundingBox) {
  Image image(11, 11, kBlack);
  DrawCircle(image, 5, 5, 3, kInk);
  EXPECT_EQ(Picture(image), (std::vector<std::string>{
                                "...........", "...........", "....###....", "...#...#...",
                                "..#.....#..", "..#.....#..", "..#.....#..", "...#...#...",
                                "....###....", "...........", "..........."}));
  Image negative(11, 11, kBlack);
  DrawCircle(negative, 5, 5, -3, kInk);
  EXPECT_EQ(negative.pixels, image.pixels);

  Image dot(3, 3, kBlack);
  DrawCircle(dot, 1, 1, 0, kInk);
  EXPECT_EQ(Picture(dot), (std::vector<std::string>{"...", ".#.", "..."}));

  Image clipped(4, 4, kBlack);
  DrawCircle(clipped, 0, 0, 100, kInk);  // wholly outside: nothing, no crash
  EXPECT_EQ(Picture(clipped), (std::vector<std::string>{"....", "....", "....", "...."}));
}

// The ink box outlines (0,0) to (4,4) and fills its inside. The red pixel at (5,1) lies outside it
// and must stay red, which Picture shows as '.'.
TEST(Draw, FloodFillStopsAtBorderAndIsFourConnected) {
  Image image(7, 5, kBlack);
  DrawBox(image, 0, 0, 4, 4, kInk);
  SetPixel(image, 5, 1, 0xFF0000);
  FloodFillBorder(image, 2, 2, kInk);
  EXPECT_EQ(Picture(image), (std::vector<std::string>{"#####..", "#####..", "#####..",
                                                       "#####..", "#####.."}));
  // A diagonal gap does not let the fill through.
  Image diagonal(4, 4, kBlack);
  // The walls at (1,0) and (0,1) shut in (0,0), so the fill stops there even though (1,1) touches
  // it corner to corner.
  for (auto [x, y] : {std::pair{1, 0}, {0, 1}}) SetPixel(diagonal, x, y, kInk);
  FloodFillBorder(diagonal, 0, 0, kInk);
  EXPECT_EQ(Picture(diagonal), (std::vector<std::string>{"##..", "#...", "....", "...."}));
}

TEST(Draw, FloodFillSpreadsOverOtherColoursAndIgnoresBadStarts) {
  Image image(5, 3, kBlack);
  // Only the fill colour itself bounds the fill, so the green outline is painted over and all 15
  // pixels turn to ink.
  DrawBox(image, 0, 0, 2, 2, 0x00FF00);  // an outline of another colour does not bound
  FloodFillBorder(image, 1, 1, kInk);
  EXPECT_EQ(Picture(image), (std::vector<std::string>{"#####", "#####", "#####"}));

  Image untouched(3, 3, kBlack);
  SetPixel(untouched, 1, 1, kInk);
  // Starting on a pixel already in the border colour, or outside the image, must leave the image
  // unchanged.
  FloodFillBorder(untouched, 1, 1, kInk);  // starts on the border colour
  FloodFillBorder(untouched, -1, 0, kInk);
  FloodFillBorder(untouched, 3, 0, kInk);
  EXPECT_EQ(Picture(untouched), (std::vector<std::string>{"...", ".#.", "..."}));
}

TEST(Draw, FloodFillOfALargeSpiralNeedsNoRecursion) {
  Image image(1000, 1000, kBlack);
  // Comb-shaped walls make a long winding path.
  for (int x = 10; x < 990; x += 4) {
    // DrawLine leaves its end point unset. Walls where x % 8 == 2 cover rows 0 to 997 and leave
    // the bottom rows open; the others cover rows 1 to 999 and leave row 0 open. The single black
    // region therefore winds back and forth across the whole width.
    DrawLine(image, x, x % 8 == 2 ? 0 : 1, x, x % 8 == 2 ? 998 : 1000, kInk);
  }
  FloodFillBorder(image, 0, 0, kInk);
  // Walls are already ink, so after a full fill every pixel must be ink. ASSERT stops at the first
  // wrong pixel instead of reporting up to a million failures.
  for (uint32_t p : image.pixels) ASSERT_EQ(p, kInk);
}

}  // namespace
}  // namespace qlumen
