// What a sound file holds, told from its first bytes and never from its name.
// The devices get the file as the file door opened it (its descriptor), never
// a name to open again.
// A sound effect plays only from a RIFF "WAVE" file; a music piece only from a
// standard MIDI file ("MThd" at the start) or a RIFF "RMID" file, which wraps
// a standard MIDI file in its "data" chunk. Every sound device asks here
// before anything decodes a file, so a file of another kind (an Ogg or MP3
// file, a MIDI file given as an effect, a wave file given as music) plays
// nothing, silently, whatever its name says.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/game_files.hpp"
#include "platform/midi_length.hpp"

namespace qlumen {

enum class SoundFile { Missing, Wave, Midi, Other, TooLarge };

// The first 12 bytes are "RIFF", a length and "WAVE".
inline bool IsWaveHeader(const uint8_t* bytes, size_t size) {
  return size >= 12 && std::memcmp(bytes, "RIFF", 4) == 0 && std::memcmp(bytes + 8, "WAVE", 4) == 0;
}

// Where the standard MIDI data lies in a file's bytes: the whole file when it
// begins with "MThd"; for a RIFF "RMID" file, its first "data" chunk (cut at
// the end of the file), which must itself begin with "MThd". False for
// anything else.
inline bool FindStandardMidi(const uint8_t* bytes, size_t size, size_t& offset, size_t& length) {
  if (size >= 4 && std::memcmp(bytes, "MThd", 4) == 0) {
    offset = 0;
    length = size;
    return true;
  }
  if (size < 12 || std::memcmp(bytes, "RIFF", 4) != 0 || std::memcmp(bytes + 8, "RMID", 4) != 0) return false;
  size_t pos = 12;
  while (size - pos >= 8) {
    const uint8_t* h = bytes + pos;
    const size_t chunk = size_t(h[4]) | size_t(h[5]) << 8 | size_t(h[6]) << 16 | size_t(h[7]) << 24;
    const size_t start = pos + 8;
    const size_t room = size - start;
    if (std::memcmp(h, "data", 4) == 0) {
      length = chunk < room ? chunk : room;
      offset = start;
      return length >= 4 && std::memcmp(bytes + start, "MThd", 4) == 0;
    }
    if (chunk >= room) break;
    pos = start + chunk + (chunk & 1);  // chunks are padded to an even length
  }
  return false;
}

// The largest piece a music device plays. A piece beyond either bound
// plays nothing, as a file that is not MIDI does, and is never handed to a
// synthesiser: a file of a few hundred kilobytes can hold hundreds of
// thousands of notes at one moment, which a synthesiser takes minutes to get
// through. A dense orchestral piece of eight minutes for General MIDI
// (make_midi.py orchestral, among the tests' fixtures) holds about 85 000
// events in 350 kB; at the bound, 150 000 notes at one moment load in a
// fraction of a second.
constexpr uint64_t kMaxMidiEvents = 150000;
constexpr size_t kMaxMidiBytes = size_t(16) << 20;

// Missing (the file door did not open it), Wave or Other, from the first 12
// bytes of the opened file. The descriptor's position is left at the start.
SoundFile CheckWave(const OpenedFile& file);

// Missing, Midi, Other or TooLarge. For Midi, `midi` receives the standard
// MIDI data (unwrapped from an RMID file) and `facts` what the length reader
// found in it. Only a file whose first bytes look like MIDI is read whole.
// A piece too large to play is told once on standard error, naming `name`.
SoundFile ReadMidi(const std::string& name, const OpenedFile& file, std::vector<uint8_t>* midi = nullptr,
                   MidiFacts* facts = nullptr);

}  // namespace qlumen
