// Game text written to a terminal or a log: control characters escaped,
// backslashes doubled only where they would read as an escape, and every
// result read back one way.
#include <gtest/gtest.h>

#include <random>

#include "core/text.hpp"

using namespace qlumen;

namespace {

// Reads an escaped text back: "\\" a backslash, \r \n \t, \xNN the character
// U+00NN, any other backslash itself.
std::string ReadBack(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\\' || i + 1 == s.size()) {
      out += s[i];
      continue;
    }
    const char n = s[i + 1];
    if (n == '\\') out += '\\';
    else if (n == 'r') out += '\r';
    else if (n == 'n') out += '\n';
    else if (n == 't') out += '\t';
    else if (n == 'x' && i + 3 < s.size()) {
      const unsigned v = std::stoul(s.substr(i + 2, 2), nullptr, 16);
      if (v < 0x80) out += char(v);
      else out += {char(0xC0 | (v >> 6)), char(0x80 | (v & 0x3F))};
      i += 2;
    } else {
      out += '\\';
      continue;
    }
    ++i;
  }
  return out;
}

}  // namespace

TEST(Printable, EscapesControlCharacters) {
  struct Case { std::string in; const char* out; const char* lines; };
  const Case cases[] = {
      {"plain テキスト ¥", "plain テキスト ¥", "plain テキスト ¥"},
      {"\x1b]52;c;aGk=\x07", "\\x1b]52;c;aGk=\\x07", "\\x1b]52;c;aGk=\\x07"},
      {"a\rb\r\nc\nd\te", "a\\rb\\r\\nc\\nd\\te", "a\nb\nc\\nd\\te"},
      {std::string("end\0x", 5), "end\\x00x", "end\\x00x"},
      {"\x7f \xc2\x85 \xc2\x9f \xc2\xa0", "\\x7f \\x85 \\x9f \xc2\xa0", "\\x7f \\x85 \\x9f \xc2\xa0"},
      {"bad \xff\xe3\x81", "bad \\xff\\xe3\\x81", "bad \\xff\\xe3\\x81"},
      // Backslashes: kept in paths, doubled before r n t x, a backslash or an escape.
      {"..\\..\\.ssh\\id", "..\\..\\.ssh\\id", "..\\..\\.ssh\\id"},
      {"data\\new\\x", "data\\\\new\\\\x", "data\\\\new\\\\x"},
      {"a\\\\b\\", "a\\\\\\b\\", "a\\\\\\b\\"},
      {"a\\\x1b", "a\\\\\\x1b", "a\\\\\\x1b"},
      {"a\\\rb", "a\\\\\\rb", "a\\\nb"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Printable(c.in), c.out) << c.in;
    EXPECT_EQ(PrintableLines(c.in), c.lines) << c.in;
  }
}

TEST(Printable, ReadsBackOneWay) {
  const std::string pieces[] = {"\\", "r", "n", "t", "x", "a", "0", "f", "\r", "\n", "\t", "\x1b",
                                "\x07", std::string(1, '\0'), "\x7f", "\xc2\x85", "\xc2\xa0", "あ", "¥"};
  std::mt19937 random(7);
  for (int n = 0; n < 20000; ++n) {
    std::string s;
    const int length = int(random() % 8);
    for (int k = 0; k < length; ++k) s += pieces[random() % std::size(pieces)];
    const std::string shown = Printable(s);
    ASSERT_EQ(ReadBack(shown), s) << shown;
    for (unsigned char c : shown) ASSERT_TRUE(c >= 0x20 && c != 0x7f) << shown;
  }
}
