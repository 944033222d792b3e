// The music mode and timer after /music: only a non-empty path changes the
// mode, an empty one stops the music and the timer but keeps the mode. The
// mode is seen by no script directly, so it is checked on the machine. And
// the header test that decides which files the sound devices play at all,
// and how they read them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "commands/machine.hpp"
#include "commands/music.hpp"
#include "core/game_files.hpp"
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
    ASSERT_EQ(m.Run(ScriptName(path, m.in.names)), ExitStatus::Ok) << c.script;
    EXPECT_EQ(m.music.Mode(), c.mode) << c.script;
    EXPECT_EQ(m.music.Timer().On(), c.timer) << c.script;
  }
}

// The music timer on a clock of its own: a tick a second while it is on,
// late ticks keeping the beat, a stall of a second or more firing once and
// starting the beat again, turning on while on changing nothing, and the
// clock wrapping around 2^32.
TEST(MusicTimer, BeatStallAndSwitching) {
  enum Op { On, Off, Fire };
  struct Step {
    Op op;
    uint32_t now;
    bool fires;       // Fire: whether a tick is due
    int64_t untilNext;  // afterwards, MsUntilTick(now); -1 none (off)
  };
  const uint32_t w = 0xFFFFFF00u;  // 256 ms before the clock wraps
  const Step steps[] = {
      {Fire, 0, false, -1},       // off: never due
      {On, 100, false, 1000},
      {Fire, 1099, false, 1},
      {Fire, 1100, true, 1000},   // on time
      {Fire, 1100, false, 1000},  // once a tick
      {Fire, 2400, true, 700},    // 300 ms late: the next keeps the beat (3100)
      {On, 2500, false, 600},     // on already: the beat stays
      {Fire, 3100, true, 1000},
      {Fire, 9650, true, 1000},   // stalled past several ticks: one, then a second from now
      {Fire, 10000, false, 650},
      {Off, 10650, false, -1},
      {Fire, 12000, false, -1},
      {On, 12000, false, 1000},   // on again: a whole second first
      {Fire, 13000, true, 1000},
      {Off, 13000, false, -1},
      {On, w, false, 1000},       // the tick falls after the wrap, at 744
      {Fire, 743, false, 1},
      {Fire, 744, true, 1000},
  };
  MusicTimer timer;
  int i = 0;
  for (const Step& s : steps) {
    ++i;
    if (s.op == On) timer.TurnOn(s.now);
    if (s.op == Off) timer.TurnOff();
    if (s.op == Fire) EXPECT_EQ(timer.Fire(s.now), s.fires) << "step " << i;
    std::optional<uint32_t> left = timer.MsUntilTick(s.now);
    EXPECT_EQ(left ? int64_t(*left) : -1, s.untilNext) << "step " << i;
    EXPECT_EQ(timer.On(), s.untilNext >= 0) << "step " << i;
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

namespace {

std::string WriteFile(const std::string& path, const std::string& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
  return path;
}

// One track of `notes` note-ons at the start (running status) and its end:
// notes + 1 events.
std::string Chord(uint64_t notes) {
  std::string body = std::string("\x00\x90\x3c\x64", 4);
  for (uint64_t i = 1; i < notes; ++i) body += std::string("\x00\x3c\x64", 3);
  body += std::string("\x00\xff\x2f\x00", 4);
  auto be32 = [](size_t n) { return std::string{char(n >> 24), char(n >> 16), char(n >> 8), char(n)}; };
  return std::string("MThd\0\0\0\6\0\0\0\1\1\xe0", 14) + "MTrk" + be32(body.size()) + body;
}

}  // namespace

// The devices read what the file door opened: the descriptor keeps the file
// it was opened on whatever later happens to its name; a file the door did
// not open is missing; a piece beyond either bound is too large to play and
// is told once on standard error however often it is asked for.
TEST(SoundFiles, ReadFromTheDoorsDescriptor) {
  const std::string dir = testing::TempDir();
  GameFiles door;
  door.SetUnconfined(true);

  const std::string piece = Chord(3);
  OpenedFile music = door.OpenReadReal(WriteFile(dir + "/door_piece.mid", piece));
  OpenedFile wave = door.OpenReadReal(WriteFile(dir + "/door_effect.wav", std::string("RIFF\4\0\0\0WAVEfmt ", 16)));
  // The names now lead to other files: the devices must not look there.
  ASSERT_EQ(std::rename(WriteFile(dir + "/other", "RIFF\4\0\0\0WAVE").c_str(), (dir + "/door_piece.mid").c_str()), 0);
  ASSERT_EQ(std::rename(WriteFile(dir + "/other", piece).c_str(), (dir + "/door_effect.wav").c_str()), 0);
  std::vector<uint8_t> midi;
  MidiFacts facts;
  EXPECT_EQ(ReadMidi("door_piece.mid", music, &midi, &facts), SoundFile::Midi);
  EXPECT_EQ(std::string(midi.begin(), midi.end()), piece);
  EXPECT_EQ(facts.events, 4u);
  EXPECT_EQ(CheckWave(wave), SoundFile::Wave);
  EXPECT_EQ(ReadMidi("none", OpenedFile()), SoundFile::Missing);
  EXPECT_EQ(CheckWave(OpenedFile()), SoundFile::Missing);

  struct Case {
    const char* what;
    std::string bytes;
    size_t sparseTo;  // the file's length, zeros after the bytes; 0 keeps it
    SoundFile kind;
  };
  const Case cases[] = {
      {"events at the bound", Chord(kMaxMidiEvents - 1), 0, SoundFile::Midi},
      {"one event beyond", Chord(kMaxMidiEvents), 0, SoundFile::TooLarge},
      {"bytes at the bound", Chord(3), kMaxMidiBytes, SoundFile::Midi},
      {"one byte beyond", Chord(3), kMaxMidiBytes + 1, SoundFile::TooLarge},
      {"a wave file as music", "RIFF\4\0\0\0WAVE", 0, SoundFile::Other},
  };
  for (const Case& c : cases) {
    const std::string path = WriteFile(dir + "/door_case.mid", c.bytes);
    if (c.sparseTo) ASSERT_EQ(::truncate(path.c_str(), off_t(c.sparseTo)), 0);
    testing::internal::CaptureStderr();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(ReadMidi(c.what, door.OpenReadReal(path)), c.kind) << c.what;
    const std::string told = testing::internal::GetCapturedStderr();
    const size_t lines = size_t(std::count(told.begin(), told.end(), '\n'));
    EXPECT_EQ(lines, c.kind == SoundFile::TooLarge ? 1u : 0u) << c.what << ": " << told;
    if (lines) EXPECT_NE(told.find(c.what), std::string::npos) << told;
  }
  for (const char* name : {"/door_piece.mid", "/door_effect.wav", "/door_case.mid"}) std::remove((dir + name).c_str());
}
