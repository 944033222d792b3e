// Rectangle transfers between images: plain, masked, and resized copies.
//
// A rectangle is a corner (x, y) and signed extents (w, h): it covers the pixels
// between the edges x and x + w (the lower edge included, the upper excluded), so
// x = 200, w = -200 covers columns 0 to 199 like x = 0, w = 200 does, but is read
// (or written) from right to left. Source and destination extents of opposite
// sign therefore mirror the picture; extents of the same sign never do.
//
// Clipping: only destination pixels that lie on the destination image change, and
// a destination pixel whose source lies beyond the source image keeps its value.
// Source and destination may be the same image: the result is as if the whole
// source rectangle had been read before anything was written.
#pragma once
#include <cstdint>

#include "graphics/page.hpp"

namespace qlumen {

enum class RasterOp { Copy, Or, And };  // new = source, old | source, old & source

// new = source.
void CopyArea(const Image& source, int sx, int sy, int width, int height, Image& dest, int dx,
              int dy);
// new = (old | mask) & picture: white mask pixels take the picture; black mask
// pixels under white picture pixels keep the destination.
void MaskedCopyArea(const Image& picture, const Image& mask, int sx, int sy, int width, int height,
                    Image& dest, int dx, int dy);
// Scales the source rectangle onto the destination rectangle, independently in x
// and y. Enlarging repeats source pixels; shrinking ANDs together the source
// pixels that fall onto one destination pixel (so black lines survive on white).
void StretchArea(const Image& source, int sx, int sy, int sw, int sh, Image& dest, int dx, int dy,
                 int dw, int dh, RasterOp op = RasterOp::Copy);
void MaskedStretchArea(const Image& picture, const Image& mask, int sx, int sy, int sw, int sh,
                       Image& dest, int dx, int dy, int dw, int dh);

}  // namespace qlumen
