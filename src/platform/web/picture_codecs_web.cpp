// The picture readers of the browser build. Bitmaps, GIF, JPEG, icons and
// cursors are read by the engine's own readers, as on the desktop. Metafiles
// are shown from the drawings the export made of them with the desktop's own
// readers (qlumen --render-picture): a game ships its metafiles and cannot
// write new ones, so every metafile a script loads has been drawn, and the
// browser shows exactly the desktop's pixels without a metafile converter of
// its own.
#include "platform/web/picture_codecs_web.hpp"

#include <fcntl.h>
#include <sha2.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "core/failure.hpp"
#include "core/game_files.hpp"
#include "graphics/picture_bytes.hpp"
#include "graphics/picture_io.hpp"

namespace qlumen {

namespace {

using pictures::BadPicture;

// Reads a whole small file of the engine's own folder; nothing when it does
// not exist or cannot be read.
std::optional<std::string> ReadEngineFile(const std::string& path, size_t limit) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string bytes;
  const int err = ReadWhole(fd, limit, bytes);
  close(fd);
  if (err != 0) return std::nullopt;
  return bytes;
}

Image DecodeDrawnMetafile(const uint8_t* data, size_t size) {
  SHA2_CTX context;
  uint8_t digest[SHA256_DIGEST_LENGTH];
  SHA256Init(&context);
  SHA256Update(&context, data, size);
  SHA256Final(digest, &context);
  std::string base = kDrawnMetafileFolder;
  for (uint8_t b : digest) {
    base += "0123456789abcdef"[b >> 4];
    base += "0123456789abcdef"[b & 15];
  }
  if (std::optional<std::string> png = ReadEngineFile(base + ".png", kMaxPictureFileBytes)) {
    std::optional<Image> image = DecodePng(reinterpret_cast<const uint8_t*>(png->data()), png->size());
    if (!image) BadPicture();
    return std::move(*image);
  }
  // A metafile the desktop cannot read either: the failure it reported.
  if (std::optional<std::string> marker = ReadEngineFile(base + ".failure", 32)) {
    char* end = nullptr;
    errno = 0;
    const long number = std::strtol(marker->c_str(), &end, 10);
    if (errno == 0 && end != marker->c_str() && number > 0 && number <= INT_MAX)
      RunTimeFailure(Failure::Number(number));
  }
  // No drawing: a metafile that was not exported with the game.
  BadPicture();
}

}  // namespace

void RegisterBrowserPictureDecoders() {
  RegisterPictureDecoder(Codec::Wmf, DecodeDrawnMetafile);
  RegisterPictureDecoder(Codec::Emf, DecodeDrawnMetafile);
}

}  // namespace qlumen
