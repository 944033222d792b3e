// Icons and cursors: choosing the entry to show and reading the entries whose
// format this program reads itself (PNG, and 32-bit bitmaps with their alpha
// or AND mask). Both the desktop's picture module and the browser build use
// it; each hands the remaining bitmap entries to its own bitmap reader.
#pragma once
#include <cstddef>
#include <cstdint>

#include "graphics/page.hpp"

namespace qlumen::pictures {

// Reads an icon or cursor file that holds exactly one bitmap entry (1, 4, 8,
// 16 or 24 bits per pixel with its AND mask), its transparent parts laid over
// the background. `cursor` tells which of the two the file says it is.
// Throws BadPicture when the entry cannot be read.
using IconEntryReader = Image (*)(const uint8_t* file, size_t size, bool cursor);

// Reads the entry with the most colours (by its real bit depth), the first
// among ties: a PNG entry with the PNG reader, a 32-bit entry here, any other
// with `readOther`, given a file that holds only that entry.
// Throws BadPicture for a file without a usable entry.
Image DecodeIconOrCursor(const uint8_t* data, size_t size, IconEntryReader readOther);

// A bitmap entry of 32 bits per pixel, its alpha or AND mask laid over the
// background (see picture_icons.cpp).
Image DecodeIconEntry32(const uint8_t* entry, size_t size);

}  // namespace qlumen::pictures
