// JPEG pictures through libjpeg-turbo, the same code natively and in the
// browser, with the decoder's work and memory bounded.
#pragma once
#include <cstddef>
#include <cstdint>

#include "graphics/page.hpp"

namespace qlumen {

// The bounds on one JPEG file (see jpeg.cpp for the figures behind them).
constexpr int kMaxJpegScans = 500;
constexpr uint64_t kMaxJpegScanBlocks = uint64_t(96) << 20;
constexpr long kMaxJpegMemory = long(640) << 20;

// Decodes a baseline or progressive JPEG file: greyscale and YCbCr as they
// are, CMYK and YCCK turned into RGB (the inverted ink values that files with
// Adobe's marker hold included, so they never come out as a negative). An
// Exif orientation is not applied: the pixels are drawn as stored. Damaged
// data is drawn as far as the decoder can read it.
// Throws RunTimeFailure BadPicture for a file that is no JPEG, a size not
// allowed (PictureSizeAllowed, checked in the frame header before the
// decoder starts), more than kMaxJpegScans scans, scans passing over more
// than kMaxJpegScanBlocks blocks of 8 x 8 together, or a decoder that needs
// more than kMaxJpegMemory bytes.
Image DecodeJpeg(const uint8_t* data, size_t size);

}  // namespace qlumen
