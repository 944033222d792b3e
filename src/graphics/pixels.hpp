// Pixel packing between the pages' pixels (32-bit words 0x00RRGGBB) and the
// rows of bytes that files, libraries and screens exchange: the one place
// where colours are taken apart into bytes or put together from them.
#pragma once
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "graphics/page.hpp"

namespace qlumen {

// The order of the channel bytes of one pixel. The four-byte orders carry an
// alpha byte (written as 255, opaque); the three-byte ones have none.
enum class ChannelOrder { Rgba, Bgra, Rgb, Bgr };

// How FromRgba takes a four-byte order's alpha byte: laid over the window
// background (kWindowBackground), or not at all (every pixel is drawn in its
// stored colour, as bitmap files are).
enum class AlphaUse { OverBackground, Ignore };

constexpr int BytesPerPixel(ChannelOrder order) {
  return order == ChannelOrder::Rgba || order == ChannelOrder::Bgra ? 4 : 3;
}

// One colour channel c with alpha a (0-255) laid over the background channel bg.
inline uint32_t Over(uint32_t c, uint32_t a, uint32_t bg) { return (c * a + bg * (255 - a) + 127) / 255; }

// One pixel from its channels, with alpha a laid over the window background.
inline uint32_t OverBackground(uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
  if (a == 255) return r << 16 | g << 8 | b;
  return Over(r, a, uint32_t(RedOf(kWindowBackground))) << 16 | Over(g, a, uint32_t(GreenOf(kWindowBackground))) << 8 |
         Over(b, a, uint32_t(BlueOf(kWindowBackground)));
}

// Writes `count` pixels as bytes in `order` to `out` (count times
// BytesPerPixel(order) bytes).
inline void ToRgba(const uint32_t* pixels, size_t count, uint8_t* out, ChannelOrder order = ChannelOrder::Rgba) {
  switch (order) {
    case ChannelOrder::Bgra:
      if constexpr (std::endian::native == std::endian::little) {
        // Blue, green, red, alpha in memory is the word 0xAARRGGBB here.
        for (size_t i = 0; i < count; ++i) {
          const uint32_t word = pixels[i] | 0xFF000000u;
          std::memcpy(out + 4 * i, &word, 4);
        }
        return;
      }
      for (size_t i = 0; i < count; ++i, out += 4) {
        out[0] = uint8_t(pixels[i]), out[1] = uint8_t(pixels[i] >> 8), out[2] = uint8_t(pixels[i] >> 16);
        out[3] = 255;
      }
      return;
    case ChannelOrder::Rgba:
      for (size_t i = 0; i < count; ++i, out += 4) {
        out[0] = uint8_t(pixels[i] >> 16), out[1] = uint8_t(pixels[i] >> 8), out[2] = uint8_t(pixels[i]);
        out[3] = 255;
      }
      return;
    case ChannelOrder::Rgb:
      for (size_t i = 0; i < count; ++i, out += 3) {
        out[0] = uint8_t(pixels[i] >> 16), out[1] = uint8_t(pixels[i] >> 8), out[2] = uint8_t(pixels[i]);
      }
      return;
    case ChannelOrder::Bgr:
      for (size_t i = 0; i < count; ++i, out += 3) {
        out[0] = uint8_t(pixels[i]), out[1] = uint8_t(pixels[i] >> 8), out[2] = uint8_t(pixels[i] >> 16);
      }
      return;
  }
}

namespace pixels_detail {

// One channel order's loop, with its byte places known to the compiler.
template <int Step, int R, int B, bool Alpha>
inline void FromBytes(const uint8_t* in, size_t count, uint32_t* pixels) {
  for (size_t i = 0; i < count; ++i, in += Step) {
    if constexpr (Alpha) {
      pixels[i] = OverBackground(in[R], in[1], in[B], in[3]);
    } else {
      pixels[i] = uint32_t(in[R]) << 16 | uint32_t(in[1]) << 8 | in[B];
    }
  }
}

}  // namespace pixels_detail

// Reads `count` pixels of bytes in `order` from `in` into `pixels`; a
// four-byte order's alpha is used as `alpha` says.
inline void FromRgba(const uint8_t* in, size_t count, uint32_t* pixels, ChannelOrder order = ChannelOrder::Rgba,
                     AlphaUse alpha = AlphaUse::OverBackground) {
  using namespace pixels_detail;
  const bool over = alpha == AlphaUse::OverBackground;
  switch (order) {
    case ChannelOrder::Rgba:
      return over ? FromBytes<4, 0, 2, true>(in, count, pixels) : FromBytes<4, 0, 2, false>(in, count, pixels);
    case ChannelOrder::Bgra:
      return over ? FromBytes<4, 2, 0, true>(in, count, pixels) : FromBytes<4, 2, 0, false>(in, count, pixels);
    case ChannelOrder::Rgb: return FromBytes<3, 0, 2, false>(in, count, pixels);
    case ChannelOrder::Bgr: return FromBytes<3, 2, 0, false>(in, count, pixels);
  }
}

}  // namespace qlumen
