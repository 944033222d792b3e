// The music mode and timer after /music: only a non-empty path changes the
// mode, an empty one stops the music and the timer but keeps the mode. The
// mode is seen by no script directly, so it is checked on the machine.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "commands/machine.hpp"
#include "core/paths.hpp"
#include "platform/headless/headless.hpp"

using namespace qlumen;

namespace {

struct MusicCase {
  const char* script;
  int mode;
  bool timer;
};

}  // namespace

TEST(Music, ModeAndTimer) {
  const MusicCase cases[] = {
      {"/music \"a.mid\",0\r\n", 0, true},
      {"/music \"a.mid\",7\r\n", 1, true},
      {"/music \"a.mid\",0\r\n/music \"\",1\r\n", 0, false},
      {"/music \"a.mid\",1\r\n/music \"\",0\r\n", 1, false},
      {"/music \"\",0\r\n", 0, false},  // the starting mode
  };
  std::string path = testing::TempDir() + "/music_case.qsf";
  for (const MusicCase& c : cases) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fputs(c.script, f);
    std::fclose(f);
    HeadlessPlatform platform{HeadlessOptions{}};
    RunOptions options;
    options.headless = true;
    Machine m(platform, options);
    ASSERT_EQ(m.Run(ScriptName(path)), 0) << c.script;
    EXPECT_EQ(m.bgmMode, c.mode) << c.script;
    EXPECT_EQ(m.bgmTimerEnabled, c.timer) << c.script;
  }
}
