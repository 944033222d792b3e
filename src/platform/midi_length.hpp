// The playing time of a standard MIDI file, from its tempo map, how many
// events it holds, and when a piece that was started counts as ended. Every
// music device uses it, so a script sees the same status on each.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace qlumen {

struct MidiFacts {
  // Seconds from the start to the last track's end; negative when the bytes
  // are not a MIDI file this can read.
  double seconds = -1;
  // Every event of every track (notes, controllers, meta and system events).
  uint64_t events = 0;
};
MidiFacts ReadMidiFacts(const std::vector<uint8_t>& bytes);
double MidiSeconds(const std::vector<uint8_t>& bytes);

// The synthesisers report a piece as playing for seconds after its last
// event; it counts as ended this long after its computed length (the
// device's latency).
constexpr uint32_t kMusicEndAllowanceMs = 30;

// Whether a piece of `seconds` (>= 0) started `elapsedMs` ago has ended.
inline bool MusicEnded(uint32_t elapsedMs, double seconds) {
  return elapsedMs >= uint32_t(seconds * 1000) + kMusicEndAllowanceMs;
}

}  // namespace qlumen
