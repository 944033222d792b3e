// Splitting a script's bytes into statements: the one reader that the
// interpreter loads scripts with and that tools analyse them with.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/text.hpp"

namespace qlumen {

// Reads statements one after the other from a script's bytes (after any
// scrambled header). A statement ends at a line end (CR, whose next byte is
// dropped unread), at ":" or "," outside double quotes and comments, after
// "{", and at a NUL byte or the end of the bytes (which reads as a NUL, so
// the end mark is the statement made of one NUL). Tabs become blanks; a
// double-byte character is one element. The text is returned whole: the
// loader cuts it at its first ";" (CutComment), tools may look at the rest.
class StatementReader {
 public:
  StatementReader(const uint8_t* data, size_t size, size_t start = 0, uint8_t mask = 0)
      : data_(data), size_(size), pos_(start), mask_(mask), lineStart_(start) {}

  // Fills `t` with the next statement and returns whether it ends its line.
  bool Next(Text& t);
  // A read has found no byte left.
  bool Exhausted() const { return exhausted_; }
  // Where the statement read last began: its byte offset, and its line
  // (counted from 1) and the byte offset at which that line begins.
  size_t StatementStart() const { return start_; }
  int32_t StatementLine() const { return startLine_; }
  size_t StatementLineStart() const { return startLineStart_; }
  // Lines passed so far, counted from 1.
  int32_t Line() const { return line_; }

 private:
  unsigned NextByte() {
    if (pos_ >= size_) {
      exhausted_ = true;
      return 0;  // the end reads as a NUL byte, which is not masked
    }
    return data_[pos_++] ^ mask_;
  }
  const uint8_t* data_;
  size_t size_;
  size_t pos_;
  uint8_t mask_;
  bool exhausted_ = false;
  int32_t line_ = 1;
  size_t lineStart_;
  size_t start_ = 0, startLineStart_ = 0;
  int32_t startLine_ = 1;
};

// A statement's text is kept only up to its first ";", even one inside
// double quotes. Returns where it was cut (npos: nothing cut).
inline size_t CutComment(Text& t) {
  size_t semi = t.find(u';');
  if (semi != Text::npos) t.resize(semi);
  return semi;
}

// True when the bytes are valid UTF-8 holding at least one character beyond
// ASCII: a script saved as UTF-8 by mistake (Shift-JIS text with Japanese in
// it is almost never valid UTF-8). `first` gets the offset of the first such
// character. A byte-order mark counts as such a character.
bool LooksLikeUtf8(std::string_view bytes, size_t* first = nullptr);

// The label a /go or /gosub argument names: blanks dropped, one "}" at the
// end removed, and a "*" put in front when it has none.
Text LabelNameOf(TextView argument);

}  // namespace qlumen
