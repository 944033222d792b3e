// Icons and cursors (see picture_icons.hpp).
#include "graphics/picture_icons.hpp"

#include <optional>
#include <utility>

#include "graphics/bmp.hpp"
#include "graphics/picture_bytes.hpp"
#include "graphics/picture_io.hpp"
#include "graphics/pixels.hpp"

namespace qlumen::pictures {

// A bitmap entry of 32 bits per pixel (blue, green, red, alpha; rows bottom
// up unless the height is negative) of an icon or cursor, whose header gives
// twice the picture's height: the colour rows, then optionally the AND mask
// (one bit per pixel, rows padded to 4 bytes, 1 = transparent). When any
// pixel has a non-zero alpha, the alpha says how each pixel is laid over the
// background and the mask is not used; an entry whose alpha is zero
// throughout is an older one, opaque where the mask is 0.
Image DecodeIconEntry32(const uint8_t* img, size_t size) {
  const uint32_t headerSize = Le32(img);
  const int64_t w = int32_t(Le32(img + 4));
  const int64_t fullHeight = int32_t(Le32(img + 8));
  const int64_t h = (fullHeight < 0 ? -fullHeight : fullHeight) / 2;
  // A colour table, which such an entry rarely has, comes before the rows.
  const uint64_t rowsAt = uint64_t(headerSize) + uint64_t(Le32(img + 32)) * 4;
  if (headerSize < 40 || rowsAt > size || !PictureSizeAllowed(w, h)) BadPicture();
  const bool topDown = fullHeight < 0;
  const size_t colourStride = size_t(w) * 4, maskStride = (size_t(w) + 31) / 32 * 4;
  const size_t colourSize = colourStride * size_t(h), maskSize = maskStride * size_t(h);
  if (colourSize > size - rowsAt) BadPicture();
  const uint8_t* colours = img + rowsAt;
  const uint8_t* mask = maskSize <= size - rowsAt - colourSize ? colours + colourSize : nullptr;
  bool alpha = false;
  for (size_t i = 3; i < colourSize && !alpha; i += 4) alpha = colours[i] != 0;
  Image image(int(w), int(h), kWindowBackground);
  for (int64_t y = 0; y < h; ++y) {
    const size_t stored = size_t(topDown ? y : h - 1 - y);
    const uint8_t* row = colours + stored * colourStride;
    const uint8_t* maskRow = mask ? mask + stored * maskStride : nullptr;
    uint32_t* out = image.Row(int(y));
    FromRgba(row, size_t(w), out, ChannelOrder::Bgra, alpha ? AlphaUse::OverBackground : AlphaUse::Ignore);
    if (alpha || !maskRow) continue;
    for (int64_t x = 0; x < w; ++x) {
      if (maskRow[x / 8] >> (7 - x % 8) & 1) out[x] = kWindowBackground;
    }
  }
  return image;
}

Image DecodeIconEntry(const uint8_t* img, size_t size) {
  size_t rowsEnd = 0;
  Image image = DecodeIconBitmap(img, size, &rowsEnd);
  const size_t maskStride = (size_t(image.width) + 31) / 32 * 4;
  if (rowsEnd > size || maskStride * size_t(image.height) > size - rowsEnd) return image;
  // The mask's rows lie in the colour rows' order.
  const bool topDown = int32_t(Le32(img + 8)) < 0;
  for (int y = 0; y < image.height; ++y) {
    const uint8_t* maskRow = img + rowsEnd + maskStride * size_t(topDown ? y : image.height - 1 - y);
    uint32_t* out = image.Row(y);
    for (int x = 0; x < image.width; ++x) {
      if (maskRow[x / 8] >> (7 - x % 8) & 1) out[x] = kWindowBackground;
    }
  }
  return image;
}

Image DecodeIconOrCursor(const uint8_t* d, size_t n) {
  if (n < 6) BadPicture();
  const uint16_t count = Le16(d + 4);
  if (count == 0 || 6 + size_t(count) * 16 > n) BadPicture();
  int best = -1;
  int64_t bestBits = -1;
  for (int i = 0; i < count; ++i) {
    const uint8_t* e = d + 6 + size_t(i) * 16;
    uint32_t size = Le32(e + 8), offset = Le32(e + 12);
    if (offset >= n || size > n - offset || size < 16) continue;
    const uint8_t* img = d + offset;
    int64_t bits;
    if (IsPng(img, size)) {
      if (size < 26) continue;
      static const int kChannels[7] = {1, 0, 3, 1, 2, 0, 4};
      uint8_t depth = img[24], colourType = img[25];
      if (colourType > 6 || kChannels[colourType] == 0) continue;
      bits = colourType == 3 ? depth : depth * kChannels[colourType];
    } else {
      if (size < 40 || Le32(img) < 40) continue;
      bits = int64_t(Le16(img + 12)) * Le16(img + 14);
    }
    if (bits > bestBits) {
      bestBits = bits;
      best = i;
    }
  }
  if (best < 0) BadPicture();
  const uint8_t* e = d + 6 + size_t(best) * 16;
  uint32_t size = Le32(e + 8), offset = Le32(e + 12);
  const uint8_t* img = d + offset;
  if (IsPng(img, size)) {
    std::optional<Image> png = DecodePng(img, size);
    if (!png) BadPicture();
    return std::move(*png);
  }
  if (Le16(img + 14) == 32 && Le32(img + 16) == 0) return DecodeIconEntry32(img, size);
  return DecodeIconEntry(img, size);
}

}  // namespace qlumen::pictures
