// The background music's part of a run: the restart mode of the piece and
// the timer that restarts a piece that has played to its end. The piece
// itself plays on the platform's music device; the timer runs on the
// platform's clock, which the platform hands in while it processes events.
#pragma once
#include <cstdint>
#include <optional>

namespace qlumen {

class Platform;

// A timer that fires once a second while it is on, at most once each time it
// is looked at. Its ticks keep one beat: a tick looked at late is followed by
// the next one a second after it was due. One looked at a whole second or
// more late (the script did not wait for that long) fires once, and the beat
// starts again a second after that moment: missed ticks are never made up.
// Times are the platform's 32-bit millisecond clock, which may wrap.
class MusicTimer {
 public:
  static constexpr uint32_t kIntervalMs = 1000;

  bool On() const { return on_; }
  // Turned on at `now`, the first tick is one second later; turning on a
  // timer that is on changes nothing.
  void TurnOn(uint32_t now) {
    if (!on_) next_ = now + kIntervalMs;
    on_ = true;
  }
  void TurnOff() { on_ = false; }
  // True when a tick is due at `now` (the tick is then taken).
  bool Fire(uint32_t now) {
    if (!on_ || int32_t(now - next_) < 0) return false;
    next_ += kIntervalMs;
    if (int32_t(now - next_) >= 0) next_ = now + kIntervalMs;
    return true;
  }
  // Milliseconds from `now` to the next tick (0 when one is due); none while off.
  std::optional<uint32_t> MsUntilTick(uint32_t now) const {
    if (!on_) return std::nullopt;
    const int32_t left = int32_t(next_ - now);
    return left > 0 ? uint32_t(left) : 0u;
  }

 private:
  bool on_ = false;
  uint32_t next_ = 0;
};

// The music as a run keeps it. A plain value: a copy is the whole state.
class Music {
 public:
  // 0: the piece starts again each time it has stopped; 1: it plays once.
  int Mode() const { return mode_; }
  const MusicTimer& Timer() const { return timer_; }

  // /music with a path, at `now` on the timer's clock: the mode is set and
  // the timer turned on (the caller then plays the piece).
  void Start(int mode, uint32_t now) {
    mode_ = mode;
    timer_.TurnOn(now);
  }
  // /music with an empty path: the timer off, the mode kept (the caller
  // then stops the piece).
  void StopTimer() { timer_.TurnOff(); }

  // The platform's clock has come to `now` while events are processed: at a
  // tick, a piece of mode 0 that has played to its end starts again. With
  // nothing open (a missing file, or after the music stopped) nothing happens.
  void OnClock(uint32_t now, Platform& platform);

 private:
  int mode_ = 0;
  MusicTimer timer_;
};

}  // namespace qlumen
