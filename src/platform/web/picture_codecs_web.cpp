// The picture readers of the browser build. The desktop loads its readers for
// bitmaps and JPEG (SDL_image), icons and metafiles as a module; the browser
// build has no modules, so the module lookup finds this entry instead, which
// hands bitmaps, JPEG and the plain bitmap entries of icons and cursors to the
// browser's own image decoder. Icons and cursors are otherwise read by the
// same code as on the desktop (picture_icons.cpp). Enhanced metafiles are
// turned into SVG by the same code as on the desktop (picture_metafile.cpp),
// which the browser's own SVG renderer draws at the desktop's pixel size.
// This build has no Windows-metafile converter: such a file fails as one that
// is not a picture.
#include <dlfcn.h>
#include <emscripten.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "graphics/picture_bytes.hpp"
#include "graphics/picture_icons.hpp"
#include "graphics/picture_io.hpp"
#include "graphics/picture_metafile.hpp"

namespace {

using qlumen::Image;
using namespace qlumen::pictures;

// Decodes with createImageBitmap, no colour management and alpha kept apart;
// returns width << 16 | height and the RGBA pixels in a new buffer, or 0.
EM_ASYNC_JS(int, JsDecode, (const uint8_t* data, size_t size, const char* type, uint8_t** pixels), {
  try {
    const blob = new Blob([HEAPU8.slice(data, data + size)], { type: UTF8ToString(type) });
    const bitmap = await createImageBitmap(blob, { colorSpaceConversion: 'none', premultiplyAlpha: 'none' });
    const w = bitmap.width, h = bitmap.height;
    if (w <= 0 || h <= 0 || w > 32767 || h > 32767) return 0;
    const canvas = new OffscreenCanvas(w, h);
    const context = canvas.getContext('2d', { colorSpace: 'srgb' });
    context.drawImage(bitmap, 0, 0);
    const rgba = context.getImageData(0, 0, w, h).data;
    const p = _malloc(rgba.length);
    HEAPU8.set(rgba, p);
    HEAPU32[pixels >> 2] = p;
    return (w << 16) | h;
  } catch (e) {
    return 0;
  }
});

// Draws an SVG document with the browser's SVG renderer into a w x h canvas
// filled with `background` (0xRRGGBB) first; returns 1 and the RGBA pixels in
// a new buffer, or 0. An SVG drawn as an image cannot load anything from
// outside the document: its text uses the fonts the browser's system has.
EM_ASYNC_JS(int, JsRasteriseSvg, (const char* svg, size_t size, int w, int h, int background, uint8_t** pixels), {
  let url = null;
  try {
    const blob = new Blob([HEAPU8.slice(svg, svg + size)], { type: 'image/svg+xml' });
    url = URL.createObjectURL(blob);
    const image = new Image();
    image.src = url;
    await image.decode();
    const canvas = new OffscreenCanvas(w, h);
    const context = canvas.getContext('2d', { colorSpace: 'srgb' });
    context.fillStyle = '#' + (background & 0xFFFFFF).toString(16).padStart(6, '0');
    context.fillRect(0, 0, w, h);
    context.drawImage(image, 0, 0, w, h);
    const rgba = context.getImageData(0, 0, w, h).data;
    const p = _malloc(rgba.length);
    HEAPU8.set(rgba, p);
    HEAPU32[pixels >> 2] = p;
    return 1;
  } catch (e) {
    return 0;
  } finally {
    if (url) URL.revokeObjectURL(url);
  }
});

Image RasteriseSvg(const MetafileSvg& picture) {
  const int w = picture.width, h = picture.height;
  if (!qlumen::PictureSizeAllowed(w, h)) BadPicture();
  uint8_t* rgba = nullptr;
  if (!JsRasteriseSvg(picture.svg.data(), picture.svg.size(), w, h, int(qlumen::kWindowBackground & 0xFFFFFF),
                      &rgba) ||
      !rgba)
    BadPicture();
  Image image(w, h, 0);
  const uint8_t* p = rgba;
  for (uint32_t& px : image.pixels) {
    px = OverBackground(p[0], p[1], p[2], 255);
    p += 4;
  }
  std::free(rgba);
  return image;
}

// Decodes with the browser; with `useAlpha`, alpha is laid over the
// background, without it every pixel is taken as opaque.
Image DecodeWithBrowser(const uint8_t* data, size_t size, const char* type, bool useAlpha) {
  uint8_t* rgba = nullptr;
  const int size2 = JsDecode(data, size, type, &rgba);
  if (size2 == 0 || !rgba) BadPicture();
  const int w = size2 >> 16, h = size2 & 0xFFFF;
  if (!qlumen::PictureSizeAllowed(w, h)) {
    std::free(rgba);
    BadPicture();
  }
  Image image(w, h, 0);
  const uint8_t* p = rgba;
  for (uint32_t& px : image.pixels) {
    px = OverBackground(p[0], p[1], p[2], useAlpha ? p[3] : 255);
    p += 4;
  }
  std::free(rgba);
  return image;
}

// A bitmap file's pixels are drawn with their stored colours, whatever their
// fourth byte or alpha mask holds. Browsers apply an alpha mask (and some the
// fourth byte of plain 32-bit rows), and the canvas keeps colours
// premultiplied, so the colour of a clear pixel would be lost. The browser is
// given a copy without alpha: a 32-bit bitmap of plain rows gets opaque fourth
// bytes, one with bit-field masks loses its alpha mask.
std::vector<uint8_t> BitmapWithoutAlpha(const uint8_t* d, size_t n) {
  std::vector<uint8_t> copy(d, d + n);
  if (n < 14 + 40) return copy;
  const uint32_t headerSize = Le32(d + 14);
  const uint16_t bits = Le16(d + 14 + 14);
  const uint32_t compression = Le32(d + 14 + 16);
  if (compression == 0 && bits == 32 && headerSize >= 40) {
    const int64_t w = int32_t(Le32(d + 18)), h0 = int32_t(Le32(d + 22));
    const uint64_t at = Le32(d + 10);
    const uint64_t rows = uint64_t(w > 0 ? w : 0) * uint64_t(h0 < 0 ? -h0 : h0) * 4;
    for (uint64_t i = at + 3; i < n && i < at + rows; i += 4) copy[i] = 255;
  } else if ((compression == 3 || compression == 6) && headerSize >= 56) {
    Put32(copy, 14 + 52, 0);
  } else if (compression == 6 && headerSize == 40 && n >= 14 + 40 + 16) {
    // Masks after a short header: red, green, blue, alpha.
    Put32(copy, 14 + 40 + 12, 0);
  }
  return copy;
}

// A JPEG file's pixels are drawn as stored, as on the desktop, while the
// browser turns them as an Exif orientation says. The browser is given a copy
// without the Exif segments before the scan data.
std::vector<uint8_t> JpegWithoutExif(const uint8_t* d, size_t n) {
  std::vector<uint8_t> copy(d, d + 2);
  size_t at = 2;
  while (n - at >= 4 && d[at] == 0xFF && d[at + 1] != 0xDA) {
    const size_t length = Be16(d + at + 2);
    if (length < 2 || length > n - at - 2) break;
    const bool exif = d[at + 1] == 0xE1 && length >= 8 && std::memcmp(d + at + 4, "Exif\0", 6) == 0;
    if (!exif) copy.insert(copy.end(), d + at, d + at + 2 + length);
    at += 2 + length;
  }
  copy.insert(copy.end(), d + at, d + n);
  return copy;
}

// `file` holds one bitmap entry (see picture_icons.hpp), at byte 22. An
// entry of 8 bits or fewer may keep a shorter colour table than its bits
// allow (its header's colour count says how long). Firefox's icon reader
// takes the table to be full length whatever the count, and so reads pixels
// and mask from the wrong place; the browser is given a copy whose table is
// filled up to full length with unused colours.
std::vector<uint8_t> IconEntryWithFullColourTable(const uint8_t* file, size_t size) {
  std::vector<uint8_t> copy(file, file + size);
  constexpr size_t kEntry = 22;
  if (size < kEntry + 40) return copy;
  const uint8_t* img = file + kEntry;
  const uint32_t headerSize = Le32(img), bits = Le16(img + 14), used = Le32(img + 32);
  if (bits == 0 || bits > 8 || used == 0 || used >= (1u << bits)) return copy;
  const uint64_t tableEnd = uint64_t(kEntry) + headerSize + uint64_t(used) * 4;
  if (headerSize < 40 || tableEnd > size) return copy;
  copy.insert(copy.begin() + std::ptrdiff_t(tableEnd), size_t((1u << bits) - used) * 4, 0);
  Put32(copy, kEntry + 32, 0);
  Put32(copy, 6 + 8, uint32_t(copy.size() - kEntry));  // the entry's size in the directory
  return copy;
}

// The browser's icon reader takes cursors too: it tells them by their header.
Image ReadIconEntryWithBrowser(const uint8_t* file, size_t size, bool) {
  const std::vector<uint8_t> full = IconEntryWithFullColourTable(file, size);
  return DecodeWithBrowser(full.data(), full.size(), "image/x-icon", true);
}

int Decode(int codec, const uint8_t* data, size_t size, Image* out) {
  try {
    switch (Codec(codec)) {
      case Codec::Bitmap: {
        const std::vector<uint8_t> opaque = BitmapWithoutAlpha(data, size);
        *out = DecodeWithBrowser(opaque.data(), opaque.size(), "image/bmp", false);
        return 0;
      }
      case Codec::Jpeg: {
        const std::vector<uint8_t> plain = JpegWithoutExif(data, size);
        *out = DecodeWithBrowser(plain.data(), plain.size(), "image/jpeg", false);
        return 0;
      }
      case Codec::IconOrCursor: *out = DecodeIconOrCursor(data, size, ReadIconEntryWithBrowser); return 0;
      case Codec::Emf: *out = RasteriseSvg(EmfToSvg(data, size)); return 0;
      default: return qlumen::kFailureBadPicture;
    }
  } catch (const qlumen::RunTimeFailureEx& f) {
    return f.number;
  }
}

int marker;

}  // namespace

extern "C" {

void* dlopen(const char* path, int) {
  const char* name = std::strrchr(path, '/');
  return std::strcmp(name ? name + 1 : path, kCodecModule) == 0 ? &marker : nullptr;
}

void* dlsym(void* module, const char* symbol) {
  if (module == &marker && std::strcmp(symbol, kCodecEntry) == 0) return reinterpret_cast<void*>(&Decode);
  return nullptr;
}

int dlclose(void*) { return 0; }

}  // extern "C"
