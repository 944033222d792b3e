// Pages: contiguous 32-bit pixel buffers (0x00RRGGBB) with their settings.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <new>
#include <string>
#include <utility>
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

// The room of a picture's pixels, taken zeroed from the system: a new page
// that is all black (the screen at start-up) touches none of its memory
// until it is drawn on, which matters most to runs that never draw. A pixel
// made without a value is left as its room has it, 0 in new room.
template <typename T>
struct ZeroedRoom {
  using value_type = T;
  ZeroedRoom() = default;
  template <typename U>
  ZeroedRoom(const ZeroedRoom<U>&) {}
  T* allocate(size_t n) {
    void* p = std::calloc(n ? n : 1, sizeof(T));
    if (!p) throw std::bad_alloc();
    return static_cast<T*>(p);
  }
  void deallocate(T* p, size_t) { std::free(p); }
  template <typename U>
  void construct(U*) {}  // already 0
  template <typename U, typename... A>
  void construct(U* p, A&&... a) {
    ::new (static_cast<void*>(p)) U(std::forward<A>(a)...);
  }
  friend bool operator==(ZeroedRoom, ZeroedRoom) { return true; }
};

// A picture's pixels (0x00RRGGBB): a vector in zeroed room. Only the
// constructor makes pixels without a value (in new room); growing without
// one, which could reuse room that held pixels before, is not offered.
class Pixels : public std::vector<uint32_t, ZeroedRoom<uint32_t>> {
  using Base = std::vector<uint32_t, ZeroedRoom<uint32_t>>;

 public:
  using Base::Base;
  Pixels() = default;
  Pixels(std::initializer_list<uint32_t> list) : Base(list) {}
  Pixels& operator=(std::initializer_list<uint32_t> list) {
    Base::operator=(list);
    return *this;
  }
  void resize(size_t) = delete;
  void resize(size_t n, uint32_t value) { Base::resize(n, value); }
  template <typename... A>
  reference emplace_back(A&&...) = delete;
  friend bool operator==(const Pixels& a, const std::vector<uint32_t>& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
  }
};

struct Image {
  int width = 0;
  int height = 0;
  Pixels pixels;  // width * height, row after row, top row first

  Image() = default;
  // All `fill`; a black picture's room is left untouched.
  Image(int w, int h, uint32_t fill) : width(w), height(h), pixels(size_t(w) * h) {
    if (fill != 0) std::fill(pixels.begin(), pixels.end(), fill);
  }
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
