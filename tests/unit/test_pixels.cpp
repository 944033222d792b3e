// Pixel packing: every channel order puts each channel in its byte, reads
// back what it wrote, and alpha is laid over the background or ignored.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "graphics/pixels.hpp"

namespace qlumen {
namespace {

struct OrderCase {
  ChannelOrder order;
  int red, green, blue, alpha;  // byte of each channel in a pixel; alpha -1 for none
};

const OrderCase kOrders[] = {
    {ChannelOrder::Rgba, 0, 1, 2, 3},
    {ChannelOrder::Bgra, 2, 1, 0, 3},
    {ChannelOrder::Rgb, 0, 1, 2, -1},
    {ChannelOrder::Bgr, 2, 1, 0, -1},
};

// Random pixels, with stray bits above the colour, which the packing drops.
std::vector<uint32_t> RandomPixels(size_t count) {
  std::mt19937 random(7);
  std::vector<uint32_t> pixels(count);
  for (uint32_t& p : pixels) p = random();
  return pixels;
}

TEST(Pixels, EveryOrderPutsEachChannelInItsByteAndReadsItBack) {
  const std::vector<uint32_t> pixels = RandomPixels(1001);
  for (const OrderCase& c : kOrders) {
    SCOPED_TRACE(int(c.order));
    const int size = BytesPerPixel(c.order);
    std::vector<uint8_t> bytes(pixels.size() * size_t(size));
    ToRgba(pixels.data(), pixels.size(), bytes.data(), c.order);
    for (size_t i = 0; i < pixels.size(); ++i) {
      const uint8_t* b = bytes.data() + i * size_t(size);
      ASSERT_EQ(b[c.red], RedOf(pixels[i])) << i;
      ASSERT_EQ(b[c.green], GreenOf(pixels[i])) << i;
      ASSERT_EQ(b[c.blue], BlueOf(pixels[i])) << i;
      if (c.alpha >= 0) {
        ASSERT_EQ(b[c.alpha], 255) << i;
      }
    }
    std::vector<uint32_t> back(pixels.size());
    FromRgba(bytes.data(), bytes.size() / size_t(size), back.data(), c.order);
    for (size_t i = 0; i < pixels.size(); ++i) ASSERT_EQ(back[i], pixels[i] & 0xFFFFFF) << i;
  }
}

TEST(Pixels, AlphaIsLaidOverTheBackgroundOrIgnored) {
  static_assert(kWindowBackground == 0xFFFFFF);
  // Red, half-clear blue, clear green, in RGBA and BGRA.
  const uint8_t rgba[] = {255, 0, 0, 255, 0, 0, 255, 128, 0, 255, 0, 0};
  const uint8_t bgra[] = {0, 0, 255, 255, 255, 0, 0, 128, 0, 255, 0, 0};
  for (const uint8_t* bytes : {rgba, bgra}) {
    const ChannelOrder order = bytes == rgba ? ChannelOrder::Rgba : ChannelOrder::Bgra;
    uint32_t over[3], ignored[3];
    FromRgba(bytes, 3, over, order, AlphaUse::OverBackground);
    FromRgba(bytes, 3, ignored, order, AlphaUse::Ignore);
    EXPECT_EQ(over[0], 0xFF0000u);
    EXPECT_EQ(over[1], 0x7F7FFFu);
    EXPECT_EQ(over[2], 0xFFFFFFu);
    EXPECT_EQ(ignored[0], 0xFF0000u);
    EXPECT_EQ(ignored[1], 0x0000FFu);
    EXPECT_EQ(ignored[2], 0x00FF00u);
  }
}

}  // namespace
}  // namespace qlumen
