// GIF reader: the first frame only, with its colour table, transparency,
// interlace and LZW image data.
#include "graphics/gif.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "graphics/picture_bytes.hpp"

namespace qlumen {

namespace {

using pictures::BadPicture;
using pictures::Le16;

constexpr uint32_t kUnsetColour = 0xFFFFFF;  // palette entries that no table fills
constexpr int kMaxCodes = 4096;              // LZW codes are at most 12 bits

using Palette = std::array<uint32_t, 256>;

// Fills the palette from a colour table of `entries` RGB triples at `p`.
Palette ReadColourTable(const uint8_t* p, size_t entries) {
  Palette palette;
  palette.fill(kUnsetColour);
  for (size_t i = 0; i < entries; ++i, p += 3) palette[i] = Rgb(p[0], p[1], p[2]);
  return palette;
}

// Joins the data sub-blocks that start at `at` (each a length byte and that
// many bytes, ended by an empty one) and moves `at` past them. A file that
// ends inside them gives what is there.
std::vector<uint8_t> JoinSubBlocks(const uint8_t* d, size_t n, size_t& at) {
  std::vector<uint8_t> joined;
  while (at < n) {
    const size_t length = d[at++];
    if (length == 0) break;
    const size_t take = std::min(length, n - at);
    joined.insert(joined.end(), d + at, d + at + take);
    at += take;
  }
  return joined;
}

// Skips the data sub-blocks that start at `at`.
void SkipSubBlocks(const uint8_t* d, size_t n, size_t& at) {
  while (at < n) {
    const size_t length = d[at++];
    if (length == 0) break;
    at += std::min(length, n - at);
  }
}

// Decodes LZW codes (packed from the lowest bit up) into `out`, stopping at
// the end code, an invalid code, the end of the data or a full `out`.
void DecodeLzw(const std::vector<uint8_t>& data, int minCodeSize, std::vector<uint8_t>& out) {
  const int clear = 1 << minCodeSize, end = clear + 1;
  std::vector<uint16_t> prefix(kMaxCodes);
  std::vector<uint8_t> suffix(kMaxCodes), first(kMaxCodes);
  for (int c = 0; c < clear; ++c) suffix[c] = first[c] = uint8_t(c);
  std::vector<uint8_t> stack(kMaxCodes);

  int codeSize = minCodeSize + 1, next = clear + 2, previous = -1;
  uint32_t bitBuffer = 0;
  int bitCount = 0;
  size_t in = 0, written = 0;
  while (written < out.size()) {
    while (bitCount < codeSize && in < data.size()) {
      bitBuffer |= uint32_t(data[in++]) << bitCount;
      bitCount += 8;
    }
    if (bitCount < codeSize) return;
    const int code = int(bitBuffer & ((1u << codeSize) - 1));
    bitBuffer >>= codeSize;
    bitCount -= codeSize;

    if (code == clear) {
      codeSize = minCodeSize + 1;
      next = clear + 2;
      previous = -1;
      continue;
    }
    if (code == end) return;
    if (previous < 0) {
      // The first code after a clear (or at the start) must be a pixel value.
      if (code >= clear) return;
      out[written++] = uint8_t(code);
      previous = code;
      continue;
    }
    // A code one past the table is the previous string plus its own first
    // pixel; anything further is invalid.
    if (code > next) return;
    const uint8_t firstPixel = code < next ? first[code] : first[previous];
    if (next < kMaxCodes) {
      prefix[next] = uint16_t(previous);
      suffix[next] = firstPixel;
      first[next] = first[previous];
      ++next;
      if (next >= (1 << codeSize) && codeSize < 12) ++codeSize;
    }
    // Every entry's prefix is a smaller code, so the walk ends at a pixel
    // value within kMaxCodes steps.
    size_t depth = 0;
    int c = code;
    for (; c >= clear; c = prefix[c]) stack[depth++] = suffix[c];
    stack[depth++] = uint8_t(c);
    while (depth > 0 && written < out.size()) out[written++] = stack[--depth];
    previous = code;
  }
}

// The display row of each row in the order an interlaced frame stores them.
std::vector<int> InterlacedRows(int height) {
  std::vector<int> rows;
  rows.reserve(size_t(height));
  static const int kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
  for (int pass = 0; pass < 4; ++pass)
    for (int y = kStart[pass]; y < height; y += kStep[pass]) rows.push_back(y);
  return rows;
}

}  // namespace

Image DecodeGif(const uint8_t* d, size_t n) {
  if (n < 13 || std::memcmp(d, "GIF", 3) != 0 || (std::memcmp(d + 3, "87a", 3) != 0 && std::memcmp(d + 3, "89a", 3) != 0))
    BadPicture();
  if (!PictureSizeAllowed(Le16(d + 6), Le16(d + 8))) BadPicture();
  Palette global;
  global.fill(kUnsetColour);
  global[0] = 0x000000;  // without any colour table, 0 is black and 1 white
  size_t at = 13;
  if (d[10] & 0x80) {
    const size_t entries = size_t(2) << (d[10] & 7);
    if (entries * 3 > n - at) BadPicture();
    global = ReadColourTable(d + at, entries);
    at += entries * 3;
  }

  int transparent = -1;
  while (at < n) {
    const uint8_t introducer = d[at++];
    if (introducer == 0x3B) break;  // trailer: no frame in the file
    if (introducer == 0x21) {
      if (at >= n) break;
      const uint8_t label = d[at++];
      if (label == 0xF9 && at + 5 <= n && d[at] >= 4) {
        // Graphic control extension: flags, delay (2 bytes), transparent index.
        transparent = (d[at + 1] & 1) ? d[at + 4] : -1;
      }
      SkipSubBlocks(d, n, at);
      continue;
    }
    if (introducer != 0x2C) continue;  // stray bytes between blocks are passed over

    // Image descriptor: left, top, width, height, flags.
    if (n - at < 9) break;
    const int width = Le16(d + at + 4), height = Le16(d + at + 6);
    const uint8_t flags = d[at + 8];
    at += 9;
    if (!PictureSizeAllowed(width, height)) BadPicture();
    Palette palette = global;
    if (flags & 0x80) {
      const size_t entries = size_t(2) << (flags & 7);
      if (entries * 3 > n - at) BadPicture();
      palette = ReadColourTable(d + at, entries);
      at += entries * 3;
    }
    if (at >= n) BadPicture();
    const int minCodeSize = d[at++];
    if (minCodeSize < 1 || minCodeSize > 8) BadPicture();

    std::vector<uint8_t> indices(size_t(width) * size_t(height), 0);
    DecodeLzw(JoinSubBlocks(d, n, at), minCodeSize, indices);

    const bool interlaced = flags & 0x40;
    const std::vector<int> rows = interlaced ? InterlacedRows(height) : std::vector<int>();
    Image image(width, height, kWindowBackground);
    for (int r = 0; r < height; ++r) {
      const uint8_t* src = indices.data() + size_t(r) * size_t(width);
      uint32_t* dst = image.Row(interlaced ? rows[size_t(r)] : r);
      for (int x = 0; x < width; ++x) dst[x] = src[x] == transparent ? kWindowBackground : palette[src[x]];
    }
    return image;
  }
  BadPicture();
}

}  // namespace qlumen
