// Windows bitmaps: our own reader of bitmap files and of the bitmaps inside
// icons and cursors. Every field is checked before it is used and the
// picture's size before anything is allocated, so a damaged file is refused
// and never read outside its bytes.
#pragma once
#include <cstddef>
#include <cstdint>

#include "graphics/page.hpp"

namespace qlumen {

// Decodes a bitmap file ("BM", then a bitmap header of any version).
// - Headers: the OS/2 core header (12 bytes, 3-byte colour table entries),
//   the Windows headers of 40, 52, 56, 108 and 124 bytes, and the OS/2 2.x
//   headers of 16 to 64 bytes (fields past their end read as 0).
// - Depths 1, 2, 4 and 8 through the colour table; 16, 24 and 32 bits of
//   direct colour. An index past the colour table's entries is black.
// - Run-length encoded 8- and 4-bit rows; pixels that the runs skip (line
//   ends, jumps, the end of the bitmap) keep colour index 0.
// - Bit-field masks (after the 40-byte header, or inside the longer headers)
//   of any width and place: each channel is scaled to 0-255 with exact
//   rounding, (v * 255 + max / 2) / max, so 5-bit 31 and 10-bit 1023 are 255.
//   Plain 16-bit rows are 5-5-5, plain 32-bit rows 8-8-8 with a spare byte.
// - Pixels are drawn in their stored colours: an alpha byte or alpha mask is
//   not transparency.
// - Rows bottom up, or top down for a negative height.
// Throws RunTimeFailure BadPicture for a header or colour table cut short,
// an unknown header, depth or compression, a size not allowed
// (PictureSizeAllowed), rows that do not fit in the file, and run-length data
// that ends before the bitmap is complete.
Image DecodeBmp(const uint8_t* data, size_t size);

namespace pictures {

// Decodes the bitmap of an icon or cursor entry: the header (whose height
// counts the AND mask's rows too, so the picture is half as tall), the colour
// table and the colour rows, uncompressed or with bit fields, read as
// DecodeBmp reads them. Sets *rowsEnd to the offset just past the colour
// rows, where the AND mask begins.
Image DecodeIconBitmap(const uint8_t* entry, size_t size, size_t* rowsEnd);

}  // namespace pictures

}  // namespace qlumen
