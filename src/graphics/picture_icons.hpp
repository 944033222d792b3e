// Icons and cursors: choosing the entry to show and reading it, a PNG entry
// with the PNG reader and a bitmap entry with the bitmap reader (bmp.hpp),
// its AND mask or alpha laid over the background.
#pragma once
#include <cstddef>
#include <cstdint>

#include "graphics/page.hpp"

namespace qlumen::pictures {

// Reads the entry with the most colours (by its real bit depth), the first
// among ties: a PNG entry with the PNG reader, a bitmap entry of 1 to 32 bits
// per pixel (see DecodeIconEntry and DecodeIconEntry32).
// Throws BadPicture for a file without a usable entry, or whose chosen entry
// cannot be read.
Image DecodeIconOrCursor(const uint8_t* data, size_t size);

// A bitmap entry of 1 to 24 bits per pixel (or 16 and 32 with bit fields):
// opaque where its AND mask (one bit per pixel, rows padded to 4 bytes, after
// the colour rows) is 0 and the background where it is 1. An entry too short
// to hold its mask is opaque throughout.
Image DecodeIconEntry(const uint8_t* entry, size_t size);

// A bitmap entry of 32 bits per pixel, its alpha or AND mask laid over the
// background (see picture_icons.cpp).
Image DecodeIconEntry32(const uint8_t* entry, size_t size);

}  // namespace qlumen::pictures
