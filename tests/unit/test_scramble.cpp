// Scrambled scripts: the names read scrambled and the one decoder and
// encoder that the loader, the checker, the language server and
// qlumen-scramble share.
#include <gtest/gtest.h>

#include <string>

#include "core/scramble.hpp"
#include "core/text.hpp"

using namespace qlumen;

TEST(Scramble, Names) {
  struct Case { std::string path; bool scrambled, script; };
  const Case cases[] = {
      {"C:\\my.games\\demo.qsx", true, true},   // a dot in a folder does not count
      {"C:\\games\\DEMO.QSX", true, true},
      {"/home/a/Game.QsX", true, true},
      {"game.qsf", false, true},
      {"GAME.TXT", false, true},
      {"game", false, false},                   // no extension: plain
      {"my.qsx/game", false, false},            // the extension of a folder
      {"my.qsx\\game", false, false},
      {"game.qsx.bak", false, false},
      {"game.qsxx", false, false},
      {"dir/.qsx", true, true},                 // a name that is only its extension
      {"", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsScrambledName(c.path), c.scrambled) << c.path;
    EXPECT_EQ(IsScrambledName(Text(c.path.begin(), c.path.end())), c.scrambled) << c.path;
    EXPECT_EQ(IsScriptName(c.path), c.script) << c.path;
  }
}

TEST(Scramble, Format) {
  const std::string plain = "/msg \"\x82\xa0\"\r\n$a=1\r\n";
  for (unsigned mask : {0x01u, 0x5Au, 0xFFu}) {
    std::string file = Scramble(plain, uint8_t(mask), 0x3F);
    ASSERT_EQ(file.size(), plain.size() + kScrambledTextStart);
    EXPECT_EQ(file.substr(0, 6), "QLumen");
    EXPECT_EQ(uint8_t(file[6]), uint8_t(mask ^ kScrambleConstant));
    EXPECT_EQ(file[7], '\x3F');
    EXPECT_EQ(ScrambleMask(file), mask);
    EXPECT_EQ(Unscramble(file), plain) << mask;
  }
  // Headers that are ours or not, and files that end inside the header.
  struct Case { std::string bytes; bool ours; std::string text; };
  const Case cases[] = {
      {"QLumen", true, ""},
      {std::string("QLumen") + char(kScrambleConstant), true, ""},
      {std::string("QLumen") + char(kScrambleConstant) + "?plain", true, "plain"},  // stored mask 0
      {"QLume", false, ""},
      {"qlumen\x5A?x", false, ""},
      {"", false, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(HasScrambledHeader(c.bytes), c.ours) << c.bytes;
    std::optional<std::string> text = Unscramble(c.bytes);
    EXPECT_EQ(text.has_value(), c.ours) << c.bytes;
    if (text) {
      EXPECT_EQ(*text, c.text) << c.bytes;
    }
  }
}
