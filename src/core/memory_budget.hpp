// One budget for all the memory a script can make grow: the texts its
// variables and array elements hold, their names and slots, and the pixels
// of the pages and of the loading buffer of /pload. Each text is capped and
// so is the number of variables, but not their sum; the budget caps the sum,
// so a game that keeps growing ends with run-time failure 7 (out of memory)
// long before the kernel has to end the program.
//
// Whatever takes memory asks first (Take) and gives it back when it lets go
// (Give); a Take beyond the limit takes nothing and fails.
#pragma once
#include <cstdint>

#include "core/failure.hpp"
#include "core/text.hpp"

namespace qlumen {

class MemoryBudget {
 public:
  // 1 GiB: the largest real games (10000 variables of ordinary length,
  // eight full-HD pages, full arrays) use below 100 MiB.
  static constexpr int64_t kDefaultLimit = int64_t(1) << 30;

  int64_t Limit() const { return limit_; }
  void SetLimit(int64_t bytes) { limit_ = bytes; }
  int64_t Used() const { return used_; }

  // Takes `bytes` more; failure OutOfMemory, with nothing taken, when that
  // would pass the limit.
  void Take(int64_t bytes) {
    if (bytes > limit_ - used_) RunTimeFailure(Failure::OutOfMemory);
    used_ += bytes;
  }
  void Give(int64_t bytes) { used_ -= bytes; }
  // Counts a change without looking at the limit: for a run's saved state
  // put back, which was within the limit when it was saved.
  void Restored(int64_t delta) { used_ += delta; }
  // Takes a positive change, gives back a negative one.
  void Change(int64_t delta) {
    if (delta > 0) Take(delta);
    else used_ += delta;
  }

 private:
  int64_t limit_ = kDefaultLimit;
  int64_t used_ = 0;
};

// The characters a text holds inside its value, without memory of its own.
inline const size_t kInlineTextChars = Text().capacity();

// The memory a text holds outside the value that owns it: its whole
// capacity once it no longer fits inside the value, nothing before.
inline int64_t HeldBytes(const Text& t) {
  return t.capacity() > kInlineTextChars ? int64_t(t.capacity() + 1) * int64_t(sizeof(Char)) : 0;
}

// A page or picture of `pixels` 32-bit pixels.
constexpr int64_t PixelBytes(int64_t pixels) { return pixels * 4; }

}  // namespace qlumen
