// The CP932 <-> Unicode table of the browser build (generated, see
// tools/make_cp932_table.cpp). Both halves are sorted by their first member.
#pragma once
#include <cstddef>
#include <cstdint>

namespace qlumen {

struct CodePair {
  uint32_t from, to;
};
extern const CodePair kCp932ToUnicode[];
extern const size_t kCp932ToUnicodeSize;
extern const CodePair kUnicodeToCp932[];
extern const size_t kUnicodeToCp932Size;

}  // namespace qlumen
