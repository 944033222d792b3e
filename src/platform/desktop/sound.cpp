// MIDI pieces through SDL_mixer's FluidSynth player with the installed
// soundfont; wave effects mixed on free channels.
#include "platform/desktop/sound.hpp"

#include <SDL.h>
#include <SDL_mixer.h>
#include <unistd.h>

#include <cstdio>

#include "platform/desktop/midi_length.hpp"

namespace qlumen {
namespace {

// Where Debian puts the General MIDI soundfont of timgm6mb-soundfont.
constexpr const char* kDefaultSoundfonts[] = {
    "/usr/share/sounds/sf2/TimGM6mb.sf2",
    "/usr/share/sounds/sf2/default-GM.sf2",
    "/usr/share/sounds/sf2/FluidR3_GM.sf2",
};

// The player reports a piece as playing for seconds after its last event; the
// piece counts as ended this long after its computed length (device latency).
constexpr uint32_t kEndAllowanceMs = 30;

}  // namespace

Sound::~Sound() {
  if (!ready_) return;
  Mix_HaltMusic();
  Mix_HaltChannel(-1);
  if (music_) Mix_FreeMusic(music_);
  for (auto& [path, chunk] : waves_) {
    if (chunk) Mix_FreeChunk(chunk);
  }
  Mix_CloseAudio();
  Mix_Quit();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool Sound::OpenDevice() {
  if (tried_) return ready_;
  tried_ = true;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
  Mix_Init(MIX_INIT_MID);
  if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  std::string font = soundfont_;
  if (!font.empty() && access(font.c_str(), R_OK) != 0) {
    std::fprintf(stderr, "qlumen: cannot read the soundfont %s; using the installed one\n", font.c_str());
    font.clear();
  }
  if (font.empty()) {
    for (const char* candidate : kDefaultSoundfonts) {
      if (access(candidate, R_OK) == 0) {
        font = candidate;
        break;
      }
    }
  }
  if (!font.empty()) Mix_SetSoundFonts(font.c_str());
  Mix_AllocateChannels(16);
  ready_ = true;
  return true;
}

void Sound::MusicStop() {
  if (music_) Mix_HaltMusic();
  started_ = false;
}

void Sound::MusicClose() {
  if (!music_) return;
  Mix_HaltMusic();
  Mix_FreeMusic(music_);
  music_ = nullptr;
  started_ = false;
}

void Sound::MusicOpen(const std::string& path) {
  MusicClose();
  if (path.empty() || !OpenDevice()) return;
  music_ = Mix_LoadMUS(path.c_str());
  if (!music_) return;
  musicSeconds_ = MidiFileSeconds(path);
  if (musicSeconds_ < 0) musicSeconds_ = Mix_MusicDuration(music_);
}

void Sound::MusicPlayFromStart() {
  if (!music_) return;
  started_ = Mix_PlayMusic(music_, 0) == 0;
  startTick_ = SDL_GetTicks();
}

MusicStatus Sound::MusicState() {
  if (!music_) return MusicStatus::NoDevice;
  if (!started_) return MusicStatus::Stopped;
  if (musicSeconds_ >= 0) {
    uint32_t elapsed = SDL_GetTicks() - startTick_;
    if (elapsed >= uint32_t(musicSeconds_ * 1000) + kEndAllowanceMs) {
      // Ended by the clock: silence the player's trailing time too.
      Mix_HaltMusic();
      started_ = false;
      return MusicStatus::Stopped;
    }
  }
  if (!Mix_PlayingMusic()) {
    started_ = false;
    return MusicStatus::Stopped;
  }
  return MusicStatus::Playing;
}

void Sound::PlayWave(const std::string& path) {
  if (path.empty() || !OpenDevice()) return;
  auto it = waves_.find(path);
  if (it == waves_.end()) it = waves_.emplace(path, Mix_LoadWAV(path.c_str())).first;
  Mix_Chunk* chunk = it->second;
  if (!chunk) {
    waves_.erase(it);  // try the file again next time: it may appear later
    return;
  }
  if (Mix_PlayChannel(-1, chunk, 0) < 0) {
    // Every channel busy: add more rather than cut an effect off.
    Mix_AllocateChannels(Mix_AllocateChannels(-1) + 8);
    Mix_PlayChannel(-1, chunk, 0);
  }
}

}  // namespace qlumen
