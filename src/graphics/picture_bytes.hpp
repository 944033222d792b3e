// Byte-level helpers shared by the picture readers of the program and of the
// metafile module (metafile_module.cpp): little- and big-endian fields and
// the signatures that choose a reader.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/failure.hpp"
#include "graphics/page.hpp"
#include "graphics/picture_io.hpp"
#include "graphics/pixels.hpp"

namespace qlumen::pictures {

[[noreturn]] inline void BadPicture() { RunTimeFailure(Failure::BadPicture); }

inline uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
inline uint32_t Le32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline uint16_t Be16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }
inline void Put16(std::vector<uint8_t>& out, size_t at, uint32_t v) {
  out[at] = uint8_t(v);
  out[at + 1] = uint8_t(v >> 8);
}
inline void Put32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + i] = uint8_t(v >> (8 * i));
}

inline bool IsPng(const uint8_t* d, size_t n) {
  static const uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  return n >= 8 && std::memcmp(d, kPngSignature, 8) == 0;
}

inline bool IsWmf(const uint8_t* d, size_t n) {
  if (n >= 22 && Le32(d) == 0x9AC6CDD7) return true;
  return n >= 18 && (Le16(d) == 1 || Le16(d) == 2) && Le16(d + 2) == 9 &&
         (Le16(d + 4) == 0x100 || Le16(d + 4) == 0x300);
}

inline bool IsEmf(const uint8_t* d, size_t n) { return n >= 88 && Le32(d) == 1 && Le32(d + 40) == 0x464D4520; }

// The metafile module's one entry point (metafile_module.cpp): decodes a
// picture of the codec given into *out, or returns the number of the
// run-time failure that reading raised.
using ModuleEntry = int (*)(int codec, const uint8_t* data, size_t size, Image* out);
constexpr const char kMetafileModule[] = "qlumen-pictures.so";
constexpr const char kMetafileModuleEntry[] = "qlumen_decode_picture";

}  // namespace qlumen::pictures
