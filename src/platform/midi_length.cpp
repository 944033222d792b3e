// Reads just enough of a standard MIDI file to know how long it plays and
// how much it holds: the tempo changes, the tick of each track's end and the
// number of events.
#include "platform/midi_length.hpp"

#include <algorithm>
#include <map>

namespace qlumen {
namespace {

class Reader {
 public:
  Reader(const std::vector<uint8_t>& b, size_t pos, size_t end) : b_(b), pos_(pos), end_(end) {}
  bool AtEnd() const { return pos_ >= end_; }
  bool Ok() const { return ok_; }
  size_t Position() const { return pos_; }
  uint8_t Byte() {
    if (pos_ >= end_) {
      ok_ = false;
      return 0;
    }
    return b_[pos_++];
  }
  uint8_t Peek() const { return pos_ < end_ ? b_[pos_] : 0; }
  uint32_t Big(int n) {
    uint32_t v = 0;
    for (int i = 0; i < n; ++i) v = (v << 8) | Byte();
    return v;
  }
  uint32_t VarLen() {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
      uint8_t c = Byte();
      v = (v << 7) | (c & 0x7F);
      if (!(c & 0x80)) return v;
    }
    ok_ = false;
    return v;
  }
  void Skip(uint32_t n) {
    if (n > end_ - pos_) {
      ok_ = false;
      pos_ = end_;
    } else {
      pos_ += n;
    }
  }

 private:
  const std::vector<uint8_t>& b_;
  size_t pos_, end_;
  bool ok_ = true;
};

// Walks one track: records its tempo changes, counts its events and returns
// the tick of its end.
uint64_t ScanTrack(Reader& r, std::map<uint64_t, uint32_t>& tempos, uint64_t& events) {
  uint64_t tick = 0;
  uint8_t status = 0;
  while (!r.AtEnd() && r.Ok()) {
    tick += r.VarLen();
    ++events;
    uint8_t b = r.Peek();
    if (b & 0x80) {
      r.Byte();
      if (b < 0xF0) status = b;  // system messages do not set running status
    } else if (status == 0) {
      break;  // data byte without any status: a broken track
    } else {
      b = status;
    }
    if (b == 0xFF) {
      uint8_t type = r.Byte();
      uint32_t len = r.VarLen();
      if (type == 0x51 && len == 3) {
        tempos[tick] = r.Big(3);
      } else {
        r.Skip(len);
      }
      if (type == 0x2F) break;
    } else if (b == 0xF0 || b == 0xF7) {
      r.Skip(r.VarLen());
    } else if (b >= 0xF0) {
      // Other system bytes do not belong in files; take them as one byte.
    } else {
      // Channel message: one data byte for program change and channel
      // pressure, two for the others.
      int kind = b & 0xF0;
      r.Byte();
      if (kind != 0xC0 && kind != 0xD0) r.Byte();
    }
  }
  return tick;
}

}  // namespace

MidiFacts ReadMidiFacts(const std::vector<uint8_t>& bytes) {
  MidiFacts facts;
  Reader head(bytes, 0, bytes.size());
  if (head.Big(4) != 0x4D546864) return facts;  // "MThd"
  uint32_t headerLength = head.Big(4);
  head.Big(2);  // format
  uint32_t trackCount = head.Big(2);
  uint32_t division = head.Big(2);
  if (!head.Ok() || headerLength < 6 || division == 0) return facts;
  size_t pos = 8 + size_t(headerLength);

  std::map<uint64_t, uint32_t> tempos;
  uint64_t endTick = 0;
  for (uint32_t t = 0; t < trackCount && pos + 8 <= bytes.size(); ++t) {
    Reader chunk(bytes, pos, bytes.size());
    uint32_t id = chunk.Big(4);
    uint32_t length = chunk.Big(4);
    size_t start = pos + 8;
    size_t end = std::min(bytes.size(), start + size_t(length));
    pos = start + size_t(length);
    if (id != 0x4D54726B) continue;  // not "MTrk": skip the chunk
    Reader track(bytes, start, end);
    endTick = std::max(endTick, ScanTrack(track, tempos, facts.events));
  }

  if (division & 0x8000) {
    // Time code: frames per second times ticks per frame.
    int fps = -int8_t(division >> 8);
    int perFrame = division & 0xFF;
    if (fps > 0 && perFrame != 0) facts.seconds = double(endTick) / (double(fps) * perFrame);
    return facts;
  }
  double seconds = 0;
  uint64_t tick = 0;
  uint32_t tempo = 500000;  // microseconds per quarter note until the first change
  for (const auto& [at, value] : tempos) {
    if (at >= endTick) break;
    seconds += double(at - tick) * tempo / (1e6 * division);
    tick = at;
    tempo = value;
  }
  seconds += double(endTick - tick) * tempo / (1e6 * division);
  facts.seconds = seconds;
  return facts;
}

double MidiSeconds(const std::vector<uint8_t>& bytes) { return ReadMidiFacts(bytes).seconds; }


}  // namespace qlumen
