// The desktop sound device's effects, through SDL's silent audio driver: the
// decoded-effect cache and the mixer's channels stay within their bounds
// however many files a script plays, every spelling of one file shares one
// entry, files that are not wave files never reach the decoder, and a long
// effect does not hold the caller while it is decoded.
#include <SDL_mixer.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/game_files.hpp"
#include "platform/desktop/sound.hpp"

using namespace qlumen;

namespace {

// The file as the door opens it for a game that may read anything.
OpenedFile Opened(const std::string& path) {
  static GameFiles door;
  door.SetUnconfined(true);
  return door.OpenReadReal(path);
}

// A quiet square wave of 1 s (or `seconds`), 22050 Hz, 16-bit mono; `tone`
// makes each file differ.
void WriteWave(const std::string& path, int tone, double seconds = 1.0) {
  const uint32_t samples = uint32_t(22050 * seconds), bytes = samples * 2;
  std::string d = "RIFF";
  auto le = [&d](uint32_t v, int n) {
    for (int i = 0; i < n; ++i) d.push_back(char(v >> (8 * i)));
  };
  le(36 + bytes, 4);
  d += "WAVEfmt ";
  le(16, 4), le(1, 2), le(1, 2), le(22050, 4), le(44100, 4), le(2, 2), le(16, 2);
  d += "data";
  le(bytes, 4);
  for (uint32_t i = 0; i < samples; ++i) le((i / (tone + 2)) % 2 ? 2000 : uint16_t(-2000), 2);
  std::FILE* f = std::fopen(path.c_str(), "wb");
  std::fwrite(d.data(), 1, d.size(), f);
  std::fclose(f);
}

}  // namespace

TEST(DesktopSound, EffectsStayBounded) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  const std::string dir = testing::TempDir() + "/qlumen_effects";
  std::system(("rm -rf '" + dir + "' && mkdir -p '" + dir + "/Sub'").c_str());
  const int files = int(Sound::kMaxCachedWaves) + 16;
  for (int i = 0; i < files; ++i) WriteWave(dir + "/e" + std::to_string(i) + ".wav", i);
  ASSERT_EQ(symlink((dir + "/e0.wav").c_str(), (dir + "/Sub/link.wav").c_str()), 0);
  {
    std::FILE* f = std::fopen((dir + "/tune.wav").c_str(), "wb");  // a MIDI file under a wave's name
    static const char kMidiHead[] = "MThd\0\0\0\6\0\0\0\1\1\xe0MTrk\0\0\0\4\0\xff\x2f\0";
    std::fwrite(kMidiHead, 1, sizeof kMidiHead - 1, f);
    std::fclose(f);
  }

  Sound sound("");
  // One file under four spellings, and a file that is not a wave file.
  for (const char* name : {"/e0.wav", "/./e0.wav", "/Sub/../e0.wav", "/Sub/link.wav", "/tune.wav"})
    sound.PlayWave("", Opened(dir + name));
  sound.WaitForEffects();
  ASSERT_EQ(Mix_AllocateChannels(-1), Sound::kChannels) << "the audio device did not open";
  EXPECT_EQ(sound.CachedWaveCount(), 1u);
  const size_t one = sound.CachedWaveBytes();
  EXPECT_GT(one, 0u);

  // More distinct effects than the cache keeps.
  for (int i = 0; i < files; ++i) sound.PlayWave("", Opened(dir + "/e" + std::to_string(i) + ".wav"));
  sound.WaitForEffects();
  EXPECT_EQ(sound.CachedWaveCount(), Sound::kMaxCachedWaves);
  EXPECT_EQ(sound.CachedWaveBytes(), Sound::kMaxCachedWaves * one);
  // One effect more than there are channels, started at once from the cache:
  // every channel plays and no channel is added.
  for (int i = files - Sound::kChannels - 1; i < files; ++i) sound.PlayWave("", Opened(dir + "/e" + std::to_string(i) + ".wav"));
  EXPECT_EQ(Mix_AllocateChannels(-1), Sound::kChannels);
  int playing = 0;
  for (int ch = 0; ch < Sound::kChannels; ++ch) playing += Mix_Playing(ch) != 0;
  EXPECT_EQ(playing, Sound::kChannels);
  EXPECT_EQ(sound.CachedWaveCount(), Sound::kMaxCachedWaves);

  // A file rewritten since it was decoded (now twice as long) is decoded
  // again, in its own entry's place.
  WriteWave(dir + "/e" + std::to_string(files - 1) + ".wav", 99, 2.0);
  sound.PlayWave("", Opened(dir + "/e" + std::to_string(files - 1) + ".wav"));
  sound.WaitForEffects();
  EXPECT_EQ(sound.CachedWaveCount(), Sound::kMaxCachedWaves);
  EXPECT_EQ(sound.CachedWaveBytes(), (Sound::kMaxCachedWaves + 1) * one);

  // A minute of sound: PlayWave returns long before it is decoded.
  WriteWave(dir + "/long.wav", 3, 60.0);
  const auto before = std::chrono::steady_clock::now();
  sound.PlayWave("", Opened(dir + "/long.wav"));
  const auto held = std::chrono::steady_clock::now() - before;
  sound.WaitForEffects();
  const auto decoded = std::chrono::steady_clock::now() - before;
  EXPECT_LT(held * 5, decoded) << "PlayWave waited for the decoding";
  std::system(("rm -rf '" + dir + "'").c_str());
}
