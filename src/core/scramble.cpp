// Scrambled scripts: the names read scrambled and the file format.
#include "core/scramble.hpp"

#include <algorithm>

namespace qlumen {

namespace {

// The extension of a path's last part, from its last "." (empty: none).
template <typename View>
View ExtensionOf(View path) {
  using Unit = typename View::value_type;
  // Both separators are honoured, and the later one wins: in "a/b\c.qsx" the name starts after
  // "\", giving "c.qsx".
  size_t slash = path.find_last_of(Unit('/'));
  size_t backslash = path.find_last_of(Unit('\\'));
  size_t start = 0;
  if (slash != View::npos) start = slash + 1;
  if (backslash != View::npos && backslash + 1 > start) start = backslash + 1;
  View name = path.substr(start);
  // The dot is looked for only in the last part, so "dir.v/file" has no extension, and a name like
  // ".qsx" is its own extension.
  size_t dot = name.rfind(Unit('.'));
  return dot == View::npos ? View() : name.substr(dot);
}

// Compares an extension with a lower-case ASCII one, ignoring the letter case of A-Z.
template <typename View>
bool SameExtension(View ext, std::string_view lower) {
  if (ext.size() != lower.size()) return false;
  for (size_t i = 0; i < ext.size(); ++i) {
    auto c = ext[i];
    if (c >= 'A' && c <= 'Z') c = decltype(c)(c - 'A' + 'a');
    // The byte goes through uint8_t so that it compares equal to a Char unit of the same value.
    if (c != decltype(c)(uint8_t(lower[i]))) return false;
  }
  return true;
}

}  // namespace

// One overload serves byte paths and the other serves script Text paths; both compare the
// extension the same way.
bool IsScrambledName(std::string_view path) { return SameExtension(ExtensionOf(path), ".qsx"); }

bool IsScrambledName(TextView path) { return SameExtension(ExtensionOf(path), ".qsx"); }

bool IsScriptName(std::string_view path) {
  std::string_view ext = ExtensionOf(path);
  return SameExtension(ext, ".qsf") || SameExtension(ext, ".qsx") || SameExtension(ext, ".txt");
}

bool HasScrambledHeader(std::string_view bytes) {
  // Input shorter than the header gives a shorter substring, so it fails to match.
  return bytes.substr(0, kScrambleHeaderSize) == std::string_view(kScrambleHeader, kScrambleHeaderSize);
}

uint8_t ScrambleMask(std::string_view bytes) {
  // With no byte after the header, the mask is the constant itself.
  uint8_t stored = bytes.size() > kScrambleHeaderSize ? uint8_t(bytes[kScrambleHeaderSize]) : 0;
  return uint8_t(stored ^ kScrambleConstant);
}

std::optional<std::string> Unscramble(std::string_view bytes) {
  if (!HasScrambledHeader(bytes)) return std::nullopt;
  const uint8_t mask = ScrambleMask(bytes);
  // Input that ends before kScrambledTextStart unscrambles to an empty string.
  std::string plain(bytes.substr(std::min(bytes.size(), kScrambledTextStart)));
  for (char& c : plain) c = char(uint8_t(c) ^ mask);
  return plain;
}

std::string Scramble(std::string_view plain, uint8_t mask, uint8_t spare) {
  std::string out(kScrambleHeader, kScrambleHeaderSize);
  out.push_back(char(mask ^ kScrambleConstant));
  // The spare byte is written as it is; neither ScrambleMask nor Unscramble reads it.
  out.push_back(char(spare));
  out.reserve(out.size() + plain.size());
  // Each byte is XORed with the same mask that Unscramble applies, so the text comes back
  // unchanged.
  for (char c : plain) out.push_back(char(uint8_t(c) ^ mask));
  return out;
}

}  // namespace qlumen
