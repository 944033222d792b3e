// Reads arbitrary bytes as a music file: finding the MIDI data (plain or
// wrapped in RIFF "RMID") and reading its length and number of events must
// stay inside the bytes, whatever their lengths and counts claim.
#include <cstdint>
#include <vector>

#include "platform/midi_length.hpp"
#include "platform/sound_files.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  size_t offset = 0, length = 0;
  if (!qlumen::FindStandardMidi(data, size, offset, length)) {
    offset = 0;
    length = size;
  }
  const std::vector<uint8_t> midi(data + offset, data + offset + length);
  (void)qlumen::ReadMidiFacts(midi);
  return 0;
}
