// The playing time of MIDI files, which the music devices use to know when a
// piece has ended, and their number of events, which bounds what they play.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/midi_length.hpp"

using namespace qlumen;

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Be(uint32_t v, int n) {
  Bytes b;
  for (int i = n - 1; i >= 0; --i) b.push_back(uint8_t(v >> (8 * i)));
  return b;
}

Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

Bytes Track(const Bytes& events) {
  return Join({{'M', 'T', 'r', 'k'}, Be(uint32_t(events.size()), 4), events});
}

Bytes File(int format, uint16_t division, std::initializer_list<Bytes> tracks) {
  Bytes out = Join({{'M', 'T', 'h', 'd'}, Be(6, 4), Be(format, 2), Be(uint32_t(tracks.size()), 2),
                    Be(division, 2)});
  for (const Bytes& t : tracks) out = Join({out, t});
  return out;
}

const Bytes kEnd = {0x00, 0xFF, 0x2F, 0x00};

Bytes Tempo(uint32_t usPerBeat) { return Join({{0x00, 0xFF, 0x51, 0x03}, Be(usPerBeat, 3)}); }

struct Case {
  const char* name;
  Bytes file;
  double seconds;
  uint64_t events;  // every event of every track, the ends of tracks included
};

}  // namespace

TEST(MidiLength, Pieces) {
  const Case cases[] = {
      // 960 ticks at the default 120 beats a minute.
      {"default tempo", File(0, 480, {Track(Join({{0x00, 0x90, 60, 100, 0x87, 0x40, 0x80, 60, 0}, kEnd}))}), 1.0, 3},
      // Half a second at 120, then 480 ticks at 240 beats a minute.
      {"tempo change",
       File(0, 480, {Track(Join({Tempo(500000), {0x00, 0x90, 60, 100}, {0x83, 0x60, 0xFF, 0x51, 0x03},
                                 Be(250000, 3), {0x83, 0x60, 0x80, 60, 0}, kEnd}))}),
       0.75, 5},
      // Format 1: the tempo track ends at once, its tempo rules the other track.
      {"tempo from another track",
       File(1, 480, {Track(Join({Tempo(1000000), kEnd})), Track(Join({{0x8F, 0x00, 0x90, 60, 100}, kEnd}))}),
       4.0, 4},
      // Running status, a program change, a text and a system-exclusive message
      // between the notes must not lose the count.
      {"running status",
       File(0, 480, {Track(Join({{0x00, 0xC0, 5, 0x00, 0x90, 60, 100, 0x60, 62, 100},
                                 {0x00, 0xFF, 0x01, 0x03, 'a', 'b', 'c'},
                                 {0x00, 0xF0, 0x02, 0x7E, 0xF7},
                                 {0x00, 0x90, 64, 100, 0x82, 0x40, 0x80, 60, 0},
                                 kEnd}))}),
       (0x60 + 0x140) / 960.0, 8},
      // Time code: 25 frames a second, 40 ticks a frame.
      {"time code", File(0, 0xE728, {Track(Join({{0x8B, 0x5C, 0x90, 60, 100}, kEnd}))}), 1.5, 2},
      {"not a MIDI file", {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'}, -1, 0},
      {"cut header", {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0}, -1, 0},
  };
  for (const Case& c : cases) {
    const MidiFacts facts = ReadMidiFacts(c.file);
    EXPECT_NEAR(facts.seconds, c.seconds, 1e-9) << c.name;
    EXPECT_EQ(facts.events, c.events) << c.name;
  }
}
