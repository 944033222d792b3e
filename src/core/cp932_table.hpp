// The CP932 <-> Unicode table, the one the text layer converts with on every
// platform (generated, see tools/make_cp932_table.cpp). Both halves are
// sorted by their first member; every member fits 16 bits.
#pragma once
#include <cstddef>
#include <cstdint>

namespace qlumen {

struct Cp932Pair {
  uint16_t from, to;
};
// A character (a byte from 0x80, or lead << 8 | trail) -> its code point.
extern const Cp932Pair kCp932ToUnicode[];
extern const size_t kCp932ToUnicodeSize;
// A code point from U+0080 -> the character it is read as.
extern const Cp932Pair kUnicodeToCp932[];
extern const size_t kUnicodeToCp932Size;

}  // namespace qlumen
