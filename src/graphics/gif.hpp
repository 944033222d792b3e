// GIF pictures: our own reader of the first frame of a GIF87a or GIF89a file.
// Every count and code in the file is checked before it is used, so a
// damaged file is either refused or read as far as its data makes sense.
#pragma once
#include <cstddef>
#include <cstdint>

#include "graphics/page.hpp"

namespace qlumen {

// Decodes the first frame of a GIF file into a picture of the frame's size
// (the frame's position on the logical screen is not used).
// - Colours come from the frame's local colour table, else the global one,
//   else black and white; indices beyond the table are white.
// - The transparent index of the graphic control extension before the frame
//   comes out as kWindowBackground.
// - Interlaced frames are put back in display order.
// - Pixels that the image data does not reach (data cut short, an end code
//   or an invalid code) keep index 0.
// Throws RunTimeFailure BadPicture for a file that has no frame, a header or frame
// descriptor cut short, a logical screen or frame of a size not allowed, or
// an LZW minimum code size outside 1-8.
Image DecodeGif(const uint8_t* data, size_t size);

}  // namespace qlumen
