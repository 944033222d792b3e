// Bitmap reader: headers of every version, colour tables, direct colour with
// bit-field masks, and run-length encoded rows (see bmp.hpp).
#include "graphics/bmp.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <vector>

#include "graphics/picture_bytes.hpp"
#include "graphics/picture_io.hpp"
#include "graphics/pixels.hpp"

namespace qlumen {

namespace {

using pictures::BadPicture;
using pictures::Le16;
using pictures::Le32;

enum Compression : uint32_t { kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3, kAlphaBitFields = 6 };

// One channel of direct colour: its mask, and the table that scales the
// masked value to 0-255 (for masks of up to 16 bits; wider ones are scaled
// as they are read).
class Channel {
 public:
  explicit Channel(uint32_t mask) : mask_(mask) {
    if (mask == 0) return;
    shift_ = std::countr_zero(mask);
    max_ = mask >> shift_;
    if (max_ <= 0xFFFF) {
      table_.resize(size_t(max_) + 1);
      for (uint32_t v = 0; v <= max_; ++v) table_[v] = Scale(v);
    }
  }
  uint32_t operator()(uint32_t pixel) const {
    if (mask_ == 0) return 0;
    const uint32_t v = (pixel & mask_) >> shift_;
    return table_.empty() ? Scale(v) : table_[v];
  }

 private:
  uint8_t Scale(uint32_t v) const { return uint8_t((uint64_t(v) * 255 + max_ / 2) / max_); }
  uint32_t mask_;
  int shift_ = 0;
  uint32_t max_ = 0;
  std::vector<uint8_t> table_;
};

// What the header says, checked.
struct Header {
  int64_t width = 0, height = 0;
  bool topDown = false;
  int bits = 0;
  uint32_t compression = kRgb;
  uint32_t masks[3] = {0, 0, 0};
  size_t paletteAt = 0;      // offset of the colour table from the header's start
  size_t paletteEntries = 0; // entries the table declares (colour depths of 8 bits or less)
  size_t entrySize = 4;      // bytes of one colour table entry
  uint64_t declaredEnd = 0;  // where the declared colour table ends
};

// Reads and checks the header at the start of `d` (`n` bytes). With
// `iconEntry`, the height counts an AND mask's rows too.
Header ReadHeader(const uint8_t* d, size_t n, bool iconEntry) {
  if (n < 4) BadPicture();
  const uint32_t headerSize = Le32(d);
  Header h;
  if (headerSize == 12) {
    if (n < 12) BadPicture();
    h.width = Le16(d + 4);
    h.height = Le16(d + 6);
    h.bits = Le16(d + 10);
    h.entrySize = 3;
  } else {
    if (headerSize < 16 || headerSize > n) BadPicture();
    // Fields past the end of a short header read as 0.
    auto field = [&](size_t at) -> uint32_t { return at + 4 <= headerSize ? Le32(d + at) : 0; };
    h.width = int32_t(Le32(d + 4));
    const int64_t height = int32_t(Le32(d + 8));
    h.topDown = height < 0;
    h.height = height < 0 ? -height : height;
    h.bits = Le16(d + 14);
    h.compression = field(16);
    // OS/2 2.x headers number their compressions otherwise: 3 is Huffman
    // coding and 4 run-length encoded 24-bit rows, neither of which we read.
    const bool os2 = headerSize <= 64 && headerSize != 40 && headerSize != 52 && headerSize != 56;
    if (os2 && (h.compression == 3 || h.compression == 4)) BadPicture();
    h.paletteEntries = field(32);
    size_t after = headerSize;
    if (h.compression == kBitFields || h.compression == kAlphaBitFields) {
      if (headerSize >= 52) {
        for (int i = 0; i < 3; ++i) h.masks[i] = Le32(d + 40 + 4 * i);
      } else {
        // The masks follow a 40-byte header: red, green, blue (and alpha).
        const size_t count = h.compression == kAlphaBitFields ? 4 : 3;
        if (uint64_t(after) + 4 * count > n) BadPicture();
        for (int i = 0; i < 3; ++i) h.masks[i] = Le32(d + after + 4 * i);
        after += 4 * count;
      }
    }
    h.paletteAt = after;
  }
  if (h.paletteAt == 0) h.paletteAt = headerSize;
  if (iconEntry) h.height /= 2;
  if (!PictureSizeAllowed(h.width, h.height)) BadPicture();

  switch (h.compression) {
    case kRgb:
      if (h.bits != 1 && h.bits != 2 && h.bits != 4 && h.bits != 8 && h.bits != 16 && h.bits != 24 && h.bits != 32)
        BadPicture();
      if (h.bits == 16) h.masks[0] = 0x7C00, h.masks[1] = 0x03E0, h.masks[2] = 0x001F;
      if (h.bits == 32) h.masks[0] = 0xFF0000, h.masks[1] = 0x00FF00, h.masks[2] = 0x0000FF;
      break;
    case kRle8:
      if (h.bits != 8 || iconEntry) BadPicture();
      break;
    case kRle4:
      if (h.bits != 4 || iconEntry) BadPicture();
      break;
    case kBitFields:
    case kAlphaBitFields:
      if (h.bits != 16 && h.bits != 32) BadPicture();
      break;
    default: BadPicture();
  }
  // A table of colours comes with the depths of 8 bits or less: as many
  // entries as the header says, else all the depth can index. Direct colour
  // may have one too, which is passed over.
  if (h.bits <= 8 && h.paletteEntries == 0) h.paletteEntries = size_t(1) << h.bits;
  h.declaredEnd = h.paletteAt + uint64_t(h.paletteEntries) * h.entrySize;
  return h;
}

// The colours of the table: the declared entries that lie before `rowsAt`,
// the rest black (as every index past the table is).
std::array<uint32_t, 256> ReadPalette(const uint8_t* d, const Header& h, size_t rowsAt) {
  std::array<uint32_t, 256> palette;
  palette.fill(kBlack);
  if (h.bits > 8) return palette;
  const size_t room = rowsAt > h.paletteAt ? (rowsAt - h.paletteAt) / h.entrySize : 0;
  const size_t entries = std::min({h.paletteEntries, room, size_t(1) << h.bits});
  for (size_t i = 0; i < entries; ++i) {
    const uint8_t* e = d + h.paletteAt + i * h.entrySize;
    palette[i] = Rgb(e[2], e[1], e[0]);
  }
  return palette;
}

size_t Stride(const Header& h) { return (size_t(h.width) * size_t(h.bits) + 31) / 32 * 4; }

// Uncompressed rows (colour table indices or direct colour) from `rows`,
// which holds them all.
Image ReadRows(const Header& h, const uint8_t* rows, const std::array<uint32_t, 256>& palette) {
  const int w = int(h.width), height = int(h.height);
  const size_t stride = Stride(h);
  Image image(w, height, kBlack);
  const Channel red(h.masks[0]), green(h.masks[1]), blue(h.masks[2]);
  const bool plain32 = h.bits == 32 && h.masks[0] == 0xFF0000 && h.masks[1] == 0xFF00 && h.masks[2] == 0xFF;
  for (int y = 0; y < height; ++y) {
    const uint8_t* row = rows + stride * size_t(h.topDown ? y : height - 1 - y);
    uint32_t* out = image.Row(y);
    if (h.bits <= 8) {
      const int perByte = 8 / h.bits, mask = (1 << h.bits) - 1;
      for (int x = 0; x < w; ++x) {
        const int shift = 8 - h.bits * (x % perByte + 1);
        out[x] = palette[row[x / perByte] >> shift & mask];
      }
    } else if (h.bits == 24) {
      FromRgba(row, size_t(w), out, ChannelOrder::Bgr);
    } else if (plain32) {
      FromRgba(row, size_t(w), out, ChannelOrder::Bgra, AlphaUse::Ignore);
    } else {
      for (int x = 0; x < w; ++x) {
        const uint32_t p = h.bits == 16 ? Le16(row + 2 * size_t(x)) : Le32(row + 4 * size_t(x));
        out[x] = red(p) << 16 | green(p) << 8 | blue(p);
      }
    }
  }
  return image;
}

// Run-length encoded rows of 8 or 4 bits from `d` (`n` bytes): runs of one
// index (two alternating ones for 4 bits), stretches of literal indices
// padded to a whole 16-bit word, line ends, jumps and the end of the bitmap.
Image ReadRunLengths(const Header& h, const uint8_t* d, size_t n, const std::array<uint32_t, 256>& palette) {
  const int64_t w = h.width, height = h.height;
  const bool four = h.compression == kRle4;
  std::vector<uint8_t> indices(size_t(w * height), 0);
  int64_t x = 0, y = 0;  // y counts stored rows, the first one bottom or top as the picture says
  // Puts `count` indices from index(i) at x onwards in row y; those past the
  // row's end are dropped unread, so a run costs no more than the row holds.
  auto put = [&](int count, auto index) {
    const int64_t visible = std::min<int64_t>(count, w - x);
    uint8_t* row = indices.data() + size_t(y * w);
    for (int64_t i = 0; i < visible; ++i) row[x + i] = uint8_t(index(int(i)));
    x += count;
  };
  size_t at = 0;
  while (y < height) {
    if (n - at < 2) BadPicture();
    const uint8_t count = d[at], value = d[at + 1];
    at += 2;
    if (count > 0) {
      put(count, [&](int i) { return four ? (i % 2 == 0 ? value >> 4 : value & 15) : value; });
    } else if (value == 0) {
      x = 0;
      ++y;
    } else if (value == 1) {
      break;
    } else if (value == 2) {
      if (n - at < 2) BadPicture();
      x += d[at];
      y += d[at + 1];
      at += 2;
    } else {
      const size_t bytes = four ? (value + 1) / 2 : value;
      if (n - at < bytes) BadPicture();
      const uint8_t* literal = d + at;
      put(value, [&](int i) { return four ? (i % 2 == 0 ? literal[i / 2] >> 4 : literal[i / 2] & 15) : literal[i]; });
      at += std::min(n - at, bytes + bytes % 2);
    }
  }
  Image image(int(w), int(height), kBlack);
  for (int64_t row = 0; row < height; ++row) {
    const uint8_t* in = indices.data() + size_t(row * w);
    uint32_t* out = image.Row(int(h.topDown ? row : height - 1 - row));
    for (int64_t i = 0; i < w; ++i) out[i] = palette[in[i]];
  }
  return image;
}

// Decodes the bitmap whose header starts at `d` (`n` bytes), its rows at
// `rowsAt` or, when that is 0, right after the colour table. Sets *rowsEnd
// past the uncompressed rows.
Image DecodeDib(const uint8_t* d, size_t n, size_t rowsAt, bool iconEntry, size_t* rowsEnd) {
  const Header h = ReadHeader(d, n, iconEntry);
  if (rowsAt == 0 || rowsAt < h.paletteAt) {
    if (h.declaredEnd > n) BadPicture();
    rowsAt = size_t(h.declaredEnd);
  }
  if (rowsAt > n) BadPicture();
  const std::array<uint32_t, 256> palette = ReadPalette(d, h, rowsAt);
  if (h.compression == kRle8 || h.compression == kRle4) return ReadRunLengths(h, d + rowsAt, n - rowsAt, palette);
  // The last row may lack its padding.
  const size_t stride = Stride(h);
  const uint64_t needed = uint64_t(stride) * uint64_t(h.height - 1) + (uint64_t(h.width) * h.bits + 7) / 8;
  if (needed > n - rowsAt) BadPicture();
  if (rowsEnd) *rowsEnd = rowsAt + stride * size_t(h.height);
  return ReadRows(h, d + rowsAt, palette);
}

}  // namespace

Image DecodeBmp(const uint8_t* d, size_t n) {
  constexpr size_t kFileHeader = 14;
  if (n < kFileHeader + 4 || d[0] != 'B' || d[1] != 'M') BadPicture();
  // The rows' offset from the file header; one that points into the headers
  // is taken as not given, and the rows follow the colour table.
  const uint32_t offset = Le32(d + 10);
  const size_t rowsAt = offset >= kFileHeader ? offset - kFileHeader : 0;
  return DecodeDib(d + kFileHeader, n - kFileHeader, rowsAt, false, nullptr);
}

namespace pictures {

Image DecodeIconBitmap(const uint8_t* entry, size_t size, size_t* rowsEnd) {
  return DecodeDib(entry, size, 0, true, rowsEnd);
}

}  // namespace pictures

}  // namespace qlumen
