// Picture files: PNG through libspng; bitmaps, GIF, JPEG, icons and cursors
// through the engine's own readers (bmp.cpp, gif.cpp, jpeg.cpp,
// picture_icons.cpp); metafiles through the readers the platform registers.
// The bitmap writer is our own: the format is a fixed header and rows.
#include "graphics/picture_io.hpp"

#include <fcntl.h>
#include <spng.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <vector>

#include "core/failure.hpp"
#include "core/paths.hpp"
#include "graphics/bmp.hpp"
#include "graphics/gif.hpp"
#include "graphics/jpeg.hpp"
#include "graphics/picture_bytes.hpp"
#include "graphics/picture_icons.hpp"
#include "graphics/pixels.hpp"

namespace qlumen {

namespace {

using namespace pictures;

// ---------------------------------------------------------------- writing

// Writes all `size` bytes, going on after interrupted writes.
bool WriteAll(int fd, const void* data, size_t size) {
  const auto* p = static_cast<const uint8_t*>(data);
  for (size_t left = size; left > 0;) {
    ssize_t n = write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    left -= size_t(n);
  }
  return true;
}

// Writes bytes to a new file beside `path`, then renames it over `path`, so
// an existing file is only replaced by a complete one. Returns 0 on success,
// the opening failure when the file cannot be created or put in place, and
// DeviceIo when writing fails.
int WriteFileSafely(const std::string& path, const void* data, size_t size) {
  static unsigned counter = 0;
  std::string temp;
  int fd = -1;
  // A device or pipe named on the command line (--screenshot /dev/stdout) is
  // written in place: renaming a new file over it would replace the device.
  struct stat st;
  if (stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
    fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return FileFailure(errno, FileUse::Create, path);
    bool written = WriteAll(fd, data, size);
    if (!written) {
      int err = errno;
      close(fd);
      return FileFailure(err, FileUse::Write);
    }
    return close(fd) == 0 ? 0 : int(FileFailure(errno, FileUse::Write));
  }
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temp = path + ".tmp" + std::to_string(getpid()) + "_" + std::to_string(counter++);
    fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) return FileFailure(errno, FileUse::Create, path);
  }
  if (fd < 0) return FileFailure(EEXIST, FileUse::Create, path);
  if (!WriteAll(fd, data, size) || close(fd) != 0) {
    int err = errno;
    close(fd);
    unlink(temp.c_str());
    return FileFailure(err, FileUse::Write);
  }
  if (rename(temp.c_str(), path.c_str()) != 0) {
    int err = errno;
    unlink(temp.c_str());
    return FileFailure(err, FileUse::Create, path);
  }
  return 0;
}


// ---------------------------------------------------------------- PNG

struct SpngFree {
  void operator()(spng_ctx* c) const { spng_ctx_free(c); }
};
using SpngPtr = std::unique_ptr<spng_ctx, SpngFree>;

// Decodes the PNG that `ctx` has been given as input.
std::optional<Image> DecodeWithSpng(spng_ctx* ctx) {
  if (spng_set_image_limits(ctx, kMaxPictureSide, kMaxPictureSide) != 0) return std::nullopt;
  // Ancillary chunks (text, ICC profiles) never take more than this much memory.
  if (spng_set_chunk_limits(ctx, size_t(16) << 20, size_t(64) << 20) != 0) return std::nullopt;
  spng_ihdr ihdr;
  if (spng_get_ihdr(ctx, &ihdr) != 0) return std::nullopt;
  if (!PictureSizeAllowed(ihdr.width, ihdr.height)) return std::nullopt;
  size_t size = 0;
  if (spng_decoded_image_size(ctx, SPNG_FMT_RGBA8, &size) != 0) return std::nullopt;
  std::vector<uint8_t> rgba(size);
  if (spng_decode_image(ctx, rgba.data(), rgba.size(), SPNG_FMT_RGBA8, SPNG_DECODE_TRNS) != 0) return std::nullopt;
  Image image(int(ihdr.width), int(ihdr.height), kWindowBackground);
  FromRgba(rgba.data(), image.pixels.size(), image.pixels.data(), ChannelOrder::Rgba, AlphaUse::OverBackground);
  return image;
}

// ---------------------------------------------------------------- files

// Reads a whole file. Throws FileNotFound when it does not exist, BadPathName
// when it cannot be read, and BadPicture when it is far too large to be a
// picture we accept.
std::vector<uint8_t> ReadWholeFile(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    RunTimeFailure(FileFailure(errno, FileUse::Load, path));
  }
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    RunTimeFailure(Failure::BadPathName);
  }
  if (uint64_t(st.st_size) > kMaxPictureFileBytes) {
    close(fd);
    BadPicture();
  }
  std::vector<uint8_t> data(size_t(st.st_size));
  size_t got = 0;
  while (got < data.size()) {
    ssize_t n = read(fd, data.data() + got, data.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      close(fd);
      RunTimeFailure(Failure::BadPathName);
    }
    if (n == 0) break;
    got += size_t(n);
  }
  close(fd);
  data.resize(got);
  return data;
}

// ---------------------------------------------------------------- readers

// The reader of each Codec, by its number; the engine's own from the start.
using DecoderTable = std::array<PictureDecoder, size_t(Codec::Gif) + 1>;
DecoderTable& Decoders() {
  static DecoderTable decoders = [] {
    DecoderTable d{};
    d[size_t(Codec::Bitmap)] = DecodeBmp;
    d[size_t(Codec::Gif)] = DecodeGif;
    d[size_t(Codec::Jpeg)] = DecodeJpeg;
    d[size_t(Codec::IconOrCursor)] = DecodeIconOrCursor;
    return d;
  }();
  return decoders;
}

Image DecodeAs(Codec codec, const uint8_t* d, size_t n) {
  const PictureDecoder decode = Decoders()[size_t(codec)];
  if (!decode) BadPicture();
  return decode(d, n);
}

}  // namespace

// ---------------------------------------------------------------- public

bool SavePngFile(const Image& image, const std::string& path) {
  if (path.empty()) return false;
  std::vector<uint8_t> png = EncodePng(image);
  return !png.empty() && WriteFileSafely(path, png.data(), png.size()) == 0;
}

std::vector<uint8_t> EncodePng(const Image& image) {
  if (image.width <= 0 || image.height <= 0) return {};
  if (image.pixels.size() != size_t(image.width) * image.height) return {};
  std::vector<uint8_t> rgb(size_t(image.width) * image.height * 3);
  ToRgba(image.pixels.data(), image.pixels.size(), rgb.data(), ChannelOrder::Rgb);
  SpngPtr ctx(spng_ctx_new(SPNG_CTX_ENCODER));
  if (!ctx) return {};
  spng_set_option(ctx.get(), SPNG_ENCODE_TO_BUFFER, 1);
  spng_ihdr ihdr{};
  ihdr.width = uint32_t(image.width);
  ihdr.height = uint32_t(image.height);
  ihdr.bit_depth = 8;
  ihdr.color_type = SPNG_COLOR_TYPE_TRUECOLOR;
  if (spng_set_ihdr(ctx.get(), &ihdr) != 0) return {};
  if (spng_encode_image(ctx.get(), rgb.data(), rgb.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE) != 0) return {};
  size_t length = 0;
  int error = 0;
  void* png = spng_get_png_buffer(ctx.get(), &length, &error);
  if (!png || error != 0) {
    std::free(png);
    return {};
  }
  std::vector<uint8_t> out(static_cast<uint8_t*>(png), static_cast<uint8_t*>(png) + length);
  std::free(png);
  return out;
}

void SaveBmpFile(const Image& image, const std::string& path) {
  std::vector<uint8_t> out = EncodeBmp(image);
  int result = WriteFileSafely(path, out.data(), out.size());
  if (result != 0) RunTimeFailure(Failure::Number(result));
}

std::vector<uint8_t> EncodeBmp(const Image& image) {
  const size_t stride = (size_t(image.width) * 3 + 3) & ~size_t(3);
  const size_t dataSize = stride * size_t(image.height);
  std::vector<uint8_t> out(54 + dataSize, 0);
  out[0] = 'B';
  out[1] = 'M';
  Put32(out, 2, uint32_t(out.size()));
  Put32(out, 10, 54);
  Put32(out, 14, 40);
  Put32(out, 18, uint32_t(image.width));
  Put32(out, 22, uint32_t(image.height));  // positive: the bottom row comes first
  Put16(out, 26, 1);
  Put16(out, 28, 24);
  Put32(out, 34, uint32_t(dataSize));
  Put32(out, 38, 3780);  // 96 dpi in pixels per metre
  Put32(out, 42, 3780);
  for (int y = 0; y < image.height; ++y) {
    ToRgba(image.Row(y), size_t(image.width), out.data() + 54 + stride * size_t(image.height - 1 - y),
           ChannelOrder::Bgr);
  }
  return out;
}

std::optional<Image> DecodePng(const uint8_t* data, size_t size) {
  if (!IsPng(data, size)) return std::nullopt;
  SpngPtr ctx(spng_ctx_new(0));
  if (!ctx) return std::nullopt;
  if (spng_set_png_buffer(ctx.get(), data, size) != 0) return std::nullopt;
  return DecodeWithSpng(ctx.get());
}

std::optional<Image> LoadPngPicture(const std::string& path) {
  if (path.empty()) return std::nullopt;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return std::nullopt;
  std::optional<Image> image;
  SpngPtr ctx(spng_ctx_new(0));
  if (ctx && spng_set_png_file(ctx.get(), f) == 0) image = DecodeWithSpng(ctx.get());
  ctx.reset();
  std::fclose(f);
  return image;
}

void RegisterPictureDecoder(Codec codec, PictureDecoder decode) { Decoders()[size_t(codec)] = decode; }

std::optional<Codec> CodecOf(const uint8_t* d, size_t n) {
  if (n >= 2 && d[0] == 'B' && d[1] == 'M') return Codec::Bitmap;
  if (n >= 6 && std::memcmp(d, "GIF8", 4) == 0) return Codec::Gif;
  if (n >= 3 && d[0] == 0xFF && d[1] == 0xD8 && d[2] == 0xFF) return Codec::Jpeg;
  if (n >= 6 && Le16(d) == 0 && (Le16(d + 2) == 1 || Le16(d + 2) == 2)) return Codec::IconOrCursor;
  if (IsWmf(d, n)) return Codec::Wmf;
  if (IsEmf(d, n)) return Codec::Emf;
  return std::nullopt;
}

bool IsMetafile(const uint8_t* d, size_t n) {
  const std::optional<Codec> codec = CodecOf(d, n);
  return codec == Codec::Wmf || codec == Codec::Emf;
}

Image DecodePicture(const uint8_t* d, size_t n) {
  // PNG is read only under a name ending in ".png" (LoadPngPicture); here it
  // is refused like any other file that is not a picture.
  const std::optional<Codec> codec = CodecOf(d, n);
  if (!codec) BadPicture();
  return DecodeAs(*codec, d, n);
}

Image LoadPicture(const std::string& path) {
  std::vector<uint8_t> data = ReadWholeFile(path);
  return DecodePicture(data.data(), data.size());
}

}  // namespace qlumen
