// The desktop's metafile readers: Windows metafiles and enhanced metafiles
// turned into SVG (picture_metafile.cpp, through libwmf and libemf2svg) and
// rasterised with librsvg. They need big libraries, so they form a module of
// their own that the native program loads the first time it reads a
// metafile (src/platform/metafile_loader.cpp): runs that never do so never
// load those libraries.
#include <librsvg/rsvg.h>

#include <cstdint>
#include <memory>
#include <string>

#include "core/failure.hpp"
#include "graphics/picture_bytes.hpp"
#include "graphics/picture_io.hpp"
#include "graphics/picture_metafile.hpp"

namespace qlumen {

namespace {

using namespace pictures;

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
  try {
    switch (Codec(codec)) {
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
