// A statement's first run is analysed into the interpreter's scratch cache
// and keeps nothing; from its second run on it keeps its analysis. A run in
// which every statement keeps its analysis from its first run (as it does
// when a watch is told of each) must end exactly as the usual run: the same
// status, the same variables, and the same statement, command and line in
// the error box.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "commands/machine.hpp"
#include "core/paths.hpp"
#include "platform/headless/headless.hpp"

using namespace qlumen;

namespace {

// Told of every statement: each then keeps its analysis from its first run.
class EveryStatement : public StatementWatch {
 public:
  int64_t OnStatement(const Statement&) override { return 1; }
};

struct Outcome {
  int status = 0;
  std::string dump, statement, command;
  int32_t line = 0;
  int kept = 0, ranOnceUnkept = 0;  // statements with a cache; run with none
};

Outcome RunScript(const std::string& path, bool keepAll) {
  HeadlessPlatform platform{HeadlessOptions()};
  RunOptions options;
  options.headless = true;
  options.seedGiven = true;
  Machine m(platform, options);
  EveryStatement watch;
  if (keepAll) {
    m.in.watch = &watch;
    m.in.watchCountdown = 1;
  }
  Outcome o;
  o.status = int(m.Run(ScriptName(path, m.in.names)));
  o.dump = VariableDump(m);
  o.statement = ToUtf8(m.in.CurrentStatement());
  o.command = ToUtf8(m.in.CurrentCommand());
  o.line = m.in.ErrorLine();
  for (const Statement& st : m.in.statements) {
    if (st.cache) ++o.kept;
    else if (st.ranBefore) ++o.ranOnceUnkept;
  }
  m.in.watch = nullptr;
  return o;
}

}  // namespace

TEST(FirstRun, ScratchAnalysisEndsAsKeptAnalysis) {
  struct Case {
    const char* name;
    std::vector<const char*> lines;
    int status;
    const char* command;  // in the error box
  };
  const Case cases[] = {
      {"loops, blocks and subroutines",
       {"$s=0", "$t=0", "/repeat $i,1,5", "/if $i%2=0{", "$s=$s+$i", "}else{", "$s=$s-1", "}", "/gosub *add", "/loop",
        "/go *end", "*add", "$t=$t+$i*2", "/ret", "*end", "$u=$s+$t"},
       0, "演算"},
      {"texts", {"/repeat $i,1,3", "$t=\"ab\"+$i", "/mid $m,$t,2,2", "/len $n,$t", "/loop", "$w=$m+$n"}, 0, "演算"},
      // A block left open after a command run once: the box names the command.
      {"open else block after a command", {"$a=1", "/len $n,\"abc\"", "}else{", "$b=2"}, 1, "/len"},
      {"unknown command", {"$a=1", "/nosuch 1", "$b=2"}, 1, "/nosuch"},
      {"bad variable name after a command", {"/len $n,\"abc\"", "$1a=3"}, 1, "演算"},
      // The third run of the statement, from its kept analysis, divides by 0.
      {"failure on a kept run", {"$d=3", "/repeat $i,1,3", "$d=$d-1", "$x=6/$d", "/loop"}, 1, "演算"},
      {"argument statements", {"/repeat $i,1,2", "/mid $m,\"abcdef\",$i,2", "/loop", "/mid $z,\"xyz\",9,1"}, 0,
       "/mid"},
  };
  const std::string dir = testing::TempDir() + "/first_run/";
  ASSERT_EQ(std::system(("mkdir -p '" + dir + "'").c_str()), 0);
  for (const Case& c : cases) {
    const std::string path = dir + "case.qsf";
    std::string text;
    for (const char* l : c.lines) text += std::string(l) + "\r\n";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
    const Outcome usual = RunScript(path, false), kept = RunScript(path, true);
    EXPECT_EQ(usual.status, c.status) << c.name;
    EXPECT_EQ(usual.status, kept.status) << c.name;
    EXPECT_EQ(usual.dump, kept.dump) << c.name;
    EXPECT_EQ(usual.statement, kept.statement) << c.name;
    EXPECT_EQ(usual.command, kept.command) << c.name;
    EXPECT_EQ(usual.command, c.command) << c.name;
    EXPECT_EQ(usual.line, kept.line) << c.name;
    // The two runs took the two paths: statements run once kept nothing in one.
    EXPECT_GT(usual.ranOnceUnkept, 0) << c.name;
    EXPECT_EQ(kept.ranOnceUnkept, 0) << c.name;
  }
}
