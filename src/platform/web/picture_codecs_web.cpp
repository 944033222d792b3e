// The picture readers of the browser build. Bitmaps, GIF, JPEG, icons and
// cursors are read by the engine's own readers, as on the desktop; enhanced
// metafiles are turned into SVG by the same code as on the desktop
// (picture_metafile.cpp), which the browser's own SVG renderer draws at the
// desktop's pixel size.
#include "platform/web/picture_codecs_web.hpp"

#include <emscripten.h>

#include <cstdlib>

#include "graphics/picture_bytes.hpp"
#include "graphics/picture_io.hpp"
#include "graphics/picture_metafile.hpp"
#include "graphics/pixels.hpp"

namespace qlumen {

namespace {

using namespace pictures;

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

Image DecodeEmf(const uint8_t* data, size_t size) {
  const MetafileSvg picture = EmfToSvg(data, size);
  const int w = picture.width, h = picture.height;
  if (!PictureSizeAllowed(w, h)) BadPicture();
  uint8_t* rgba = nullptr;
  if (!JsRasteriseSvg(picture.svg.data(), picture.svg.size(), w, h, int(kWindowBackground & 0xFFFFFF), &rgba) ||
      !rgba)
    BadPicture();
  // The canvas was filled with the background first: every pixel is opaque.
  Image image(w, h, 0);
  FromRgba(rgba, image.pixels.size(), image.pixels.data(), ChannelOrder::Rgba, AlphaUse::Ignore);
  std::free(rgba);
  return image;
}

}  // namespace

void RegisterBrowserPictureDecoders() { RegisterPictureDecoder(Codec::Emf, DecodeEmf); }

}  // namespace qlumen
