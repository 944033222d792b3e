// Conversions between texts and numbers.
#include <gtest/gtest.h>

#include "core/failure.hpp"
#include "core/value.hpp"

using namespace qlumen;

// NumberAscii keeps 15 significant digits, so 0.1+0.2 prints as 0.3 and 1234567890123456 rounds to
// 1.23456789012346E+15. From 1e15 on it switches to E form, while 999999999999999 still fits
// plainly, and negative zero prints as 0.
TEST(TextForm, Numbers) {
  struct Case { double n; const char* text; };
  const Case cases[] = {
      {0, "0"}, {-0.0, "0"}, {5, "5"}, {-3, "-3"}, {0.5, "0.5"}, {-0.25, "-0.25"},
      {2.5, "2.5"}, {1e15, "1E+15"}, {999999999999999, "999999999999999"},
      {1234567890123456, "1.23456789012346E+15"}, {-2.5e20, "-2.5E+20"}, {1e-20, "1E-20"},
      {0.1 + 0.2, "0.3"}, {1.0 / 3, "0.333333333333333"}, {100, "100"}, {12.5, "12.5"},
      {123456.789, "123456.789"}, {0.001, "0.001"},
  };
  for (const Case& c : cases) EXPECT_EQ(NumberAscii(c.n), c.text) << c.n;
}

// LeadingNumber skips spaces, tabs and newlines even inside the number, so "1 2" gives 12. It
// stops at the first other character, so "1,000" gives 1, and it gives 0 when no digit starts the
// text.
TEST(LeadingNumber, Parse) {
  struct Case { const char16_t* text; double n; };
  const Case cases[] = {
      {u"12abc", 12}, {u"abc", 0}, {u"", 0}, {u"1 2", 12}, {u"-3.5e2x", -350}, {u"1,000", 1},
      {u"&H1F", 31}, {u"&hFFFF", -1}, {u"&H8000", -32768}, {u"&H10000", 65536},
      {u"&HFFFFFFFF", -1}, {u"&HFFFF0", 1048560}, {u"1e", 1}, {u".5", 0.5}, {u"+7", 7},
      {u" \t-\n4", -4}, {u".", 0}, {u"-", 0}, {u"5.", 5}, {u"1e+2", 100}, {u"&H", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(LeadingNumber(c.text), c.n) << ToUtf8(c.text);
}

// Halves go to the even neighbour, so 2.5 and -2.5 give 2 and -2. That makes 32767.5 round to
// 32768, which is outside the 16-bit range and throws.
TEST(Rounding, HalfToEvenAndRanges) {
  struct Case { const char16_t* text; int n16; };
  const Case cases[] = {{u"0.5", 0}, {u"1.5", 2}, {u"2.5", 2}, {u"3.5", 4}, {u"-0.5", 0},
                        {u"-1.5", -2}, {u"-2.5", -2}, {u"32767.4", 32767}};
  for (const Case& c : cases) EXPECT_EQ(Number16(Value::Str(c.text)), c.n16) << ToUtf8(c.text);
  EXPECT_THROW(Number16(Value::Str(u"32767.5")), RunTimeFailureEx);
  EXPECT_THROW(Number16(Value::Str(u"40000")), RunTimeFailureEx);
  EXPECT_EQ(Number32(Value::Str(u"40000")), 40000);
  EXPECT_THROW(Number32(Value::Num(2147483648.0)), RunTimeFailureEx);
}

// A text must be all number apart from spaces around it, otherwise failure 13, so "" and "12abc"
// fail here although LeadingNumber reads them.
TEST(Whole32, TextsMustBeWhollyNumbers) {
  EXPECT_EQ(Whole32(Value::Str(u"12")), 12);
  EXPECT_EQ(Whole32(Value::Str(u" 12 ")), 12);
  EXPECT_EQ(Whole32(Value::Num(2.5)), 2);
  EXPECT_EQ(Whole32(Value::Str(u"&H10")), 16);
  for (const char16_t* bad : {u"12abc", u"", u"abc", u"1 2"}) {
    try {
      Whole32(Value::Str(bad));
      ADD_FAILURE() << ToUtf8(bad);
    } catch (const RunTimeFailureEx& f) {
      EXPECT_EQ(f.number, 13);
    }
  }
}

// Any number orders before any text, even an empty text against 1e300. Texts compare code by code,
// so "B" comes before "a".
TEST(Comparison, NumbersBeforeTexts) {
  EXPECT_LT(CompareValues(Value::Num(1), Value::Str(u"1")), 0);
  EXPECT_GT(CompareValues(Value::Str(u""), Value::Num(1e300)), 0);
  EXPECT_LT(CompareValues(Value::Str(u"ab"), Value::Str(u"abc")), 0);
  EXPECT_LT(CompareValues(Value::Str(u"B"), Value::Str(u"a")), 0);
  // Numbers compare exactly: 0.3 and 0.1+0.2 differ, although NumberAscii writes both as "0.3".
  EXPECT_EQ(CompareValues(Value::Num(0.3), Value::Num(0.1 + 0.2)) != 0, true);
  EXPECT_EQ(QuotedLiteral(u"\"abc"), u"abc");
  EXPECT_EQ(QuotedLiteral(u"\"ab\"cd"), u"ab");
}

// A double-byte CP932 character is one Char with its lead byte high, as 0x82A0.
TEST(Text, Cp932RoundTrip) {
  Text a = FromUtf8("あｱ漢A");
  ASSERT_EQ(a.size(), 4u);
  EXPECT_EQ(a[0], 0x82A0);
  EXPECT_EQ(a[1], 0xB1);  // half-width katakana is one byte
  EXPECT_EQ(ToUtf8(a), "あｱ漢A");
  EXPECT_EQ(FromUtf8("\\"), u"\\");  // 0x5C stays a backslash
  // Char 0xFFFF decodes to U+FFFD.
  EXPECT_EQ(ToUtf8(Text{Char(0xFFFF)}), "\xEF\xBF\xBD");  // undefined code: a visible replacement
  EXPECT_EQ(SqueezeSpaces(u" a \" b \" c"), u"a\" b \"c");
}

// Codes a script can hold that are no CP932 character, and characters CP932
// has in odd places: each is read as its bytes are, one character at a time.
TEST(Text, Cp932CodesWithoutACharacter) {
  // A Char holding two bytes that are no character is decoded byte by byte. 0x7F41 gives 0x7F then
  // 'A', while 0xA0 and 0xFD take their trail byte into one U+FFFD.
  struct Case {
    const char* what;
    Char code;
    const char* utf8;
  } cases[] = {
      {"a lead byte alone", 0x81, "\xEF\xBF\xBD"},
      {"a lead byte at the end of a script", 0x8100, "\xEF\xBF\xBD"},
      {"a lead byte and a trail it cannot take", 0x817F, "\xEF\xBF\xBD"},
      {"0x7F before a letter: two characters", 0x7F41, "\x7F" "A"},
      {"0x7F before a half-width katakana", 0x7FB1, "\x7F\xEF\xBD\xB1"},
      {"0x7F before a lone lead byte", 0x7F81, "\x7F\xEF\xBF\xBD"},
      {"0xA0, no character, swallows its trail", 0xA041, "\xEF\xBF\xBD"},
      {"0xFD, no character, swallows its trail", 0xFD41, "\xEF\xBF\xBD"},
      {"0x80 alone", 0x80, "\xEF\xBF\xBD"},
      {"the first user-defined code", 0xF040, "\xEE\x80\x80"},
      {"the last user-defined code", 0xF9FC, "\xEE\x9D\x97"},
      {"an NEC special character", 0x8782, "\xE2\x84\x96"},
      {"an IBM extension", 0xFA40, "\xE2\x85\xB0"},
  };
  for (const Case& c : cases) EXPECT_EQ(ToUtf8(Text{c.code}), c.utf8) << c.what;
  // Typed text takes the nearest character: several code points read as one.
  struct Typed {
    const char* utf8;
    Char code;
  } typed[] = {
      {"\xEF\xBD\x9E", 0x8160}, {"\xE3\x80\x9C", 0x8160},  // full-width tilde, wave dash
      {"\xEF\xBC\x8D", 0x817C}, {"\xE2\x88\x92", 0x817C},  // full-width hyphen-minus, minus sign
      {"\xC2\xA5", 0x5C},       {"\xE2\x80\xBE", 0x7E},    // yen sign, overline
      {"\xE2\x85\xB0", 0xFA40}, {"\xEE\x80\x80", 0xF040},
  };
  for (const Typed& t : typed) EXPECT_EQ(FromUtf8(t.utf8), Text{t.code}) << t.utf8;
  // A name keeps only what converts back to itself: the wave dash is carried.
  NameCodes names;
  EXPECT_EQ(FromUtf8("\xEF\xBD\x9E", &names), Text{0x8160});
  EXPECT_TRUE(NameCodes::InUserArea(FromUtf8("\xE3\x80\x9C", &names)[0]));
  EXPECT_EQ(FromUtf8("\xF0\x9F\x98\x80"), u"?");  // beyond CP932 and 16 bits
}
