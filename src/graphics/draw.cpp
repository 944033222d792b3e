// Lines, rectangles, circles, points and the border flood fill.
#include "graphics/draw.hpp"

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

namespace qlumen {

// Horizontal run from x1 to x2 inclusive on row y, clipped.
static void HorizontalRun(Image& image, int x1, int x2, int y, uint32_t colour) {
  if (y < 0 || y >= image.height) return;
  if (x1 > x2) std::swap(x1, x2);
  x1 = std::max(x1, 0);
  x2 = std::min(x2, image.width - 1);
  if (x1 > x2) return;
  std::fill(image.Row(y) + x1, image.Row(y) + x2 + 1, colour);
}

void DrawLine(Image& image, int x1, int y1, int x2, int y2, uint32_t colour) {
  int dx = std::abs(x2 - x1), dy = std::abs(y2 - y1);
  int sx = x2 >= x1 ? 1 : -1, sy = y2 >= y1 ? 1 : -1;
  if (dy == 0) {
    // Horizontal: all but the end point, as one clipped run.
    if (dx > 0) HorizontalRun(image, x1, x2 - sx, y1, colour);
    return;
  }
  // Bresenham along the major axis; the loop stops before the end point.
  int x = x1, y = y1;
  if (dx >= dy) {
    int err = 2 * dy - dx;
    for (int i = 0; i < dx; ++i) {
      SetPixel(image, x, y, colour);
      if (err > 0) { y += sy; err -= 2 * dx; }
      err += 2 * dy;
      x += sx;
    }
  } else {
    int err = 2 * dx - dy;
    for (int i = 0; i < dy; ++i) {
      SetPixel(image, x, y, colour);
      if (err > 0) { x += sx; err -= 2 * dy; }
      err += 2 * dx;
      y += sy;
    }
  }
}

void DrawBox(Image& image, int x1, int y1, int x2, int y2, uint32_t colour) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  HorizontalRun(image, x1, x2, y1, colour);
  HorizontalRun(image, x1, x2, y2, colour);
  int top = std::max(y1 + 1, 0), bottom = std::min(y2 - 1, image.height - 1);
  for (int y = top; y <= bottom; ++y) {
    if (x1 >= 0 && x1 < image.width) image.Row(y)[x1] = colour;
    if (x2 >= 0 && x2 < image.width) image.Row(y)[x2] = colour;
  }
}

void FillBox(Image& image, int x1, int y1, int x2, int y2, uint32_t colour) {
  if (y1 > y2) std::swap(y1, y2);
  int top = std::max(y1, 0), bottom = std::min(y2, image.height - 1);
  for (int y = top; y <= bottom; ++y) HorizontalRun(image, x1, x2, y, colour);
}

void DrawCircle(Image& image, int cx, int cy, int radius, uint32_t colour) {
  int r = std::abs(radius);
  // Midpoint circle: one octant computed, eight mirrored. Duplicate points on the
  // diagonals and axes only set the same pixel twice.
  int x = r, y = 0, d = 1 - r;
  while (x >= y) {
    SetPixel(image, cx + x, cy + y, colour);
    SetPixel(image, cx - x, cy + y, colour);
    SetPixel(image, cx + x, cy - y, colour);
    SetPixel(image, cx - x, cy - y, colour);
    SetPixel(image, cx + y, cy + x, colour);
    SetPixel(image, cx - y, cy + x, colour);
    SetPixel(image, cx + y, cy - x, colour);
    SetPixel(image, cx - y, cy - x, colour);
    ++y;
    if (d < 0) {
      d += 2 * y + 1;
    } else {
      --x;
      d += 2 * (y - x) + 1;
    }
  }
}

void FloodFillBorder(Image& image, int x, int y, uint32_t border) {
  if (!image.Contains(x, y) || image.Row(y)[x] == border) return;
  // Scanline fill: each seed grows into the whole run of its row; the rows above
  // and below are searched for runs to seed. Filled pixels take the border
  // colour, so they stop every later scan by themselves.
  std::vector<std::pair<int, int>> seeds;
  seeds.emplace_back(x, y);
  const int w = image.width, h = image.height;
  while (!seeds.empty()) {
    auto [sx, sy] = seeds.back();
    seeds.pop_back();
    uint32_t* row = image.Row(sy);
    if (row[sx] == border) continue;
    int left = sx, right = sx;
    while (left > 0 && row[left - 1] != border) --left;
    while (right < w - 1 && row[right + 1] != border) ++right;
    std::fill(row + left, row + right + 1, border);
    for (int ny : {sy - 1, sy + 1}) {
      if (ny < 0 || ny >= h) continue;
      const uint32_t* next = image.Row(ny);
      int i = left;
      while (i <= right) {
        if (next[i] != border) {
          seeds.emplace_back(i, ny);
          while (i <= right && next[i] != border) ++i;
        } else {
          ++i;
        }
      }
    }
  }
}

}  // namespace qlumen
