// The picture readers that need the big libraries: bitmaps, JPEG, icons and
// cursors through SDL_image (picture_icons.cpp chooses the entry and reads
// PNG and 32-bit entries, whose alpha SDL_image does not apply); Windows
// metafiles and enhanced metafiles as SVG (picture_metafile.cpp, through
// libwmf and libemf2svg), rasterised with librsvg. They form a module of
// their own that the program loads the first time it reads such a file, so
// that runs which never do so never load those libraries.
#include <SDL.h>
#include <SDL_image.h>
#include <librsvg/rsvg.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "core/failure.hpp"
#include "graphics/picture_bytes.hpp"
#include "graphics/picture_icons.hpp"
#include "graphics/picture_io.hpp"
#include "graphics/picture_metafile.hpp"

namespace qlumen {

namespace {

using namespace pictures;

// ---------------------------------------------------------------- SDL_image

struct SurfaceFree {
  void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceFree>;

// Decodes with SDL_image's reader for `type`. With `useAlpha`, alpha and
// colour keys are laid over the background; without it every pixel keeps its
// stored colour (bitmap files are drawn that way, whatever their fourth byte
// or alpha mask holds).
Image DecodeWithSdl(const uint8_t* data, size_t size, const char* type, bool useAlpha) {
  if (size > size_t(INT32_MAX)) BadPicture();
  SDL_RWops* rw = SDL_RWFromConstMem(data, int(size));
  if (!rw) BadPicture();
  SurfacePtr loaded(IMG_LoadTyped_RW(rw, 1, type));
  if (!loaded) BadPicture();
  if (!PictureSizeAllowed(loaded->w, loaded->h)) BadPicture();
  SurfacePtr argb(SDL_ConvertSurfaceFormat(loaded.get(), SDL_PIXELFORMAT_ARGB8888, 0));
  if (!argb) BadPicture();
  Image image(argb->w, argb->h, kWindowBackground);
  if (SDL_MUSTLOCK(argb.get())) SDL_LockSurface(argb.get());
  for (int y = 0; y < argb->h; ++y) {
    const auto* src = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(argb->pixels) + size_t(y) * argb->pitch);
    uint32_t* dst = image.Row(y);
    for (int x = 0; x < argb->w; ++x) {
      uint32_t p = src[x];
      dst[x] = OverBackground(p >> 16 & 0xFF, p >> 8 & 0xFF, p & 0xFF, useAlpha ? p >> 24 : 255);
    }
  }
  if (SDL_MUSTLOCK(argb.get())) SDL_UnlockSurface(argb.get());
  return image;
}

// The bitmap entries of icons and cursors that picture_icons.cpp leaves to
// SDL_image, given as a file holding only that entry.
Image ReadIconEntryWithSdl(const uint8_t* file, size_t size, bool cursor) {
  return DecodeWithSdl(file, size, cursor ? "CUR" : "ICO", true);
}

// ---------------------------------------------------------------- metafiles

struct GFree {
  void operator()(void* p) const { g_object_unref(p); }
};

// Rasterises an SVG document at 96 dpi into a w x h picture over the background.
Image RasteriseSvg(const std::string& svg, int w, int h) {
  if (!PictureSizeAllowed(w, h)) BadPicture();
  GError* error = nullptr;
  std::unique_ptr<RsvgHandle, GFree> handle(
      rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(svg.data()), svg.size(), &error));
  if (error) g_error_free(error);
  if (!handle) BadPicture();
  rsvg_handle_set_dpi(handle.get(), 96.0);
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    BadPicture();
  }
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgb(cr, RedOf(kWindowBackground) / 255.0, GreenOf(kWindowBackground) / 255.0,
                       BlueOf(kWindowBackground) / 255.0);
  cairo_paint(cr);
  RsvgRectangle viewport{0, 0, double(w), double(h)};
  gboolean ok = rsvg_handle_render_document(handle.get(), cr, &viewport, &error);
  if (error) g_error_free(error);
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  if (!ok) {
    cairo_surface_destroy(surface);
    BadPicture();
  }
  Image image(w, h, kWindowBackground);
  const uint8_t* base = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < h; ++y) {
    const auto* src = reinterpret_cast<const uint32_t*>(base + size_t(y) * stride);
    uint32_t* dst = image.Row(y);
    for (int x = 0; x < w; ++x) dst[x] = src[x] & 0xFFFFFF;
  }
  cairo_surface_destroy(surface);
  return image;
}

}  // namespace

}  // namespace qlumen

extern "C" __attribute__((visibility("default"))) int qlumen_decode_picture(int codec, const uint8_t* d,
                                                                            size_t n, qlumen::Image* out) {
  using namespace qlumen;
  using pictures::Codec;
  try {
    switch (Codec(codec)) {
      case Codec::Bitmap: *out = DecodeWithSdl(d, n, "BMP", false); return 0;
      case Codec::Jpeg: *out = DecodeWithSdl(d, n, "JPG", false); return 0;
      case Codec::IconOrCursor: *out = DecodeIconOrCursor(d, n, ReadIconEntryWithSdl); return 0;
      case Codec::Wmf: {
        const pictures::MetafileSvg picture = pictures::WmfToSvg(d, n);
        *out = RasteriseSvg(picture.svg, picture.width, picture.height);
        return 0;
      }
      case Codec::Emf: {
        const pictures::MetafileSvg picture = pictures::EmfToSvg(d, n);
        *out = RasteriseSvg(picture.svg, picture.width, picture.height);
        return 0;
      }
      default: return kFailureBadPicture;
    }
  } catch (const RunTimeFailureEx& f) {
    return f.number;
  }
}
