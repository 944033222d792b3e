// Music and sound effects: /music plays one MIDI piece, once or looped by the
// music timer (Music::OnClock); /se starts a wave file.
#include "commands/handlers.hpp"
#include "core/paths.hpp"

namespace qlumen {

// Bgm_Check: a piece that has played to its end starts again in mode 0.
void Music::OnClock(uint32_t now, Platform& platform) {
  if (!timer_.Fire(now)) return;
  if (platform.MusicState() != MusicStatus::Stopped) return;
  if (mode_ != 0) return;
  platform.MusicPlayFromStart();
}

void Machine::PlayMidi(const Text& path) {
  platform.MusicStop();
  platform.MusicClose();
  if (path.empty()) return;
  // No folder is put in front: a relative name is taken from the current
  // folder. The device gets the file the door opened; a missing one plays
  // nothing.
  OpenedFile file = OpenGameFile(path);
  platform.MusicOpen(MapPath(path, &in.names), std::move(file));
  platform.MusicPlayFromStart();
}

// /music path, mode: 0 loops, 1 plays once; any mode outside 0 and 1 plays once.
// An empty path stops the music and the timer but keeps the mode.
void CmdMusic(Call& call) {
  Machine& m = call.machine;
  Text path = call.TextArg();
  int32_t mode = call.Number16();  // taken even when the path is empty
  if (mode < 0 || mode > 1) mode = 1;
  if (!path.empty()) m.music.Start(mode, m.platform.TimerTicks());
  else m.music.StopTimer();
  m.PlayMidi(path);
}

// /se path: plays the wave file once in the background; a file that cannot be
// played is silent.
void CmdSe(Call& call) {
  Machine& m = call.machine;
  Text path = call.TextArg();
  // A refused path ends the run; a missing one is silent.
  OpenedFile file = path.empty() ? OpenedFile() : m.OpenGameFile(path);
  m.platform.PlayWave(MapPath(path, &m.in.names), std::move(file));
}

}  // namespace qlumen
