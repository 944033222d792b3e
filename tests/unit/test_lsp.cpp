// The language server's document model: UTF-16 columns against the bytes of
// the editor's UTF-8 text, and what it takes from the checker's analysis
// (which command each statement is an argument of, jumps, findings).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lsp/document.hpp"
#include "lsp/script_facts.hpp"

namespace qlumen::lsp {
namespace {

TEST(LspDocument, LinesEndAtCrLfLfOrCr) {
  Document d("a\r\nb\nc\rd");
  ASSERT_EQ(d.LineCount(), 4);
  EXPECT_EQ(d.Line(3), "d");
  EXPECT_EQ(Document("x\r\n").LineCount(), 2);
  EXPECT_EQ(d.Line(9), "");
}

TEST(LspDocument, ColumnsAreUtf16Units) {
  // "a", "あ" (3 bytes, 1 unit), "😀" (4 bytes, 2 units), "b".
  Document d("aあ😀b");
  struct Case { int column, byte; };
  for (Case c : std::vector<Case>{{0, 0}, {1, 1}, {2, 4}, {3, 4} /* inside the pair: its start */, {4, 8}, {5, 9},
                                  {99, 9} /* past the end: the end */}) {
    EXPECT_EQ(d.ByteOfColumn(0, c.column), c.byte) << "column " << c.column;
  }
  for (Case c : std::vector<Case>{{0, 0}, {1, 1}, {2, 4}, {4, 8}, {5, 9}}) {
    EXPECT_EQ(d.ColumnOfByte(0, c.byte), c.column) << "byte " << c.byte;
  }
}

// For each statement of the script: "word:argument" of the command it
// belongs to, or "-" for a statement outside any command.
std::vector<std::string> Owners(const std::string& script) {
  Document doc(script);
  ScriptFacts f = Analyse(doc);
  std::vector<std::string> out;
  for (const auto& st : f.statements) {
    out.push_back(st.owner < 0 ? "-" : f.statements[st.owner].word + ":" + std::to_string(st.argument));
  }
  return out;
}

TEST(LspFacts, ArgumentsAreTheStatementsAfterTheCommand) {
  using V = std::vector<std::string>;
  // Further arguments are the next statements, on later lines too.
  EXPECT_EQ(Owners("/pset 1,2\n3,$a=1"), (V{"/pset:0", "/pset:1", "/pset:2", "-"}));
  // A line ending with "," gives an empty statement, which counts as an argument.
  EXPECT_EQ(Owners("/locate 1,\n2"), (V{"/locate:0", "/locate:1", "-"}));
  // Separators inside double quotes do not split; a ";" comment protects them
  // until a double quote in it.
  EXPECT_EQ(Owners("/msg \"a,b:c\" ; x,y"), (V{"/msg:0"}));
  EXPECT_EQ(Owners("/msg 1 ; it's \"x,y"), (V{"/msg:0", "-"}));
  // "{" ends a statement, also inside double quotes.
  EXPECT_EQ(Owners("/if $a=\"{\"{ /go *x}"), (V{"/if:0", "-", "/go:0"}));
}

TEST(LspFacts, LabelsJumpsAndFindings) {
  Document doc("*top\n/if 1=1{ /go top }\n/gosub *Top\n/prnt 1\n");
  ScriptFacts f = Analyse(doc);
  ASSERT_EQ(f.jumps.size(), 2u);
  // The "*" may be left out and one "}" at the end is dropped; letter case counts.
  EXPECT_EQ(f.jumps[0].name, "*top");
  EXPECT_EQ(f.jumps[1].name, "*Top");
  // The label's span leaves out the blanks and the "}" around it.
  EXPECT_EQ(doc.Line(1).substr(f.jumps[0].span.begin), "top }");
  std::vector<std::string> codes;
  for (const auto& x : f.findings) codes.push_back(x.code + "@" + std::to_string(x.span.line));
  EXPECT_EQ(codes, (std::vector<std::string>{"missing-label@2", "unknown-command@3"}));
}

// Only local files are read for their form: a URI of another scheme or
// host, or one that hides a NUL, names none.
TEST(LspFacts, PathOfUri) {
  struct Case {
    const char* uri;
    const char* path;
  } cases[] = {
      {"file:///home/a/game.qsf", "/home/a/game.qsf"},
      {"file://localhost/home/a/game.qsf", "/home/a/game.qsf"},
      {"file:///home/a/%E3%82%B2%E3%83%BC%E3%83%A0%201/g.qsf", "/home/a/\xE3\x82\xB2\xE3\x83\xBC\xE3\x83\xA0 1/g.qsf"},
      {"file:///a/100%25.qsf", "/a/100%.qsf"},
      {"file:///a/%zz.qsf", "/a/%zz.qsf"},
      {"file:///a/b.qsf%00.txt", ""},
      {"file://server/share/game.qsf", ""},
      {"untitled:Untitled-1", ""},
      {"http://example.com/game.qsf", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(PathOfUri(c.uri), c.path) << c.uri;
}

// The file form findings are placed where the editor shows the file it
// decoded: the first UTF-8 character on its own line, the end of the first
// line ended by LF alone, the end of the last line.
TEST(LspFacts, FileFormFindingsArePlacedInTheEditorsText) {
  std::string bytes = "$a=1\n$b=\"\xE3\x81\x82\"";  // UTF-8, LF, no final line break
  Document doc(bytes);
  std::vector<Finding> f = FileFormFindings(bytes, doc);
  ASSERT_EQ(f.size(), 3u);
  EXPECT_EQ(f[0].code, "not-shift-jis");
  EXPECT_EQ(f[0].span.line, 1);
  EXPECT_EQ(f[0].span.begin, 4);
  EXPECT_EQ(f[0].span.end, 7);
  EXPECT_EQ(f[1].code, "lf-line-end");
  EXPECT_EQ(f[1].span.line, 0);
  EXPECT_EQ(f[1].span.begin, 4);
  EXPECT_EQ(f[2].code, "no-final-line-break");
  EXPECT_EQ(f[2].span.line, 1);
  EXPECT_EQ(f[2].span.begin, 8);
  // A Shift-JIS file with CR LF has none.
  EXPECT_TRUE(FileFormFindings("$b=\"\x82\xA0\"\r\n", Document("$b=\"あ\"\r\n")).empty());
}

}  // namespace
}  // namespace qlumen::lsp
