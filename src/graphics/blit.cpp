// Rectangle transfers. Plain copies move whole rows with memmove; the masked
// and resized copies are tight per-row loops, the masked one eight pixels at
// a time.
#include "graphics/blit.hpp"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace qlumen {

namespace {

// One axis of a transfer of equal size: offsets i in [first, last) are copied
// from source start + i to destination start + i.
struct Span {
  int srcStart = 0, dstStart = 0, first = 0, last = 0;
};

Span ClipSpan(int s, int d, int extent, int srcSize, int dstSize) {
  Span span;
  // A negative extent covers [s + extent, s); read and written in the same
  // direction, so it copies like the positive rectangle at the shifted corner.
  if (extent < 0) {
    s += extent;
    d += extent;
    extent = -extent;
  }
  span.srcStart = s;
  span.dstStart = d;
  span.first = std::max({0, -s, -d});
  span.last = std::min({extent, srcSize - s, dstSize - d});
  return span;
}

bool Overlaps(const Image& a, const Image& b) { return &a == &b; }

// Four pixels at a time in one vector register (the compiler does not
// vectorise these loops by itself at our optimisation level), then the rest.
using Pixels4 = uint32_t __attribute__((vector_size(16)));

inline Pixels4 Load4(const uint32_t* p) {
  Pixels4 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
inline void Store4(uint32_t* p, Pixels4 v) { std::memcpy(p, &v, sizeof v); }

// Eight pixels at a time: one AVX2 register where the processor has it (the
// program carries both versions and uses the better one), else two.
using Pixels8 = uint32_t __attribute__((vector_size(32)));
#if defined(__x86_64__) && defined(__linux__) && !defined(__EMSCRIPTEN__)
#define QLUMEN_BEST_VECTORS __attribute__((target_clones("avx2", "default")))
#else
#define QLUMEN_BEST_VECTORS
#endif

// to = (to | mask) & picture over `rows` rows of `n` pixels, each pointer
// moving on by its own image's width; `to` never overlaps the other two.
QLUMEN_BEST_VECTORS
void MaskRows(uint32_t* to, const uint32_t* mask, const uint32_t* picture, size_t n, int rows, size_t toWidth,
              size_t maskWidth, size_t pictureWidth) {
  for (int r = 0; r < rows; ++r) {
    size_t j = 0;
    for (; j + 8 <= n; j += 8) {
      Pixels8 t, m, p;
      std::memcpy(&t, to + j, sizeof t);
      std::memcpy(&m, mask + j, sizeof m);
      std::memcpy(&p, picture + j, sizeof p);
      t = (t | m) & p;
      std::memcpy(to + j, &t, sizeof t);
    }
    for (; j < n; ++j) to[j] = (to[j] | mask[j]) & picture[j];
    to += toWidth;
    mask += maskWidth;
    picture += pictureWidth;
  }
}
inline void OrRow(uint32_t* to, const uint32_t* from, size_t n) {
  size_t j = 0;
  for (; j + 4 <= n; j += 4) Store4(to + j, Load4(to + j) | Load4(from + j));
  for (; j < n; ++j) to[j] |= from[j];
}
inline void AndRow(uint32_t* to, const uint32_t* from, size_t n) {
  size_t j = 0;
  for (; j + 4 <= n; j += 4) Store4(to + j, Load4(to + j) & Load4(from + j));
  for (; j < n; ++j) to[j] &= from[j];
}

// Applies one raster operation from a source rectangle of equal size.
void RasterArea(const Image& source, int sx, int sy, int width, int height, Image& dest, int dx,
                int dy, RasterOp op) {
  Span xs = ClipSpan(sx, dx, width, source.width, dest.width);
  Span ys = ClipSpan(sy, dy, height, source.height, dest.height);
  if (xs.first >= xs.last || ys.first >= ys.last) return;
  const size_t count = size_t(xs.last - xs.first);
  if (op == RasterOp::Copy) {
    // Same image, destination below the source: go bottom up so that every row
    // is read before it is overwritten; memmove handles overlap within a row.
    if (xs.first == 0 && xs.srcStart == 0 && xs.dstStart == 0 && int(count) == source.width &&
        int(count) == dest.width) {
      // Whole rows of both images: one contiguous block (memmove reads it all first).
      std::memmove(dest.Row(ys.dstStart + ys.first), source.Row(ys.srcStart + ys.first),
                   count * size_t(ys.last - ys.first) * sizeof(uint32_t));
      return;
    }
    const bool upwards = Overlaps(source, dest) && ys.dstStart > ys.srcStart;
    for (int k = 0; k < ys.last - ys.first; ++k) {
      int i = upwards ? ys.last - 1 - k : ys.first + k;
      const uint32_t* from = source.Row(ys.srcStart + i) + xs.srcStart + xs.first;
      uint32_t* to = dest.Row(ys.dstStart + i) + xs.dstStart + xs.first;
      std::memmove(to, from, count * sizeof(uint32_t));
    }
    return;
  }
  const Image* src = &source;
  Image copy;
  if (Overlaps(source, dest)) {
    copy = source;
    src = &copy;
  }
  for (int i = ys.first; i < ys.last; ++i) {
    const uint32_t* from = src->Row(ys.srcStart + i) + xs.srcStart + xs.first;
    uint32_t* to = dest.Row(ys.dstStart + i) + xs.dstStart + xs.first;
    if (op == RasterOp::Or) OrRow(to, from, count);
    else AndRow(to, from, count);
  }
}

inline uint32_t Apply(RasterOp op, uint32_t old, uint32_t src) {
  switch (op) {
    case RasterOp::Copy: return src;
    case RasterOp::Or: return old | src;
    case RasterOp::And: return old & src;
  }
  return src;
}

// One axis of a resized transfer: for each destination pixel on the image, the
// range of source pixels (clipped to the source image) that maps onto it.
struct StretchAxis {
  std::vector<int> dst;            // destination coordinate
  std::vector<int> from, to;       // source range [from, to)
};

StretchAxis MapAxis(int s, int sExtent, int d, int dExtent, int srcSize, int dstSize) {
  StretchAxis axis;
  if (sExtent == 0 || dExtent == 0) return axis;
  const bool mirror = (sExtent < 0) != (dExtent < 0);
  const int64_t S = std::abs(sExtent), D = std::abs(dExtent);
  const int s0 = sExtent < 0 ? s + sExtent : s;
  const int d0 = dExtent < 0 ? d + dExtent : d;
  const int jFirst = std::max(0, -d0);
  const int jLast = int(std::min<int64_t>(D, int64_t(dstSize) - d0));
  for (int j = jFirst; j < jLast; ++j) {
    const int64_t k = mirror ? D - 1 - j : j;
    int64_t a = k * S / D;
    int64_t b = std::max(a + 1, (k + 1) * S / D);
    a = std::max<int64_t>(a + s0, 0);
    b = std::min<int64_t>(b + s0, srcSize);
    if (a >= b) continue;
    axis.dst.push_back(d0 + j);
    axis.from.push_back(int(a));
    axis.to.push_back(int(b));
  }
  return axis;
}

}  // namespace

void CopyArea(const Image& source, int sx, int sy, int width, int height, Image& dest, int dx,
              int dy) {
  RasterArea(source, sx, sy, width, height, dest, dx, dy, RasterOp::Copy);
}

void MaskedCopyArea(const Image& picture, const Image& mask, int sx, int sy, int width,
                    int height, Image& dest, int dx, int dy) {
  Span xs = ClipSpan(sx, dx, width, picture.width, dest.width);
  Span ys = ClipSpan(sy, dy, height, picture.height, dest.height);
  Span mxs = ClipSpan(sx, dx, width, mask.width, dest.width);
  Span mys = ClipSpan(sy, dy, height, mask.height, dest.height);
  const bool sameClip = xs.first == mxs.first && xs.last == mxs.last && ys.first == mys.first &&
                        ys.last == mys.last;
  if (!sameClip || Overlaps(picture, dest) || Overlaps(mask, dest)) {
    // The general case: the two passes one after the other, each clipped to its
    // own source image.
    RasterArea(mask, sx, sy, width, height, dest, dx, dy, RasterOp::Or);
    RasterArea(picture, sx, sy, width, height, dest, dx, dy, RasterOp::And);
    return;
  }
  if (xs.first >= xs.last || ys.first >= ys.last) return;
  const size_t count = size_t(xs.last - xs.first);
  const uint32_t* p = picture.Row(ys.srcStart + ys.first) + xs.srcStart + xs.first;
  const uint32_t* mk = mask.Row(ys.srcStart + ys.first) + xs.srcStart + xs.first;
  uint32_t* to = dest.Row(ys.dstStart + ys.first) + xs.dstStart + xs.first;
  MaskRows(to, mk, p, count, ys.last - ys.first, size_t(dest.width), size_t(mask.width), size_t(picture.width));
}

void StretchArea(const Image& source, int sx, int sy, int sw, int sh, Image& dest, int dx, int dy,
                 int dw, int dh, RasterOp op) {
  StretchAxis xa = MapAxis(sx, sw, dx, dw, source.width, dest.width);
  StretchAxis ya = MapAxis(sy, sh, dy, dh, source.height, dest.height);
  if (xa.dst.empty() || ya.dst.empty()) return;
  const Image* src = &source;
  Image copy;
  if (Overlaps(source, dest)) {
    copy = source;
    src = &copy;
  }
  bool single = true;  // every destination pixel takes exactly one source column
  for (size_t j = 0; j < xa.dst.size(); ++j) single = single && xa.to[j] == xa.from[j] + 1;
  const size_t n = xa.dst.size();
  std::vector<uint32_t> line(n);
  for (size_t r = 0; r < ya.dst.size(); ++r) {
    // Combine the source rows of this destination row, column by column.
    for (int sy2 = ya.from[r]; sy2 < ya.to[r]; ++sy2) {
      const uint32_t* row = src->Row(sy2);
      for (size_t j = 0; j < n; ++j) {
        uint32_t v;
        if (single) {
          v = row[xa.from[j]];
        } else {
          v = 0xFFFFFFFFu;
          for (int c = xa.from[j]; c < xa.to[j]; ++c) v &= row[c];
        }
        line[j] = sy2 == ya.from[r] ? v : (line[j] & v);
      }
    }
    uint32_t* to = dest.Row(ya.dst[r]);
    for (size_t j = 0; j < n; ++j) to[xa.dst[j]] = Apply(op, to[xa.dst[j]], line[j]);
  }
}

void MaskedStretchArea(const Image& picture, const Image& mask, int sx, int sy, int sw, int sh,
                       Image& dest, int dx, int dy, int dw, int dh) {
  StretchArea(mask, sx, sy, sw, sh, dest, dx, dy, dw, dh, RasterOp::Or);
  StretchArea(picture, sx, sy, sw, sh, dest, dx, dy, dw, dh, RasterOp::And);
}

}  // namespace qlumen
