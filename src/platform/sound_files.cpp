// Sound files read through the descriptors the file door opened.
#include "platform/sound_files.hpp"

#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <mutex>
#include <set>

namespace qlumen {
namespace {

// Up to `size` bytes from the start of the file, the descriptor's position
// unchanged.
size_t ReadHead(int fd, uint8_t* out, size_t size) {
  size_t got = 0;
  while (got < size) {
    const ssize_t n = ::pread(fd, out + got, size - got, off_t(got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += size_t(n);
  }
  return got;
}

// Each piece too large to play is told once a run, however often the
// script asks for it.
void TellTooLarge(const std::string& name, const char* what, uint64_t count, uint64_t most) {
  static std::mutex told;
  static std::set<std::string> names;
  {
    std::lock_guard<std::mutex> lock(told);
    if (names.size() >= 1000 || !names.insert(name).second) return;
  }
  std::fprintf(stderr,
               "qlumen: 曲が大きすぎるため演奏しません / %s is too large to play "
               "(%" PRIu64 " %s, at most %" PRIu64 "); it stays silent\n",
               name.c_str(), count, what, most);
}

}  // namespace

SoundFile CheckWave(const OpenedFile& file) {
  if (!file.ok()) return SoundFile::Missing;
  uint8_t head[12];
  return IsWaveHeader(head, ReadHead(file.fd, head, sizeof head)) ? SoundFile::Wave : SoundFile::Other;
}

SoundFile ReadMidi(const std::string& name, const OpenedFile& file, std::vector<uint8_t>* midi, MidiFacts* facts) {
  if (!file.ok()) return SoundFile::Missing;
  uint8_t head[12];
  const size_t n = ReadHead(file.fd, head, sizeof head);
  const bool smf = n >= 4 && std::memcmp(head, "MThd", 4) == 0;
  const bool rmid = n == 12 && std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "RMID", 4) == 0;
  if (!smf && !rmid) return SoundFile::Other;
  std::string bytes;
  // The door's descriptor is fresh: it reads from the start.
  const int err = ReadWhole(file.fd, kMaxMidiBytes, bytes);
  if (err == EFBIG) {
    TellTooLarge(name, "bytes", uint64_t(::lseek(file.fd, 0, SEEK_END)), kMaxMidiBytes);
    return SoundFile::TooLarge;
  }
  if (err != 0) return SoundFile::Missing;
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
  size_t offset, length;
  if (!FindStandardMidi(data, bytes.size(), offset, length)) return SoundFile::Other;
  std::vector<uint8_t> piece(data + offset, data + offset + length);
  const MidiFacts found = ReadMidiFacts(piece);
  if (found.events > kMaxMidiEvents) {
    TellTooLarge(name, "events", found.events, kMaxMidiEvents);
    return SoundFile::TooLarge;
  }
  if (midi) *midi = std::move(piece);
  if (facts) *facts = found;
  return SoundFile::Midi;
}

}  // namespace qlumen
