// The recording platform taken back to an earlier place: it gives the
// recorded inputs again without asking the live platform (no box shown, no
// wait, no sound, no frame on the way), shows the caption of then, goes live once caught up and records on, and the file
// stays the record of one run; a run that asks for something else leaves
// the recording there.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/replay.hpp"

using namespace qlumen;

namespace {

// A live platform whose inputs the test sets, counting what reaches it.
class Live : public Platform {
 public:
  uint32_t clock = 1000;
  std::set<int> down;
  int answer = kAnswerYes;
  std::string typed = "typed";
  std::vector<std::pair<double, double>> moves;  // delivered at the next ProcessEvents
  int boxes = 0, waits = 0, sounds = 0, presents = 0;
  uint32_t shown = 0;
  std::string caption;
  bool saves = false;  // has a saved state of its own (its clock)

  void SetEventSink(EventSink* s) override { sink = s; }
  uint32_t TickCount() override { return clock += 7; }
  uint32_t TimerTicks() override { return clock; }
  int64_t WallClock() override { return 1'700'000'000 + clock; }
  void ProcessEvents() override {
    for (auto [x, y] : moves) sink->OnMouseMove(x, y);
    moves.clear();
  }
  void WaitStep(uint32_t) override { ++waits; }
  void Present(const uint32_t* pixels, int, int) override { ++presents, shown = *pixels; }
  void SetScreenSize(int, int) override {}
  void SetCaption(const std::string& c) override { caption = c; }
  bool IsKeyPressed(int vk) override { return down.count(vk) > 0; }
  int MessageBox(const std::string&, const std::string&, Buttons, Icon) override { return ++boxes, answer; }
  std::string InputBox(const std::string&, const std::string&, const std::string&) override { return ++boxes, typed; }
  std::string OpenFileDialog(const std::string&, const std::string&, const std::string&) override {
    return ++boxes, "/in " + typed;
  }
  std::string SaveFileDialog(const std::string&, const std::string&, const std::string&) override {
    return ++boxes, "/out " + typed;
  }
  void MusicStop() override { ++sounds; }
  void MusicClose() override { ++sounds; }
  void MusicOpen(const std::string&, OpenedFile) override { ++sounds; }
  void MusicPlayFromStart() override { ++sounds; }
  MusicStatus MusicState() override { return MusicStatus::Stopped; }
  void PlayWave(const std::string&, OpenedFile) override { ++sounds; }
  void Idle() override {}

  struct Clock : PlatformState {
    uint32_t at;
  };
  std::shared_ptr<const PlatformState> SaveState() const override {
    if (!saves) return nullptr;
    auto s = std::make_shared<Clock>();
    s->at = clock;
    return s;
  }
  void RestoreState(const PlatformState* s) override { clock = static_cast<const Clock*>(s)->at; }

  EventSink* sink = nullptr;
};

// The script's side: what it is told, written down.
struct Script : EventSink {
  std::vector<std::string> seen;
  void OnMouseMove(double x, double y) override { seen.push_back("move " + std::to_string(int(x)) + "," + std::to_string(int(y))); }
  void OnClock(uint32_t) override {}
  std::optional<uint32_t> MsUntilTimer(uint32_t) const override { return std::nullopt; }
  void OnClose() override { seen.push_back("close"); }
};

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The run: each step asks at its own line.
struct GameRun {
  int line = 0;
  Script script;

  void Ask(Platform& p, int at, const std::string& what) {
    line = at;
    std::string got;
    if (what == "tick") got = std::to_string(p.TickCount());
    else if (what == "clock") got = std::to_string(p.WallClock());
    else if (what == "yield") p.ProcessEvents();
    else if (what.rfind("key", 0) == 0) got = p.IsKeyPressed(std::stoi(what.substr(4))) ? "down" : "up";
    else if (what == "box") got = std::to_string(p.MessageBox("t", "q", Buttons::YesNo, Icon::Question));
    else if (what == "input") got = p.InputBox("p", "t", "d");
    else if (what == "open") got = p.OpenFileDialog("", "", "");
    else if (what == "save") got = p.SaveFileDialog("", "", "");
    else if (what == "sound") p.PlayWave("a.wav", OpenedFile()), p.MusicPlayFromStart();
    else if (what == "wait") p.WaitStep(5);
    else if (what == "frame") {
      const uint32_t pixel = uint32_t(at);
      p.Present(&pixel, 1, 1);
    }
    script.seen.push_back(what + "@" + std::to_string(at) + "=" + got);
  }
  void Steps(Platform& p, const std::vector<std::pair<int, std::string>>& steps) {
    for (const auto& [at, what] : steps) Ask(p, at, what);
  }
};

const std::vector<std::pair<int, std::string>> kBefore = {{1, "tick"}, {2, "key 65"}, {2, "yield"}};
const std::vector<std::pair<int, std::string>> kBetween = {
    {3, "key 66"}, {3, "key 65"}, {4, "tick"},  {5, "clock"}, {5, "yield"},  {6, "box"},   {7, "input"},
    {7, "frame"},  {8, "sound"},  {8, "wait"},  {9, "open"},  {9, "frame"}, {10, "save"}, {10, "yield"}};
const std::vector<std::pair<int, std::string>> kAfter = {{11, "tick"}, {12, "key 65"}, {12, "yield"}};

class RecordingRewind : public ::testing::Test {
 protected:
  void SetUp() override {
    char name[] = "/tmp/qlumen-rewind-XXXXXX";
    int fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    close(fd);
    path = name;
  }
  void TearDown() override { std::remove(path.c_str()); }
  std::string path;
};

TEST_F(RecordingRewind, RepeatsTheRecordThenRecordsTheLiveInputsOn) {
  Live live;
  GameRun run;
  std::vector<std::string> first;
  std::string recorded;
  {
    RecordingPlatform p(live, path, 42, [&] { return run.line; });
    p.SetEventSink(&run.script);
    live.down = {65};
    p.SetCaption("first");
    run.Steps(p, kBefore);
    const size_t told = run.script.seen.size();
    auto back = p.SaveState();
    ASSERT_TRUE(back);
    live.moves = {{10, 20}};
    run.Steps(p, kBetween);
    p.SetCaption("later");
    first = run.script.seen;
    const int boxes = live.boxes, waits = live.waits, sounds = live.sounds, presents = live.presents;

    // The world has moved on; back, the run is told what it was told.
    live.clock = 90000;
    live.down.clear();
    live.answer = kAnswerNo;
    live.typed = "other";
    live.moves = {{77, 88}};
    p.RestoreState(back.get());
    EXPECT_EQ(live.caption, "first");
    recorded = Read(path);  // written out when put back
    for (int partly : {4, int(kBetween.size())}) {  // back again from halfway, then all the way
      p.RestoreState(back.get());
      EXPECT_TRUE(p.Replaying());
      run.script.seen.resize(told);
      run.Steps(p, {kBetween.begin(), kBetween.begin() + partly});
    }
    EXPECT_EQ(run.script.seen, first);
    EXPECT_FALSE(p.Replaying());
    EXPECT_EQ(live.boxes, boxes);
    EXPECT_EQ(live.waits, waits);
    EXPECT_EQ(live.sounds, sounds);
    // The frames on the way are not shown; the last one is, once caught up.
    EXPECT_EQ(live.presents, presents + 1);
    EXPECT_EQ(live.shown, 9u);

    // Caught up: live inputs, recorded on.
    live.down = {65};
    run.Steps(p, kAfter);
    EXPECT_EQ(std::vector<std::string>(run.script.seen.end() - 4, run.script.seen.end()),
              (std::vector<std::string>{"tick@11=90007", "key 65@12=down", "move 77,88", "yield@12="}));
  }
  const std::string all = Read(path);
  ASSERT_EQ(all.substr(0, recorded.size()), recorded);
  EXPECT_EQ(all.substr(recorded.size()), "tick 11 90007\nkey 4 12 65\nmouse 8 77 88\n");

  // The file is the record of one run: a replay of it gives that run again.
  GameRun again;
  ReplayPlatform replay(std::make_unique<Live>(), path, [&] { return again.line; });
  ASSERT_EQ(replay.Error(), "");
  replay.SetEventSink(&again.script);
  again.Steps(replay, kBefore);
  again.Steps(replay, kBetween);
  again.Steps(replay, kAfter);
  EXPECT_EQ(again.script.seen, run.script.seen);
}

TEST_F(RecordingRewind, ARunAskingForSomethingElseLeavesTheRecordThere) {
  Live live;
  GameRun run;
  {
    RecordingPlatform p(live, path, 42, [&] { return run.line; });
    p.SetEventSink(&run.script);
    run.Steps(p, kBefore);
    auto back = p.SaveState();
    run.Steps(p, kBetween);

    p.RestoreState(back.get());
    run.Steps(p, {{3, "key 66"}});  // as recorded (not down)
    ::testing::internal::CaptureStderr();
    live.clock = 5000;
    run.Steps(p, {{4, "box"}});  // where a tick was recorded
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(said.find("line 4") != std::string::npos || said.find("4 行目") != std::string::npos) << said;
    EXPECT_FALSE(p.Replaying());
    EXPECT_EQ(run.script.seen.back(), "box@4=6");
    run.Steps(p, {{5, "tick"}});
  }
  EXPECT_EQ(Read(path), "qlumen-replay 1\nseed 42\ntick 1 1007\nbox 4 yes\ntick 5 5007\n");
}

TEST_F(RecordingRewind, AnInnerPlatformPutBackGivesItsInputsAgainAndTheyAreWrittenAgain) {
  Live live;
  live.saves = true;
  GameRun run;
  RecordingPlatform p(live, path, 42, [&] { return run.line; });
  p.SetEventSink(&run.script);
  run.Steps(p, kBefore);
  auto back = p.SaveState();
  run.Steps(p, kBetween);
  const uint32_t clock = live.clock;
  const int boxes = live.boxes;
  p.RestoreState(back.get());
  EXPECT_FALSE(p.Replaying());
  const std::string before = Read(path);  // cut back to where it was put back
  run.Steps(p, kBetween);
  EXPECT_EQ(live.clock, clock);
  EXPECT_EQ(live.boxes, 2 * boxes);
  p.RestoreState(back.get());
  EXPECT_EQ(Read(path), before);
}

TEST_F(RecordingRewind, ARecordThatCannotBeReadBackCannotGoBack) {
  Live live;
  int line = 1;
  RecordingPlatform p(live, "/dev/null", 42, [&] { return line; });
  ASSERT_TRUE(p.Ok());
  EXPECT_EQ(p.SaveState(), nullptr);
}

}  // namespace
