// The options table and what is made from it: the parser of every program,
// --help, the manual pages, the docs' tables and the launcher's list.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/options_text.hpp"

using namespace qlumen;

namespace {

// The placeholder first word stands where argv[0] would be, so the parser sees only the test's
// words. The argv pointers point into words, which lives until ParseCommandLine returns.
std::optional<CommandLine> Parse(Program program, std::vector<std::string> words) {
  words.insert(words.begin(), "program");
  std::vector<const char*> argv;
  for (const std::string& w : words) argv.push_back(w.c_str());
  return ParseCommandLine(program, int(argv.size()), argv.data());
}

using A = CommandLine::Action;
using Strings = std::vector<std::string>;

// Columns in a terminal, counting the Japanese characters of our texts as two.
int Columns(const std::string& line) {
  // Continuation bytes (10xxxxxx) are skipped, so each character is counted once, at its lead
  // byte. For example, "aあ" is 61 E3 81 82, which gives 1 + 2 = 3 columns.
  int columns = 0;
  for (size_t i = 0; i < line.size(); ++i) {
    unsigned char b = static_cast<unsigned char>(line[i]);
    if ((b & 0xC0) == 0x80) continue;
    columns += b >= 0xE3 ? 2 : 1;  // U+3000 and above take three UTF-8 bytes from E3
  }
  return columns;
}

}  // namespace

TEST(Options, Parse) {
  const std::string folder = testing::TempDir();
  struct Case {
    Program program;
    Strings words;
    std::function<bool(const CommandLine&)> holds;  // null: the command line is wrong
  };
  // "--trace" alone gives an empty name, and "--trace-x" is no option. "2g" is 2 << 30 bytes,
  // while "2T" is refused. Numbers are checked against their bounds: INT64_MAX statements pass and
  // one more fails, seed 4294967295 passes and 4294967296 fails, and a timeout of 2147483648
  // fails.
  const Case cases[] = {
      {Program::Qlumen, {"--headless", "--seed", "7", "game.qsf"},
       [](const CommandLine& c) {
         return c.action == A::Run && c.headless && c.seed == 7u && c.operands == Strings{"game.qsf"};
       }},
      {Program::Qlumen, {"--trace", "g.qsf"}, [](const CommandLine& c) { return c.trace == std::string(); }},
      {Program::Qlumen, {"--trace=t.txt"}, [](const CommandLine& c) { return c.trace == std::string("t.txt"); }},
      {Program::Qlumen, {"--trace-x"}, nullptr},
      // --check and --convert take every word after them, options included.
      {Program::Qlumen, {"x.qsf", "--check", "a.qsf", "--headless"},
       [](const CommandLine& c) { return c.action == A::Check && c.operands == Strings{"a.qsf", "--headless"}; }},
      {Program::Qlumen, {"--convert", "in.txt", "-"},
       [](const CommandLine& c) { return c.action == A::Convert && c.operands == Strings{"in.txt", "-"}; }},
      {Program::Qlumen, {"--help-command"},
       [](const CommandLine& c) { return c.action == A::HelpCommand && c.helpCommand.empty(); }},
      {Program::Qlumen, {"--help-command", "/print", "--bogus"},
       [](const CommandLine& c) { return c.action == A::HelpCommand && c.helpCommand == "/print"; }},
      // --help and --version answer at once; a wrong option before them does not.
      {Program::Qlumen, {"-h", "--bogus"}, [](const CommandLine& c) { return c.action == A::Help; }},
      {Program::Qlumen, {"--version"}, [](const CommandLine& c) { return c.action == A::Version; }},
      {Program::Qlumen, {"--bogus", "--help"}, nullptr},
      {Program::Qlumen, {"--memory-limit", "2g"}, [](const CommandLine& c) { return c.memoryLimit == uint64_t(2) << 30; }},
      {Program::Qlumen, {"--memory-limit", "2T"}, nullptr},
      {Program::Qlumen, {"--max-statements", "9223372036854775807"},
       [](const CommandLine& c) { return c.maxStatements == uint64_t(INT64_MAX); }},
      {Program::Qlumen, {"--max-statements", "9223372036854775808"}, nullptr},
      {Program::Qlumen, {"--seed", "4294967295"}, [](const CommandLine& c) { return c.seed == 4294967295u; }},
      {Program::Qlumen, {"--seed", "4294967296"}, nullptr},
      {Program::Qlumen, {"--seed", "-1"}, nullptr},
      {Program::Qlumen, {"--seed", ""}, nullptr},
      {Program::Qlumen, {"--seed"}, nullptr},
      {Program::Qlumen, {"--timeout", "2147483648"}, nullptr},
      {Program::Qlumen, {"a.qsf", "b.qsf"}, nullptr},
      {Program::Qlumen, {"-"}, [](const CommandLine& c) { return c.operands == Strings{"-"}; }},
      {Program::Qlumen, {"--allow-dir", folder, "--allow-dir", folder},
       [](const CommandLine& c) {
         // Repeating --allow-dir keeps both entries, and each entry is stored as an absolute path.
         // A folder that does not exist is refused.
         return c.allowDirs.size() == 2 && std::filesystem::path(c.allowDirs[0]).is_absolute();
       }},
      {Program::Qlumen, {"--allow-dir", folder + "/no-such-folder"}, nullptr},
      {Program::Qlumen, {"--unscramble", "a", "b"}, nullptr},  // another program's option
      {Program::Scramble, {"in.qsf", "out.qsx"},
       [](const CommandLine& c) { return !c.unscramble && c.operands == Strings{"in.qsf", "out.qsx"}; }},
      {Program::Scramble, {"--unscramble", "in.qsx", "out.qsf"}, [](const CommandLine& c) { return c.unscramble; }},
      {Program::Scramble, {"in.qsf"}, nullptr},
      {Program::Scramble, {"a", "b", "c"}, nullptr},
      {Program::Scramble, {"--headless", "a", "b"}, nullptr},
      {Program::Lsp, {"--stdio"}, [](const CommandLine& c) { return c.stdio && c.action == A::Run; }},
      {Program::Lsp, {"--help"}, [](const CommandLine& c) { return c.action == A::Help; }},
      {Program::Lsp, {"file.qsf"}, nullptr},
      {Program::Web, {"/game/start.qsf", "--seed", "3"},
       [](const CommandLine& c) { return c.seed == 3u && c.operands == Strings{"/game/start.qsf"}; }},
      {Program::Web, {"/game/start.qsf", "--seed", "x"}, nullptr},
      {Program::Web, {"--help"}, nullptr},
      {Program::Web, {"/game/start.qsf", "--virtual-clock", "--events", "e.txt", "--dump-vars", "v.txt"},
       [](const CommandLine& c) {
         return c.virtualClock && c.events == "e.txt" && c.dumpVars == "v.txt" && c.operands == Strings{"/game/start.qsf"};
       }},
      {Program::Web, {"/game/start.qsf", "--events"}, nullptr},
      {Program::Web, {"/game/start.qsf", "--headless"}, nullptr},  // qlumen's alone
      {Program::Qlumen, {"--virtual-clock", "g.qsf"}, nullptr},  // the browser's alone
  };
  // The words are joined only to label failure messages.
  for (const Case& c : cases) {
    std::string words;
    for (const std::string& w : c.words) words += w + " ";
    // Stderr is captured around each parse. A refused command line must print something, which is
    // checked below, and accepted ones stay quiet in the test output.
    testing::internal::CaptureStderr();
    std::optional<CommandLine> line = Parse(c.program, c.words);
    std::string said = testing::internal::GetCapturedStderr();
    if (!c.holds) {
      EXPECT_FALSE(line) << words;
      EXPECT_NE(said, "") << words << ": a wrong command line must be said";
      continue;
    }
    ASSERT_TRUE(line) << words << said;
    EXPECT_TRUE(c.holds(*line)) << words;
  }
}

// Each run takes the options meant for it: the window's in a window, the
// headless ones headless.
TEST(Options, RunsOfQlumen) {
  // headless says how the run is made, and ok is what CheckRunOptions must answer. --answers fits
  // only headless runs, --soundfont and --music-length only windowed ones, and --seed and --trace
  // fit both.
  struct Case { Strings words; bool headless, ok; };
  const Case cases[] = {
      {{"--answers", "a.txt", "g.qsf"}, true, true},   {{"--answers", "a.txt", "g.qsf"}, false, false},
      {{"--music-length", "5", "g.qsf"}, false, false}, {{"--no-hotkeys", "g.qsf"}, false, true},
      {{"--soundfont", "f.sf2", "g.qsf"}, true, false}, {{"--seed", "1", "--trace", "g.qsf"}, true, true},
      {{"--seed", "1", "--trace", "g.qsf"}, false, true},
  };
  for (const Case& c : cases) {
    std::optional<CommandLine> line = Parse(Program::Qlumen, c.words);
    ASSERT_TRUE(line);
    // Refused combinations print a message. It is captured and then dropped so the output stays
    // clean.
    testing::internal::CaptureStderr();
    EXPECT_EQ(CheckRunOptions(*line, c.headless), c.ok) << c.words[0] << " headless " << c.headless;
    testing::internal::GetCapturedStderr();
  }
}

TEST(Options, TableIsWhole) {
  // Duplicates are tracked per program bit. A flag may appear in rows for different programs, but
  // twice for the same program fails.
  std::map<unsigned, std::set<std::string>> flags;
  for (const OptionRow& row : OptionRows()) {
    ASSERT_EQ(row.flag[0], '-') << row.flag;
    for (unsigned bit : {1u, 2u, 4u, 8u})
      if (row.programs & bit) EXPECT_TRUE(flags[bit].insert(row.flag).second) << row.flag << " twice";
    // helpJa and helpEn are C strings. Dereferencing them checks that the first character is not
    // NUL, so every visible row has help text in both languages.
    if (!row.hidden) EXPECT_TRUE(*row.helpJa && *row.helpEn) << row.flag;
    // The field's kind is the one the argument fills.
    bool fits = false;
    // The variant in row.field must hold the member pointer type that the argument kind fills.
    // Number also needs row.most to be set. Value and Word share std::string, and Folder and Rest
    // share a vector of strings.
    switch (row.arg) {
      case Arg::None: fits = std::holds_alternative<bool CommandLine::*>(row.field); break;
      case Arg::Value:
      case Arg::Word: fits = std::holds_alternative<std::string CommandLine::*>(row.field); break;
      case Arg::Number: fits = std::holds_alternative<std::optional<uint64_t> CommandLine::*>(row.field) && row.most; break;
      case Arg::Size: fits = std::holds_alternative<std::optional<uint64_t> CommandLine::*>(row.field); break;
      case Arg::Folder:
      case Arg::Rest: fits = std::holds_alternative<std::vector<std::string> CommandLine::*>(row.field); break;
      case Arg::Attached: fits = std::holds_alternative<std::optional<std::string> CommandLine::*>(row.field); break;
      case Arg::Action: fits = std::holds_alternative<std::monostate>(row.field); break;
    }
    EXPECT_TRUE(fits) << row.flag;
  }
  // Every status a program of ours can end with is explained for qlumen.
  std::set<ExitStatus> explained;
  // Only rows whose program bits include qlumen count as explained for it.
  for (const ExitRow& e : ExitRows())
    if (e.programs & unsigned(Program::Qlumen)) explained.insert(e.status);
// QLUMEN_EXIT_STATUSES applies the given macro to each (name, value) pair, so every status becomes
// one EXPECT. A status added to that list without a qlumen ExitRow fails here.
#define QLUMEN_EXIT_CHECK(name, value) EXPECT_TRUE(explained.count(ExitStatus::name)) << #name;
  QLUMEN_EXIT_STATUSES(QLUMEN_EXIT_CHECK)
#undef QLUMEN_EXIT_CHECK
}

TEST(Options, Wrap) {
  struct Case { std::string text; int width; Strings lines; };
  const Case cases[] = {
      {"abc def ghi", 7, {"abc def", "ghi"}},
      {"abcdefgh ij", 4, {"abcdefgh", "ij"}},  // a word longer than the line stays whole
      {"あいうえお", 4, {"あい", "うえ", "お"}},
      {"あい、うえ", 4, {"あ", "い、", "うえ"}},  // never "、" at a line's start
      {"（括弧）です", 4, {"（括", "弧）", "です"}},
      {"FILE（- なら標準出力）に", 12, {"FILE（- なら", "標準出力）に"}},
  };
  // The width is counted in columns, with Japanese characters as two, so width 4 holds two of
  // them. Line-start rules can move a character down, as with "い、".
  for (const Case& c : cases) EXPECT_EQ(WrapText(c.text, c.width), c.lines) << c.text;
}

TEST(Options, Help) {
  for (Program program : {Program::Qlumen, Program::Scramble, Program::Lsp}) {
    for (bool ja : {false, true}) {
      const std::string help = HelpText(program, ja);
      size_t start = 0;
      // Each line of the help text, cut at '\n', must fit within 80 terminal columns.
      while (start < help.size()) {
        size_t end = help.find('\n', start);
        std::string line = help.substr(start, end - start);
        EXPECT_LE(Columns(line), 80) << line;
        start = end + 1;
      }
      // Every visible option of this program must appear, indented by two spaces.
      for (const OptionRow& row : OptionRows())
        if (!row.hidden && (row.programs & unsigned(program)))
          EXPECT_NE(help.find(std::string("  ") + row.flag), std::string::npos) << row.flag;
      EXPECT_NE(help.find(ja ? "終了コード:" : "Exit status:"), std::string::npos);
    }
  }
  // Scramble's help leaves out options that belong only to qlumen.
  EXPECT_EQ(HelpText(Program::Scramble, false).find("--headless"), std::string::npos);
}

TEST(Options, ManPage) {
  // The bracketed headings in extra name sections merged into the generated page: DESCRIPTION text
  // is appended, and FILES and SEE ALSO are placed by the ordering checks below.
  const std::string extra = "[DESCRIPTION]\nMore.\n\n[SEE ALSO]\n.BR other (1)\n[FILES]\n.TP\n.I f\nA file.\n";
  for (bool ja : {false, true}) {
    const std::string page = ManPage(Program::Qlumen, ja, extra, "May 2026");
    auto at = [&page](const std::string& text) { return page.find(text); };
    const size_t options = at(ja ? ".SH オプション\n" : ".SH OPTIONS\n");
    ASSERT_NE(options, std::string::npos);
    EXPECT_LT(at("More."), options);  // added to the description
    EXPECT_LT(at(ja ? ".SH 終了コード" : ".SH \"EXIT STATUS\""), at(ja ? ".SH ファイル" : ".SH FILES"));
    EXPECT_GT(at(".BR other (1)"), at(".I f"));  // SEE ALSO last
    EXPECT_EQ(page.find("\n\n"), std::string::npos) << "a blank line is space in roff";
    // In roff, option names appear with \- for each hyphen, \fB and \fI font changes, and brackets
    // around optional or trailing arguments.
    EXPECT_NE(at("\\fB\\-\\-dump\\-vars\\fR \\fIFILE\\fR\n"), std::string::npos);
    EXPECT_NE(at("\\fB\\-\\-trace\\fR[=\\fIFILE\\fR]\n"), std::string::npos);
    EXPECT_NE(at("\\fB\\-\\-convert\\fR \\fIIN\\fR [\\fIOUT\\fR]\n"), std::string::npos);
    // Exit statuses appear as .TP entries with the number in bold.
    EXPECT_NE(at(".TP\n.B 69\n"), std::string::npos);
    EXPECT_EQ(at("\\-h\\fR"), std::string::npos);  // hidden
    // ".ad l" appears in the Japanese page and only there.
    EXPECT_EQ(ja, at(".ad l\n") != std::string::npos);
  }
}

TEST(Options, DocsAndLauncher) {
  // The text between the begin and end markers is replaced with the Markdown table. The markers
  // themselves and the text around them stay as they were.
  std::string doc = "# Title\n<!-- options:begin -->\nTHE OLD TABLE\n<!-- options:end -->\nafter\n";
  ASSERT_TRUE(ReplaceBetweenMarkers(doc, "options", MarkdownOptions()));
  EXPECT_EQ(doc.find("THE OLD TABLE"), std::string::npos);
  EXPECT_NE(doc.find("| `--trace[=FILE]` |"), std::string::npos);
  EXPECT_NE(doc.find("error\\|warning"), std::string::npos);  // a bar inside a cell is escaped
  EXPECT_TRUE(doc.starts_with("# Title\n<!-- options:begin -->\n| ")) << doc;
  EXPECT_TRUE(doc.ends_with(" |\n<!-- options:end -->\nafter\n")) << doc;
  std::string none = "no markers\n";
  // Without the markers, nothing changes and false is returned.
  EXPECT_FALSE(ReplaceBetweenMarkers(none, "options", "x"));
  EXPECT_NE(MarkdownExitStatuses().find("| 73 |"), std::string::npos);

  // The launcher header lists, in quotes, the flags that need no window. Flags such as --seed, and
  // the options of other programs, are left out.
  const std::string header = LauncherHeader();
  for (const char* windowless : {"\"--headless\"", "\"--help\"", "\"-h\"", "\"--check\"", "\"--replay\""})
    EXPECT_NE(header.find(windowless), std::string::npos) << windowless;
  EXPECT_EQ(header.find("\"--seed\""), std::string::npos);
  EXPECT_EQ(header.find("\"--unscramble\""), std::string::npos);
}
