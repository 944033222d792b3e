// The picture readers of the browser build. The desktop loads its readers for
// bitmaps and JPEG (SDL_image), icons and metafiles as a module; the browser
// build has no modules, so the module lookup finds this entry instead, which
// hands bitmaps and JPEG to the browser's own image decoder. Icons, cursors
// and metafiles are not read here yet (the run-time failure of a file that is
// not a picture).
#include <dlfcn.h>
#include <emscripten.h>

#include <cstdlib>
#include <cstring>

#include "graphics/picture_bytes.hpp"
#include "graphics/picture_io.hpp"

namespace {

using qlumen::Image;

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

int Decode(int codec, const uint8_t* data, size_t size, Image* out) {
  using qlumen::pictures::Codec;
  const char* type = Codec(codec) == Codec::Bitmap ? "image/bmp" : Codec(codec) == Codec::Jpeg ? "image/jpeg" : nullptr;
  if (!type) return qlumen::kFailureBadPicture;
  uint8_t* rgba = nullptr;
  const int size2 = JsDecode(data, size, type, &rgba);
  if (size2 == 0 || !rgba) return qlumen::kFailureBadPicture;
  const int w = size2 >> 16, h = size2 & 0xFFFF;
  if (!qlumen::PictureSizeAllowed(w, h)) {
    std::free(rgba);
    return qlumen::kFailureBadPicture;
  }
  *out = Image(w, h, 0);
  const uint8_t* p = rgba;
  for (uint32_t& px : out->pixels) {
    px = qlumen::pictures::OverBackground(p[0], p[1], p[2], p[3]);
    p += 4;
  }
  std::free(rgba);
  return 0;
}

int marker;

}  // namespace

extern "C" {

void* dlopen(const char* path, int) {
  const char* name = std::strrchr(path, '/');
  return std::strcmp(name ? name + 1 : path, qlumen::pictures::kCodecModule) == 0 ? &marker : nullptr;
}

void* dlsym(void* module, const char* symbol) {
  if (module == &marker && std::strcmp(symbol, qlumen::pictures::kCodecEntry) == 0)
    return reinterpret_cast<void*>(&Decode);
  return nullptr;
}

int dlclose(void*) { return 0; }

}  // extern "C"
