// The playing time of a standard MIDI file, from its tempo map.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace qlumen {

// Seconds from the start to the last track's end; negative when the bytes are
// not a MIDI file this can read.
double MidiSeconds(const std::vector<uint8_t>& bytes);
double MidiFileSeconds(const std::string& path);

}  // namespace qlumen
