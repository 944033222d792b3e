// An open document of the language server: the text the editor sent (UTF-8),
// cut into lines, and the mapping between the protocol's UTF-16 columns and
// byte offsets within a line.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace qlumen::lsp {

class Document {
 public:
  explicit Document(std::string text = {}) { SetText(std::move(text)); }

  // Replaces the whole text. Lines end at CR LF, LF or CR, as the protocol
  // counts them.
  void SetText(std::string text);

  int LineCount() const { return static_cast<int>(lines_.size()); }
  // One line without its line end; empty beyond the last line.
  std::string_view Line(int line) const;

  // The byte offset in `line` of a UTF-16 column. A column inside a
  // character (the second half of a surrogate pair) or past the end is
  // clamped to the character's start or the line's end.
  int ByteOfColumn(int line, int column) const;
  // The UTF-16 column of a byte offset in `line`.
  int ColumnOfByte(int line, int byte) const;

  const std::string& Text() const { return text_; }

 private:
  std::string text_;
  std::vector<std::string_view> lines_;
};

// Number of UTF-16 code units of a UTF-8 text (a 4-byte sequence counts 2;
// a stray byte counts 1).
int Utf16Length(std::string_view utf8);

}  // namespace qlumen::lsp
