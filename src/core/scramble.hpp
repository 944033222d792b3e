// Scrambled scripts (.qsx): which names are read scrambled, and the file
// format, decoded and encoded here only. The loader, the checker, the
// language server and qlumen-scramble all go through these functions.
//
// The format: the six bytes "QLumen", a stored mask byte (the mask XORed
// with kScrambleConstant), one spare byte that is never read, then the
// script's bytes, each XORed with the mask.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/text.hpp"

namespace qlumen {

constexpr char kScrambleHeader[] = "QLumen";
constexpr size_t kScrambleHeaderSize = 6;
// XORed with the stored mask byte.
constexpr uint8_t kScrambleConstant = 0x5A;
// Where the masked script text begins.
constexpr size_t kScrambledTextStart = 8;

// True when the file name's extension is ".qsx" in any letter case. The
// extension is what follows the last "." of the part after the last "\" or
// "/"; a name without "." has none. A path's folders do not count.
bool IsScrambledName(std::string_view path);
bool IsScrambledName(TextView path);
// True for the names a script may have: ".qsf", ".qsx" or ".txt" in any
// letter case.
bool IsScriptName(std::string_view path);

// True when the bytes begin with the scrambled header.
bool HasScrambledHeader(std::string_view bytes);
// The mask of a file that has the header. A file that ends before its stored
// mask byte reads that byte as 0.
uint8_t ScrambleMask(std::string_view bytes);
// The script text of a scrambled file, or nothing when its header is wrong.
std::optional<std::string> Unscramble(std::string_view bytes);
// The scrambled file of a script text, with the given mask and spare byte.
std::string Scramble(std::string_view plain, uint8_t mask, uint8_t spare);

}  // namespace qlumen
