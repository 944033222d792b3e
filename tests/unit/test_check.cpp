// The script checker's analysis: the places an editor is given, the limits
// of the loaded script, and the generated command data against the command table.
#include <gtest/gtest.h>

#include <string>

#include "analysis/check.hpp"
#include "analysis/command_data.hpp"
#include "commands/commands.hpp"
#include "core/text.hpp"

using namespace qlumen::analysis;

namespace {

std::string Codes(const Analysis& a) {
  std::string out;
  for (const Finding& f : a.findings)
    out += f.code + "@" + std::to_string(f.range.start.line) + ":" + std::to_string(f.range.start.column) + " ";
  return out;
}

}  // namespace

TEST(Check, PlacesOfLabelsVariablesAndArguments) {
  // A double-byte character counts as one column.
  std::string script = "*start\r\n$x=1:/print 0,\x82\xa0\x82\xa0,2,$x\r\n/go *start\r\n";
  Analysis a = Analyse(script, "t.qsf");
  EXPECT_EQ(Codes(a), "");
  ASSERT_EQ(a.labels.size(), 1u);
  EXPECT_EQ(a.labels[0].name, "*start");
  EXPECT_EQ(a.labels[0].range.start.line, 1);
  ASSERT_EQ(a.variables.size(), 2u);
  EXPECT_TRUE(a.variables[0].assigns);
  EXPECT_EQ(a.variables[0].name, "$x");
  EXPECT_EQ(a.variables[0].range.start.line, 2);
  EXPECT_EQ(a.variables[0].range.start.column, 1);
  EXPECT_FALSE(a.variables[1].assigns);
  EXPECT_EQ(a.variables[1].range.start.column, 20);
  EXPECT_EQ(a.variables[1].range.end.column, 22);
  ASSERT_EQ(a.statements.size(), 4u);  // the arguments after the first are part of their command
  const StatementInfo& print = a.statements[2];
  EXPECT_EQ(print.word, "/print");
  EXPECT_EQ(print.range.start.column, 6);
  ASSERT_EQ(print.arguments.size(), 4u);
  EXPECT_EQ(print.arguments[0].range.start.column, 13);
  EXPECT_EQ(print.arguments[1].range.start.column, 15);
  EXPECT_EQ(print.arguments[1].range.end.column, 17);
  EXPECT_EQ(print.arguments[3].statement, 6);
  EXPECT_EQ(a.statements[3].word, "/go");
}

TEST(Check, FourArgumentsThatRunOnAreOneError) {
  Analysis a = Analyse("/print 0,1,2\r\n/cls\r\n", "t.qsf");
  EXPECT_EQ(Codes(a), "missing-arguments@1:1 ");
  EXPECT_TRUE(a.HasError());
}

TEST(Check, StatementAndLabelLimits) {
  std::string lines;
  for (int i = 0; i < 9999; ++i) lines += "$a=1\r\n";
  EXPECT_EQ(Codes(Analyse(lines, "t.qsf")), "");
  EXPECT_EQ(Codes(Analyse(lines + "$a=2\r\n", "t.qsf")), "too-many-statements@10000:1 ");

  std::string labels;
  for (int i = 0; i < 1000; ++i) labels += "*l" + std::to_string(i) + "\r\n";
  EXPECT_EQ(Codes(Analyse(labels, "t.qsf")), "");
  EXPECT_EQ(Codes(Analyse(labels + "*extra\r\n", "t.qsf")), "too-many-labels@1001:1 ");
}

TEST(Check, FileForms) {
  struct Case {
    const char* bytes;
    const char* codes;
  } cases[] = {
      {"/msg 1\r\n", ""},
      {"", ""},
      {"/msg 1\r", ""},                                 // a CR alone ends the last line too
      {"/msg \"\x82\xa0\"\r\n", ""},                    // Shift-JIS
      {"/msg \"\xe3\x81\x82\"\r\n", "not-shift-jis@1:7 "},
      {"\xef\xbb\xbf/msg 1\r\n", "not-shift-jis@1:1 "},
      {"/msg 1\n/msg 2\n", "lf-line-end@1:7 "},
      {"/msg 1\r\n/msg 2", "no-final-line-break@2:7 "},
  };
  for (const Case& c : cases) {
    std::string codes;
    for (const Finding& f : FileFormFindings(c.bytes))
      codes += f.code + "@" + std::to_string(f.range.start.line) + ":" + std::to_string(f.range.start.column) + " ";
    EXPECT_EQ(codes, c.codes) << c.bytes;
  }
}

TEST(Check, CommandDataFollowsTheCommandTable) {
  ASSERT_EQ(kCommandDataCount, qlumen::CommandCount());
  for (int i = 0; i < kCommandDataCount; ++i)
    EXPECT_EQ(kCommandData[i].word, qlumen::ToUtf8(qlumen::CommandWord(i))) << "row " << i;
}

// Suggestions: the nearest name within a distance that grows with the name's
// length, never one that differs in every character.
TEST(Check, NearestNames) {
  const std::vector<std::u16string> names = {u"/print", u"/pset", u"$score", u"$total", u"*draw", u"$ab",
                                             u"$playerposition"};
  struct Case {
    const char16_t* word;
    const char16_t* nearest;
  } cases[] = {
      {u"/prnt", u"/print"},               // a letter left out
      {u"/pirnt", u"/print"},              // two letters swapped count one
      {u"$scroe", u"$score"},
      {u"$scr", u""},                      // three characters allow one slip, this has three
      {u"$a", u""},                        // one character: nothing is near enough
      {u"$ax", u"$ab"},
      {u"*drow", u"*draw"},
      {u"$plyerpostion", u"$playerposition"},  // two slips in a long name
      {u"$score", u""},                    // itself is no suggestion
      {u"/xyzzy", u""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(qlumen::ToUtf8(Nearest(c.word, names)), qlumen::ToUtf8(c.nearest)) << qlumen::ToUtf8(c.word);
  EXPECT_EQ(EditDistance(u"abcd", u"bacd"), 1);
  EXPECT_EQ(EditDistance(u"", u"abc"), 3);
  EXPECT_EQ(EditDistance(u"kitten", u"sitting"), 3);
}
