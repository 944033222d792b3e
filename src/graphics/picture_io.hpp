// Picture files: reading every supported format into an Image, writing
// Windows bitmaps and PNG files.
//
// Every picture that is read comes out opaque: transparent and translucent
// parts are laid over kWindowBackground, the colour of the loading buffer.
// Pictures wider or taller than kMaxPictureSide, or with more than
// kMaxPicturePixels pixels, are refused before their pixels are decoded.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/failure.hpp"
#include "graphics/page.hpp"

namespace qlumen {

constexpr int kMaxPictureSide = 16384;
constexpr int64_t kMaxPicturePixels = (int64_t(256) << 20) / 4;  // 256 MiB of 32-bit pixels

// Whether a picture of w x h pixels may be read: both sides at least 1 and
// within the limits above.
inline bool PictureSizeAllowed(int64_t w, int64_t h) {
  return w > 0 && h > 0 && w <= kMaxPictureSide && h <= kMaxPictureSide && w * h <= kMaxPicturePixels;
}

// The failure of a file that is not a picture we can read, as the metafile
// module returns it.
constexpr Failure::Number kFailureBadPicture = Failure::BadPicture;

// Writes the image as a 24-bit PNG file. Replaces an existing file only once
// the new one is complete. Returns false on any failure, and for an empty path
// (then nothing is written).
bool SavePngFile(const Image& image, const std::string& path);

// Writes the image as a 24-bit Windows bitmap (rows bottom up, each padded to
// a multiple of 4 bytes). Replaces an existing file only once the new one is
// complete. Throws RunTimeFailure BadPathName when the file cannot be created
// and DeviceIo when writing it fails.
void SaveBmpFile(const Image& image, const std::string& path);

// The bytes of those two files, for a caller that writes them itself;
// EncodePng gives an empty result when the image cannot be encoded.
std::vector<uint8_t> EncodePng(const Image& image);
std::vector<uint8_t> EncodeBmp(const Image& image);
// The largest picture file read: anything longer is no picture we accept.
constexpr size_t kMaxPictureFileBytes = size_t(512) << 20;

// Reads a PNG file of any colour type and bit depth, interlaced or not.
// Any failure (missing, damaged, not PNG, too large) gives no picture.
std::optional<Image> LoadPngPicture(const std::string& path);
std::optional<Image> DecodePng(const uint8_t* data, size_t size);

// The kinds of picture that DecodePicture tells apart by their content. The
// numbers cross into the metafile module; Gif stays the last.
enum class Codec : int { Bitmap = 1, Jpeg = 2, IconOrCursor = 3, Wmf = 4, Emf = 5, Gif = 6 };

// A reader of one kind of picture: decodes the whole file, or throws
// RunTimeFailure (BadPicture for data it cannot read).
using PictureDecoder = Image (*)(const uint8_t* data, size_t size);

// Makes `decode` the reader of `codec`, in place of the one before (nullptr:
// none, so such files are refused as no picture). Bitmaps, GIF, JPEG and
// icons have the engine's own readers from the start, the same on every
// platform; metafiles have none until the platform registers its own, as the
// native program and the browser build each do before a script runs.
void RegisterPictureDecoder(Codec codec, PictureDecoder decode);

// The kind of picture DecodePicture takes the bytes for, or none: the first
// bytes decide, whatever the file's name.
std::optional<Codec> CodecOf(const uint8_t* data, size_t size);
// Whether DecodePicture gives the bytes to a metafile reader (Wmf or Emf).
bool IsMetafile(const uint8_t* data, size_t size);

// Reads a picture by its content: Windows bitmaps (stored colours, whatever
// their alpha), GIF (first frame), JPEG, icons and cursors (the entry with
// the most colours), Windows metafiles and enhanced metafiles, each through
// the reader registered for it. A PNG file is not among them. Throws
// RunTimeFailure FileNotFound for a missing file, BadPathName for one that
// cannot be read, and BadPicture for anything that is not a readable picture.
Image LoadPicture(const std::string& path);
Image DecodePicture(const uint8_t* data, size_t size);

}  // namespace qlumen
