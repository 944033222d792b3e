// A run taken back and run on again: the machine's state is taken at one
// statement (Machine::Snapshot), the run goes on to its end, the state is
// put back (Restore) and the run goes on from there once more (Resume). Both
// ends must be the same: the variables as --dump-vars writes them, every
// page and the picture of /pload, the data file's bytes and what the music
// did, for a game that uses variables and arrays, subroutines, loops, a
// linked script, drawing on pages, random numbers, keys and the mouse on the
// virtual clock, music, and a data file written and then read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "commands/machine.hpp"
#include "core/paths.hpp"
#include "platform/headless/headless.hpp"

using namespace qlumen;

namespace {

void WriteFile(const std::string& path, const std::string& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr) << path;
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

std::string ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

// Lines joined with CR LF, as the scripts are saved.
std::string Script(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines) s += l + "\r\n";
  return s;
}

const std::string kMain = Script({
    "/screen 1,64,48",
    "/array $a,13",
    "/music \"tune.mid\",0",
    "$sum=0",
    "$keys=0",
    "/open \"save.txt\",1",
    "/repeat $i,1,12",
    "/rnd $r,1,100",
    "$a[$i]=$r",
    "/gosub *draw",
    "/write $r",
    "$n=\"n\"+$i",
    "/write $n",
    "/keyst $k,65",
    "$keys=$keys+$k",
    "/mouse $mx,$my",
    "/getms $t",
    "$sum=$sum+$r*$i",
    "/delay 150",
    "/loop",
    "/close",
    "/link \"sub.qsf\"",
    "/open \"save.txt\",0",
    "$back=\"\"",
    "/repeat $k,1,24",
    "/read $v",
    "$back=$back+\",\"+$v",
    "/loop",
    "/close",
    "/copy 1,0,0,64,48,0,10,10",
    "/print 0,5,200,$back",
    "/delay 1500",
    "/getms $end",
    "/go *end",
    "*draw",
    "/color $r,255-$r,$i*20",
    "/pset 1,$i,$r%48",
    "/line 1,0,0,$i*5,$r%48+1",
    "/boxf 0,$i*10,$r,8,8",
    "/ret",
    "*end",
});

const std::string kSub = Script({
    "$inlink=1",
    "/gosub *twice",
    "/retlnk",
    "*twice",
    "/repeat $j,1,3",
    "$inlink=$inlink*2",
    "/circle 1,30,20,$j*4",
    "/loop",
    "/ret",
});

// A piece of one empty track.
const std::string kTune = std::string("MThd\0\0\0\6\0\0\0\1\1\xe0MTrk\0\0\0\4\0\xff\x2f\0", 26);

// What a statement found the run doing, for choosing where to take it back.
struct Moment {
  DataFile::State dataFile;
  bool linked;
  int subroutines, loops;
};

// Tells `at` of every statement; at statement `snapshotAt` (1 is the first)
// also takes the machine's state and the variables as they are then.
class Watch : public StatementWatch {
 public:
  Watch(Machine& m, int64_t snapshotAt, std::function<void()> atSnapshot)
      : m_(m), snapshotAt_(snapshotAt), atSnapshot_(std::move(atSnapshot)) {}
  int64_t OnStatement(const Statement&) override {
    ++count;
    moments.push_back({m_.dataFile.state(), m_.in.scriptPath.find(u"sub.qsf") != Text::npos,
                       m_.in.Flow().ReturnDepth(), m_.in.Flow().LoopDepth()});
    if (count == snapshotAt_) {
      snapshot = m_.Snapshot();
      dump = VariableDump(m_);
      atSnapshot_();
    }
    return 1;
  }
  int64_t count = 0;
  std::vector<Moment> moments;
  std::optional<RunSnapshot> snapshot;
  std::string dump;

 private:
  Machine& m_;
  int64_t snapshotAt_;
  std::function<void()> atSnapshot_;
};

// How a run ended.
struct End {
  ExitStatus status;
  std::string dump;
  std::vector<Page> pages;
  Image picture1;
  std::string dataFile;
};

End EndOf(const Machine& m, ExitStatus status, const std::string& dataPath) {
  return {status, VariableDump(m), std::vector<Page>(m.pages.begin(), m.pages.end()), m.picture1, ReadFile(dataPath)};
}

bool SamePage(const Page& a, const Page& b) {
  return a.image.width == b.image.width && a.image.height == b.image.height && a.image.pixels == b.image.pixels &&
         a.backColour == b.backColour && a.drawColour == b.drawColour && a.textX == b.textX && a.textY == b.textY &&
         a.font.face == b.font.face && a.font.size == b.font.size;
}

int64_t PagePixels(const Machine& m) {
  int64_t n = int64_t(m.picture1.width) * m.picture1.height;
  for (const Page& pg : m.pages) n += int64_t(pg.image.width) * pg.image.height;
  return n;
}

class Snapshots : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = testing::TempDir() + "/snapshot_run/";
    std::remove((dir_ + "save.txt").c_str());
    ASSERT_EQ(std::system(("mkdir -p '" + dir_ + "'").c_str()), 0);
    WriteFile(dir_ + "main.qsf", kMain);
    WriteFile(dir_ + "sub.qsf", kSub);
    WriteFile(dir_ + "tune.mid", kTune);
    WriteFile(dir_ + "events.txt", "500 mouse 17 23\n1000 keydown 65\n1100 keyup 65\n2600 keydown 65\n");
    options_.eventsPath = dir_ + "events.txt";
    options_.soundLogPath = dir_ + "sound.log";
    options_.musicLengthMs = 300;
  }

  // Runs the game on a fresh machine, told of every statement, taking its
  // state at statement `snapshotAt` (0: never).
  struct Run {
    HeadlessPlatform platform;
    Machine machine;
    Watch watch;
    ExitStatus status = ExitStatus::Ok;
    Run(const HeadlessOptions& o, int64_t snapshotAt, std::function<void()> atSnapshot)
        : platform(o), machine(platform, Options()), watch(machine, snapshotAt, std::move(atSnapshot)) {
      machine.in.watch = &watch;
      machine.in.watchCountdown = 1;
      status = machine.Run(ScriptName(Dir() + "main.qsf", machine.in.names));
    }
    static RunOptions Options() {
      RunOptions r;
      r.headless = true;
      r.seedGiven = true;
      r.seed = 7;
      return r;
    }
  };

  static std::string Dir() { return testing::TempDir() + "/snapshot_run/"; }

  std::string dir_;
  HeadlessOptions options_;
};

}  // namespace

TEST_F(Snapshots, RunOnAgainFromAnyStatementEndsTheSame) {
  // A first run finds what the game is doing at each statement.
  std::vector<Moment> moments;
  {
    Run survey(options_, 0, [] {});
    ASSERT_EQ(survey.status, ExitStatus::Ok) << VariableDump(survey.machine);
    moments = survey.watch.moments;
  }
  // The game wrote 24 lines and read them back, and its music started again at timer ticks.
  const std::string data = ReadFile(dir_ + "save.txt"), log = ReadFile(options_.soundLogPath);
  EXPECT_EQ(std::count(data.begin(), data.end(), '\n'), 24) << data;
  EXPECT_GE(std::count(log.begin(), log.end(), 'y'), 4) << log;
  const int64_t total = int64_t(moments.size());
  ASSERT_GT(total, 100);
  // The statement in the middle of the stretch where `is` holds.
  auto middleOf = [&](const std::function<bool(const Moment&)>& is) -> int64_t {
    std::vector<int64_t> found;
    for (int64_t n = 1; n <= total; ++n)
      if (is(moments[size_t(n - 1)])) found.push_back(n);
    return found.empty() ? 0 : found[found.size() / 2];
  };
  struct Case {
    const char* what;
    int64_t at;
  };
  const Case cases[] = {
      {"the first statement", 1},
      {"writing the data file", middleOf([](const Moment& m) { return m.dataFile == DataFile::State::Writing; })},
      {"in a subroutine inside a loop", middleOf([](const Moment& m) { return m.subroutines > 0 && m.loops > 0 && !m.linked; })},
      {"in the linked script", middleOf([](const Moment& m) { return m.linked && m.loops > 0; })},
      {"reading the data file back", middleOf([](const Moment& m) { return m.dataFile == DataFile::State::Reading; })},
      {"the last statement", total},
  };

  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_GT(c.at, 0);
    std::remove((dir_ + "save.txt").c_str());
    std::remove(options_.soundLogPath.c_str());
    long logAtSnapshot = -1;
    Run run(options_, c.at, [&] { logAtSnapshot = long(ReadFile(options_.soundLogPath).size()); });
    Machine& m = run.machine;
    ASSERT_TRUE(run.watch.snapshot.has_value());
    const End first = EndOf(m, run.status, dir_ + "save.txt");
    const std::string log = ReadFile(options_.soundLogPath);

    m.Restore(*run.watch.snapshot);
    EXPECT_EQ(VariableDump(m), run.watch.dump);
    // The budget counts exactly what the restored run holds.
    EXPECT_EQ(m.in.vars.Held(), m.in.vars.CountHeld());
    EXPECT_EQ(m.in.memory.Used(), m.in.vars.Held() + PixelBytes(PagePixels(m)));

    const End second = EndOf(m, m.Resume(), dir_ + "save.txt");
    EXPECT_EQ(second.status, first.status);
    EXPECT_EQ(second.dump, first.dump);
    for (size_t i = 0; i < first.pages.size(); ++i) EXPECT_TRUE(SamePage(second.pages[i], first.pages[i])) << "page " << i;
    EXPECT_TRUE(second.picture1.pixels == first.picture1.pixels);
    EXPECT_EQ(second.dataFile, first.dataFile);
    // The music after the snapshot went the same way, at the same virtual times.
    const std::string again = ReadFile(options_.soundLogPath).substr(log.size());
    EXPECT_EQ(again, log.substr(size_t(logAtSnapshot)));
  }
}
