// Pages: contiguous 32-bit pixel buffers (0x00RRGGBB) with their settings.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace qlumen {

// Colours inside the graphics layer are 0x00RRGGBB.
inline uint32_t Rgb(int r, int g, int b) { return (uint32_t(r) << 16) | (uint32_t(g) << 8) | uint32_t(b); }
inline int RedOf(uint32_t c) { return (c >> 16) & 0xFF; }
inline int GreenOf(uint32_t c) { return (c >> 8) & 0xFF; }
inline int BlueOf(uint32_t c) { return c & 0xFF; }

constexpr uint32_t kBlack = 0x000000;
constexpr uint32_t kWhite = 0xFFFFFF;
// The window-background and window-text colours of the usual colour scheme.
constexpr uint32_t kWindowBackground = 0xFFFFFF;
constexpr uint32_t kWindowText = 0x000000;

// All eight pages together hold at most this many pixels (256 MiB): eight
// full-HD pages fit four times over, while /screen's largest sizes
// (32767 x 32767, 4 GiB a page) would exhaust the machine. /screen beyond it
// is run-time failure 7 (out of memory).
constexpr int64_t kPagePixelBudget = int64_t(64) << 20;

struct Image {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;  // width * height, row after row, top row first

  Image() = default;
  Image(int w, int h, uint32_t fill) : width(w), height(h), pixels(size_t(w) * h, fill) {}
  uint32_t* Row(int y) { return pixels.data() + size_t(y) * width; }
  const uint32_t* Row(int y) const { return pixels.data() + size_t(y) * width; }
  bool Contains(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
};

struct PageFont {
  std::string face;  // UTF-8 face name as the script gave it
  int size = 12;     // points
  bool bold = false;
  bool italic = false;
};

struct Page {
  Image image;
  uint32_t backColour = kWindowBackground;
  uint32_t drawColour = kWindowText;
  PageFont font;
  int textX = 0;
  int textY = 0;
};

}  // namespace qlumen
