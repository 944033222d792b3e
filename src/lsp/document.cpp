/*
 * Splits a document's text into line views and converts between UTF-16 columns and byte offsets by
 * walking each line's UTF-8 sequences. The views in lines_ point into text_, so SetText rebuilds
 * them together with the text.
 */
#include "lsp/document.hpp"

#include <algorithm>

namespace qlumen::lsp {

namespace {

// Length of the UTF-8 sequence a byte starts (1 for a stray continuation byte).
int SequenceLength(unsigned char b) {
  // Only lead bytes from 0xF0 up start sequences that take a surrogate pair in UTF-16.
  if (b >= 0xF0) return 4;
  if (b >= 0xE0) return 3;
  if (b >= 0xC0) return 2;
  return 1;
}

}  // namespace

void Document::SetText(std::string text) {
  text_ = std::move(text);
  lines_.clear();
  std::string_view all = text_;
  size_t start = 0;
  for (size_t i = 0; i < all.size(); ++i) {
    if (all[i] == '\r' || all[i] == '\n') {
      lines_.push_back(all.substr(start, i - start));
      // A CR directly followed by LF ends one line, not two: "a\r\nb" gives "a" and "b".
      if (all[i] == '\r' && i + 1 < all.size() && all[i + 1] == '\n') ++i;
      start = i + 1;
    }
  }
  // The text after the last line end is always a line, so empty text, or text ending in a line
  // end, adds an empty line.
  lines_.push_back(all.substr(start));
}

std::string_view Document::Line(int line) const {
  if (line < 0 || line >= LineCount()) return {};
  return lines_[line];
}

int Document::ByteOfColumn(int line, int column) const {
  std::string_view s = Line(line);
  int units = 0;
  size_t i = 0;
  while (i < s.size()) {
    int len = std::min<int>(SequenceLength(static_cast<unsigned char>(s[i])), static_cast<int>(s.size() - i));
    int width = len == 4 ? 2 : 1;
    // Stops before a character that would pass the column: in "a😀", column 2 falls inside the
    // emoji and gives byte 1.
    if (units + width > column) break;
    units += width;
    i += len;
  }
  return static_cast<int>(i);
}

int Document::ColumnOfByte(int line, int byte) const {
  std::string_view s = Line(line);
  // A byte offset beyond the line counts the whole line.
  return Utf16Length(s.substr(0, std::clamp<size_t>(byte, 0, s.size())));
}

int Utf16Length(std::string_view utf8) {
  int units = 0;
  size_t i = 0;
  while (i < utf8.size()) {
    int len = SequenceLength(static_cast<unsigned char>(utf8[i]));
    // A sequence cut off at the end counts as one stray byte.
    if (i + len > utf8.size()) len = 1;
    units += len == 4 ? 2 : 1;
    i += len;
  }
  return units;
}

}  // namespace qlumen::lsp
