// The picture readers that need the big libraries: bitmaps, icons and
// cursors through SDL_image (picture_icons.cpp chooses the entry and reads
// PNG and 32-bit entries, whose alpha SDL_image does not apply); JPEG
// through libjpeg-turbo, with its scans and memory bounded; Windows
// metafiles and enhanced metafiles as SVG (picture_metafile.cpp, through
// libwmf and libemf2svg), rasterised with librsvg. They form a module of
// their own that the program loads the first time it reads such a file, so
// that runs which never do so never load those libraries.
#include <SDL.h>
#include <SDL_image.h>
#include <librsvg/rsvg.h>

#include <climits>
#include <csetjmp>
#include <cstdint>
#include <cstdio>  // before jpeglib.h, which uses FILE
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <jpeglib.h>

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

// ---------------------------------------------------------------- JPEG

// A progressive JPEG is read in scans, and every scan passes over all the
// blocks of its components, whether it holds data or not: a small file of
// thousands of empty scans over a large picture keeps the decoder busy for
// minutes. Encoders write about ten scans (the standard script for colour
// pictures has ten; a picture refined in every band and bit stays far
// below the limit); the work of all scans together is bounded as well, in
// blocks visited, so that a picture at the largest size we accept can still
// be read in a few dozen full passes.
constexpr int kMaxJpegScans = 500;
constexpr uint64_t kMaxJpegScanBlocks = uint64_t(96) << 20;
// The decoder's own memory stays within this. Most of it goes to the
// coefficients of a progressive picture, 2 bytes per pixel and component:
// 512 MiB for four full-size components of the largest picture we accept.
constexpr long kMaxJpegMemory = long(640) << 20;

struct JpegErrors {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};

// Counts the scans as the decoder reaches them, with the blocks each covers,
// and stops the decoding once either passes its bound. The decoder calls it
// for every row of blocks it reads, so a new scan is seen before its data.
struct JpegWatch {
  jpeg_progress_mgr manager;
  int lastScan = 0;
  int scans = 0;
  uint64_t blocks = 0;
};

[[noreturn]] void JpegFail(j_common_ptr cinfo) {
  std::longjmp(reinterpret_cast<JpegErrors*>(cinfo->err)->jump, 1);
}

// Warnings (damaged data, an unusual order of scans) are not failures: the
// picture is drawn as far as it can be, as other readers draw it.
void JpegIgnoreMessage(j_common_ptr, int) {}

void JpegWatchScans(j_common_ptr common) {
  auto* cinfo = reinterpret_cast<j_decompress_ptr>(common);
  auto* watch = reinterpret_cast<JpegWatch*>(cinfo->progress);
  if (cinfo->input_scan_number == watch->lastScan) return;
  watch->lastScan = cinfo->input_scan_number;
  if (++watch->scans > kMaxJpegScans) JpegFail(common);
  for (int i = 0; i < cinfo->comps_in_scan; ++i) {
    const jpeg_component_info* c = cinfo->cur_comp_info[i];
    watch->blocks += uint64_t(c->width_in_blocks) * c->height_in_blocks;
  }
  if (watch->blocks > kMaxJpegScanBlocks) JpegFail(common);
}

// The part of the decoding that libjpeg may leave through JpegFail: nothing
// here owns memory, so the jump back skips no clean-up (the caller's
// objects are reached through pointers and freed by the caller). Returns
// false when the decoder gave up.
bool DecodeJpegInto(jpeg_decompress_struct* cinfo, JpegErrors* errors, JpegWatch* watch, const uint8_t* d,
                    size_t n, Image* image, std::vector<uint8_t>* row) {
  if (setjmp(errors->jump)) return false;
  jpeg_create_decompress(cinfo);
  cinfo->mem->max_memory_to_use = kMaxJpegMemory;
  watch->manager.progress_monitor = JpegWatchScans;
  cinfo->progress = &watch->manager;
  jpeg_mem_src(cinfo, d, static_cast<unsigned long>(n));
  if (jpeg_read_header(cinfo, TRUE) != JPEG_HEADER_OK) return false;
  if (!PictureSizeAllowed(cinfo->image_width, cinfo->image_height)) return false;
  // CMYK and YCCK come out as CMYK and are turned into RGB below; everything
  // else comes out as RGB with a spare byte, the layout of our pixels.
  const bool cmyk = cinfo->jpeg_color_space == JCS_CMYK || cinfo->jpeg_color_space == JCS_YCCK;
  cinfo->out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRX;
  jpeg_start_decompress(cinfo);
  if (cinfo->output_components != 4 || cinfo->output_width != cinfo->image_width ||
      cinfo->output_height != cinfo->image_height)
    return false;
  *image = Image(int(cinfo->output_width), int(cinfo->output_height), kWindowBackground);
  row->resize(size_t(cinfo->output_width) * 4);
  // Photoshop writes CMYK inverted, with its Adobe marker: 255 is no ink.
  const bool inverted = cinfo->saw_Adobe_marker;
  while (cinfo->output_scanline < cinfo->output_height) {
    const int y = int(cinfo->output_scanline);
    JSAMPROW rows[1] = {row->data()};
    if (jpeg_read_scanlines(cinfo, rows, 1) != 1) return false;
    uint32_t* dst = image->Row(y);
    const uint8_t* src = row->data();
    for (JDIMENSION x = 0; x < cinfo->output_width; ++x, src += 4) {
      if (!cmyk) {
        dst[x] = uint32_t(src[2]) << 16 | uint32_t(src[1]) << 8 | src[0];
        continue;
      }
      uint32_t c = src[0], m = src[1], ye = src[2], k = src[3];
      if (!inverted) c = 255 - c, m = 255 - m, ye = 255 - ye, k = 255 - k;
      dst[x] = (c * k + 127) / 255 << 16 | (m * k + 127) / 255 << 8 | (ye * k + 127) / 255;
    }
  }
  jpeg_finish_decompress(cinfo);
  return true;
}

Image DecodeJpeg(const uint8_t* d, size_t n) {
  if (n > ULONG_MAX) BadPicture();
  jpeg_decompress_struct cinfo{};
  JpegErrors errors{};
  JpegWatch watch;
  cinfo.err = jpeg_std_error(&errors.manager);
  errors.manager.error_exit = JpegFail;
  errors.manager.emit_message = JpegIgnoreMessage;
  Image image;
  std::vector<uint8_t> row;
  const bool ok = DecodeJpegInto(&cinfo, &errors, &watch, d, n, &image, &row);
  jpeg_destroy_decompress(&cinfo);
  if (!ok) BadPicture();
  return image;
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
      case Codec::Jpeg: *out = DecodeJpeg(d, n); return 0;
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
