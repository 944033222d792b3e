// Music and sound effects through SDL_mixer. Nothing touches the audio
// device until the first piece or effect is asked for; a machine without one
// stays silent and never fails.
#pragma once
#include <cstdint>
#include <string>
#include <unordered_map>

#include "platform/platform.hpp"

struct _Mix_Music;
struct Mix_Chunk;

namespace qlumen {

class Sound {
 public:
  explicit Sound(std::string soundfont) : soundfont_(std::move(soundfont)) {}
  ~Sound();
  Sound(const Sound&) = delete;
  Sound& operator=(const Sound&) = delete;

  void MusicStop();
  void MusicClose();
  void MusicOpen(const std::string& path);
  void MusicPlayFromStart();
  MusicStatus MusicState();
  void PlayWave(const std::string& path);

 private:
  bool OpenDevice();

  std::string soundfont_;
  bool tried_ = false;
  bool ready_ = false;
  _Mix_Music* music_ = nullptr;
  double musicSeconds_ = -1;   // the open piece's length, < 0 unknown
  bool started_ = false;       // played since it was opened or stopped
  uint32_t startTick_ = 0;
  std::unordered_map<std::string, Mix_Chunk*> waves_;
};

}  // namespace qlumen
