// JPEG reader (see jpeg.hpp): libjpeg-turbo with our own bounds on scans,
// scan work and memory, and CMYK turned into RGB.
#include "graphics/jpeg.hpp"

#include <climits>
#include <csetjmp>
#include <cstdio>  // before jpeglib.h, which uses FILE
#include <vector>

#include <jpeglib.h>

#include "graphics/picture_bytes.hpp"
#include "graphics/picture_io.hpp"
#include "graphics/pixels.hpp"

namespace qlumen {

namespace {

using pictures::BadPicture;
using pictures::Be16;

// The size in the first frame header, checked before the decoder is started.
void CheckJpegSize(const uint8_t* d, size_t n) {
  if (n < 3 || d[0] != 0xFF || d[1] != 0xD8) BadPicture();
  size_t at = 2;
  while (at + 4 <= n) {
    if (d[at] != 0xFF) BadPicture();
    uint8_t marker = d[at + 1];
    if (marker == 0xFF) {
      ++at;
      continue;
    }
    if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
      at += 2;
      continue;
    }
    size_t length = Be16(d + at + 2);
    bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (frame) {
      if (at + 9 > n || !PictureSizeAllowed(Be16(d + at + 7), Be16(d + at + 5))) BadPicture();
      return;
    }
    if (length < 2) BadPicture();
    at += 2 + length;
  }
  BadPicture();
}

// A progressive JPEG is read in scans, and every scan passes over all the
// blocks of its components, whether it holds data or not: a small file of
// thousands of empty scans over a large picture keeps the decoder busy for
// minutes. Encoders write about ten scans (the standard script for colour
// pictures has ten; a picture refined in every band and bit stays far
// below the limit); the work of all scans together is bounded as well, in
// blocks visited, so that a picture at the largest size we accept can still
// be read in a few dozen full passes (kMaxJpegScans, kMaxJpegScanBlocks).
// The decoder's own memory stays within kMaxJpegMemory. Most of it goes to the coefficients of a
// progressive picture, 2 bytes per pixel and component: 512 MiB for four
// full-size components of the largest picture we accept.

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
  // else comes out as RGB.
  const bool cmyk = cinfo->jpeg_color_space == JCS_CMYK || cinfo->jpeg_color_space == JCS_YCCK;
  cinfo->out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
  jpeg_start_decompress(cinfo);
  if (cinfo->output_components != (cmyk ? 4 : 3) || cinfo->output_width != cinfo->image_width ||
      cinfo->output_height != cinfo->image_height)
    return false;
  *image = Image(int(cinfo->output_width), int(cinfo->output_height), kWindowBackground);
  row->resize(size_t(cinfo->output_width) * size_t(cinfo->output_components));
  // Photoshop writes CMYK inverted, with its Adobe marker: 255 is no ink.
  const bool inverted = cinfo->saw_Adobe_marker;
  while (cinfo->output_scanline < cinfo->output_height) {
    const int y = int(cinfo->output_scanline);
    JSAMPROW rows[1] = {row->data()};
    if (jpeg_read_scanlines(cinfo, rows, 1) != 1) return false;
    uint32_t* dst = image->Row(y);
    const uint8_t* src = row->data();
    if (!cmyk) {
      FromRgba(src, cinfo->output_width, dst, ChannelOrder::Rgb);
      continue;
    }
    for (JDIMENSION x = 0; x < cinfo->output_width; ++x, src += 4) {
      uint32_t c = src[0], m = src[1], ye = src[2], k = src[3];
      if (!inverted) c = 255 - c, m = 255 - m, ye = 255 - ye, k = 255 - k;
      dst[x] = (c * k + 127) / 255 << 16 | (m * k + 127) / 255 << 8 | (ye * k + 127) / 255;
    }
  }
  jpeg_finish_decompress(cinfo);
  return true;
}

}  // namespace

Image DecodeJpeg(const uint8_t* d, size_t n) {
  CheckJpegSize(d, n);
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

}  // namespace qlumen
