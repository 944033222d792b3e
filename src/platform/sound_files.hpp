// What a sound file holds, told from its first bytes and never from its name.
// A sound effect plays only from a RIFF "WAVE" file; a music piece only from a
// standard MIDI file ("MThd" at the start) or a RIFF "RMID" file, which wraps
// a standard MIDI file in its "data" chunk. Every sound device asks here
// before anything decodes a file, so a file of another kind (an Ogg or MP3
// file, a MIDI file given as an effect, a wave file given as music) plays
// nothing, silently, whatever its name says.
#pragma once
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace qlumen {

enum class SoundFile { Missing, Wave, Midi, Other };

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

namespace sound_files_detail {

// A regular file opened for reading, or null (missing, a folder, unreadable).
inline std::FILE* OpenRegular(const std::string& path) {
  struct stat st;
  if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;
  return std::fopen(path.c_str(), "rb");
}

}  // namespace sound_files_detail

// Missing, Wave or Other, from the first 12 bytes.
inline SoundFile CheckWaveFile(const std::string& path) {
  std::FILE* f = sound_files_detail::OpenRegular(path);
  if (!f) return SoundFile::Missing;
  uint8_t head[12];
  const size_t n = std::fread(head, 1, sizeof head, f);
  std::fclose(f);
  return IsWaveHeader(head, n) ? SoundFile::Wave : SoundFile::Other;
}

// Missing, Midi or Other. For Midi, `midi` (when given) receives the standard
// MIDI data, unwrapped from an RMID file. Only a file whose first bytes look
// like MIDI is read whole.
inline SoundFile CheckMidiFile(const std::string& path, std::vector<uint8_t>* midi = nullptr) {
  std::FILE* f = sound_files_detail::OpenRegular(path);
  if (!f) return SoundFile::Missing;
  std::vector<uint8_t> bytes(12);
  bytes.resize(std::fread(bytes.data(), 1, bytes.size(), f));
  const bool smf = bytes.size() >= 4 && std::memcmp(bytes.data(), "MThd", 4) == 0;
  const bool rmid = bytes.size() == 12 && std::memcmp(bytes.data(), "RIFF", 4) == 0 &&
                    std::memcmp(bytes.data() + 8, "RMID", 4) == 0;
  if (smf || rmid) {
    uint8_t buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.insert(bytes.end(), buf, buf + n);
  }
  std::fclose(f);
  size_t offset, length;
  if (!(smf || rmid) || !FindStandardMidi(bytes.data(), bytes.size(), offset, length)) return SoundFile::Other;
  if (midi) midi->assign(bytes.begin() + offset, bytes.begin() + offset + length);
  return SoundFile::Midi;
}

}  // namespace qlumen
