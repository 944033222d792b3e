// Drawing primitives on an Image: every shape is clipped to the image and
// drawn in one solid colour, one pixel wide.
#pragma once
#include <cstdint>

#include "graphics/page.hpp"

namespace qlumen {

// Pixel rules (chosen so that old scripts look as they did on their first platform):
// - DrawLine: runs from (x1, y1) towards (x2, y2) and leaves the end point itself
//   unset; a line whose two ends coincide draws nothing.
// - DrawBox / FillBox: cover both corner pixels, so |x2-x1|+1 by |y2-y1|+1 pixels;
//   the corners may come in either order.
// - DrawCircle: the midpoint outline of the circle with the bounding box
//   (cx-r, cy-r)..(cx+r, cy+r) inclusive; a radius of 0 sets the centre pixel,
//   and a negative radius draws with its absolute value.
// - FloodFillBorder: 4-connected (no diagonal spreading).

inline void SetPixel(Image& image, int x, int y, uint32_t colour) {
  if (image.Contains(x, y)) image.Row(y)[x] = colour;
}
void DrawLine(Image& image, int x1, int y1, int x2, int y2, uint32_t colour);
void DrawBox(Image& image, int x1, int y1, int x2, int y2, uint32_t colour);
void FillBox(Image& image, int x1, int y1, int x2, int y2, uint32_t colour);
void DrawCircle(Image& image, int cx, int cy, int radius, uint32_t colour);
// Fills the area around (x, y) that is not of the border colour with the border
// colour. Starting outside the image or on a border pixel changes nothing.
void FloodFillBorder(Image& image, int x, int y, uint32_t border);

}  // namespace qlumen
