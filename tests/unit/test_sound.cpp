// The music mode and timer after /music: only a non-empty path changes the
// mode, an empty one stops the music and the timer but keeps the mode. The
// mode is seen by no script directly, so it is checked on the machine. And
// the header test that decides which files the sound devices play at all.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "commands/machine.hpp"
#include "core/paths.hpp"
#include "platform/headless/headless.hpp"
#include "platform/sound_files.hpp"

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
    ASSERT_EQ(m.Run(ScriptName(path, m.in.names)), 0) << c.script;
    EXPECT_EQ(m.bgmMode, c.mode) << c.script;
    EXPECT_EQ(m.bgmTimerEnabled, c.timer) << c.script;
  }
}

// The first bytes decide what a sound file is: a wave effect needs "RIFF" and
// "WAVE"; a music piece "MThd", or an RMID file whose "data" chunk (found
// past chunks of odd length, cut at the end of the file) holds one.
TEST(SoundFiles, KindFromFirstBytes) {
  auto le32 = [](uint32_t n) {
    return std::string{char(n), char(n >> 8), char(n >> 16), char(n >> 24)};
  };
  const std::string smf = std::string("MThd") + '\0' + '\0' + '\0' + '\6' + "track";
  const std::string list = "LIST" + le32(5) + "INFO!" + '\0';  // odd length, one pad byte
  struct Case {
    const char* what;
    std::string bytes;
    bool wave;
    bool midi;
    size_t offset, length;  // of the standard MIDI data
  };
  const Case cases[] = {
      {"wave", "RIFF" + le32(4) + "WAVEfmt ", true, false, 0, 0},
      {"wave header cut short", "RIFF" + le32(4) + "WAV", false, false, 0, 0},
      {"big-endian RIFF", "RIFX" + le32(4) + "WAVE", false, false, 0, 0},
      {"Ogg", "OggS" + std::string(20, '\0'), false, false, 0, 0},
      {"empty", "", false, false, 0, 0},
      {"standard MIDI", smf, false, true, 0, smf.size()},
      {"RMID", "RIFFxxxxRMID" + list + "data" + le32(uint32_t(smf.size())) + smf, false, true, 34, smf.size()},
      {"RMID data longer than the file", "RIFFxxxxRMID" + std::string("data") + le32(1000) + smf, false, true, 20,
       smf.size()},
      {"RMID without data", "RIFFxxxxRMID" + list, false, false, 0, 0},
      {"RMID data not MIDI", "RIFFxxxxRMID" + std::string("data") + le32(8) + "RIFFWAVE", false, false, 0, 0},
      {"RMID chunk past the end", "RIFFxxxxRMID" + std::string("LIST") + le32(0xFFFFFFFF) + "data" + smf, false,
       false, 0, 0},
  };
  for (const Case& c : cases) {
    const auto* p = reinterpret_cast<const uint8_t*>(c.bytes.data());
    EXPECT_EQ(IsWaveHeader(p, c.bytes.size()), c.wave) << c.what;
    size_t offset = 0, length = 0;
    EXPECT_EQ(FindStandardMidi(p, c.bytes.size(), offset, length), c.midi) << c.what;
    if (c.midi) {
      EXPECT_EQ(offset, c.offset) << c.what;
      EXPECT_EQ(length, c.length) << c.what;
    }
  }
}
