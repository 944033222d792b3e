// Splitting a script file into statements and labels.
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "core/failure.hpp"
#include "core/interpreter.hpp"
#include "core/scramble.hpp"

using namespace qlumen;

namespace {

// Loaded writes the given bytes to a temporary script file, sets up an Interpreter and loads that
// file in its constructor, so each test only inspects the statements and labels that result. Any
// exception from LoadScript leaves the constructor, and the Limits and Scrambled tests rely on
// that.
struct Loaded {
  Interpreter in;
  explicit Loaded(const std::string& bytes, bool scrambled = false) {
    // ctest runs the cases in parallel processes: one file per process.
    std::string path = testing::TempDir() + "/loader_case_" + std::to_string(::getpid()) + ".qsf";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    in.vars.CreateSpecials();
    in.files.SetRoot(testing::TempDir());
    in.scriptPath = T(path);
    in.scrambledMode = scrambled;
    // The Remove guard deletes the file when the constructor ends, whether LoadScript returns or
    // throws. A failing case therefore leaves no file behind under the per-process name that the
    // next case reuses.
    struct Remove {
      std::string path;
      ~Remove() { std::remove(path.c_str()); }
    } remove{path};
    in.LoadScript();
  }
  // Text8 converts a statement to UTF-8 so it can be compared with plain literals. Ends tells
  // whether the statement was the last one on its line.
  std::string Text8(int i) const { return ToUtf8(in.statements[i].text); }
  bool Ends(int i) const { return in.statements[i].endsLine; }
  size_t Count() const { return in.statements.size(); }
};

}  // namespace

TEST(Loader, Separators) {
  // Both ":" and "," split statements. Only the statement before CR LF ends its line.
  Loaded l("$a=1:$b=2,$c=3\r\n");
  ASSERT_EQ(l.Count(), 4u);  // three statements and the end mark
  EXPECT_EQ(l.Text8(0), "$a=1");
  EXPECT_FALSE(l.Ends(0));
  EXPECT_FALSE(l.Ends(1));
  EXPECT_TRUE(l.Ends(2));
  EXPECT_TRUE(Interpreter::IsEndMark(l.in.statements[3].text));
}

TEST(Loader, QuotesCommentsBracesAndTabs) {
  struct Case { std::string bytes; std::vector<std::string> statements; };
  // A ";" starts a comment even inside double quotes, and "{" splits even inside them. Tabs become
  // spaces inside quotes too. A lone LF stays part of the statement, while CR ends it. A trailing
  // "," leaves an empty last statement.
  const Case cases[] = {
      {"/msg \"a:b,c\"\r\n", {"/msg \"a:b,c\""}},
      {"/msg \"a;b\"\r\n", {"/msg \"a"}},
      {"; x:y,z\r\n", {""}},
      {"; say \"hi:$a=1\r\n", {"", "$a=1"}},  // an odd quote ends the comment's protection
      {"/if $a=1{/go *x}\r\n", {"/if $a=1{", "/go *x}"}},
      {"/msg \"a{b\"\r\n", {"/msg \"a{", "b\""}},
      {"$a=\t\"x\ty\"\r\n", {"$a= \"x y\""}},
      {"$a=1,\r\n", {"$a=1", ""}},
      {"$a=1\n$b=2\r\n", {"$a=1\n$b=2"}},
      {"$a=1\rX$b=2\r\n", {"$a=1", "$b=2"}},  // the byte after CR is dropped
  };
  for (const Case& c : cases) {
    Loaded l(c.bytes);
    // Count also includes the end mark, hence the one added to the expected statements.
    ASSERT_EQ(l.Count(), c.statements.size() + 1) << c.bytes;
    for (size_t i = 0; i < c.statements.size(); ++i) EXPECT_EQ(l.Text8(int(i)), c.statements[i]) << c.bytes;
  }
}

TEST(Loader, EndOfFileAndNul) {
  Loaded noBreak("$a=1\r\n/exit");
  ASSERT_EQ(noBreak.Count(), 2u);  // no end mark: the last statement ends with a NUL
  EXPECT_EQ(noBreak.in.statements[1].text, Text(u"/exit") + Char(0));
  // The NUL at byte 6 stops loading. "$b=2" is never read, and the end mark follows "$a=1".
  Loaded nul(std::string("$a=1\r\n\0$b=2\r\n", 12));
  ASSERT_EQ(nul.Count(), 2u);
  EXPECT_TRUE(Interpreter::IsEndMark(nul.in.statements[1].text));
  // An empty file still yields one statement, the end mark.
  Loaded empty("");
  ASSERT_EQ(empty.Count(), 1u);
  EXPECT_TRUE(Interpreter::IsEndMark(empty.in.statements[0].text));
}

TEST(Loader, DoubleByteCharacters) {
  // 0x81 0x3A: a double-byte character whose trail byte is ":", not a separator.
  Loaded l("$a=\"\x81\x3A\"\r\n$b=\"\xB1\"\r\n");
  ASSERT_EQ(l.Count(), 3u);
  // Lead and trail bytes are stored as one character, 0x81 0x3A giving 0x813A. The single byte
  // 0xB1 stays one character of its own.
  EXPECT_EQ(l.in.statements[0].text, Text(u"$a=\"") + Char(0x813A) + u"\"");
  EXPECT_EQ(l.in.statements[1].text, Text(u"$b=\"") + Char(0xB1) + u"\"");
}

TEST(Loader, Labels) {
  Loaded l("*top\r\n$a=1:*mid  \r\n*top\r\n");
  ASSERT_EQ(l.in.labels.size(), 3u);
  EXPECT_EQ(ToUtf8(l.in.labels[0].name), "*top");
  EXPECT_EQ(l.in.labels[0].statement, 1);
  EXPECT_EQ(l.in.labels[0].line, 2);  // the label ended its line
  EXPECT_EQ(ToUtf8(l.in.labels[1].name), "*mid  ");
  EXPECT_EQ(l.in.labels[1].line, 3);
  EXPECT_EQ(l.in.labelIndex.at(u"*top"), 0);  // the first of two equal names
}

TEST(Loader, Limits) {
  std::string many;
  // Ten thousand one-statement lines are refused while 9999 are accepted. In the same way, 1001
  // labels are refused.
  for (int i = 0; i < 10000; ++i) many += "$a=1\r\n";
  try {
    Loaded l(many);
    // This is reached only when the constructor did not throw.
    ADD_FAILURE();
  } catch (const ScriptErrorEx& e) {
    EXPECT_EQ(e.message, "スクリプトの記述量が多すぎます。\rスクリプトを分割するか、記述量を減らして下さい。");
  }
  std::string fits;
  for (int i = 0; i < 9999; ++i) fits += "$a=1\r\n";
  EXPECT_NO_THROW(Loaded l(fits));
  std::string labels;
  for (int i = 0; i < 1001; ++i) labels += "*l" + std::to_string(i) + "\r\n";
  try {
    Loaded l(labels);
    ADD_FAILURE();
  } catch (const ScriptErrorEx& e) {
    EXPECT_EQ(e.message, "ラベルの数が多すぎます。\r1つのスクリプトファイルで使用できるラベルは 1000個までです。");
  }
}

TEST(Loader, Scrambled) {
  // The scrambled form is "QLumen", then one byte holding the mask xored with kScrambleConstant,
  // then one byte that plays no part in the text ('?'), then each script byte xored with the mask.
  // With mask 0x37, '$' (0x24) is stored as 0x13.
  std::string plain = "$a=1\r\n";
  std::string file = "QLumen";
  uint8_t mask = 0x37;
  file.push_back(char(mask ^ kScrambleConstant));
  file.push_back('?');
  for (char c : plain) file.push_back(char(uint8_t(c) ^ mask));
  Loaded l(file, true);
  EXPECT_EQ(l.Text8(0), "$a=1");
  // A stored mask byte equal to the constant leaves the data plain.
  Loaded zero(std::string("QLumen") + char(kScrambleConstant) + "x" + plain, true);
  EXPECT_EQ(zero.Text8(0), "$a=1");
  // The literal stops at its first NUL, so the file holds only "QLumex". A header without "QLumen"
  // is refused with ScrambledHeaderEx.
  EXPECT_THROW(Loaded bad("QLumex\x00\x00$a=1\r\n", true), ScrambledHeaderEx);
}

// No file is written here. A script path inside a folder that does not exist makes LoadScript
// throw RunTimeFailureEx with number 53.
TEST(Loader, MissingFileIs53) {
  Interpreter in;
  in.vars.CreateSpecials();
  in.files.SetRoot(testing::TempDir());
  in.scriptPath = FromUtf8(testing::TempDir() + "/nonexistent/x.qsf");
  try {
    in.LoadScript();
    ADD_FAILURE();
  } catch (const RunTimeFailureEx& f) {
    EXPECT_EQ(f.number, 53);
  }
}
