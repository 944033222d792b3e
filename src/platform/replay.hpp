// Exact replays. A recording platform stands between the interpreter and a
// real one and writes down every input that can differ between two runs: the
// mouse moves and the window's closing delivered at each yield (numbered by
// yield, boxes and dialogs counting as yields), the answer of every key query
// that found a key pressed, every clock reading, every answer of a box or
// dialog. A replaying platform gives the same inputs back in the same order
// without a window, and stops the run at the first place where the script
// asks for something else than the recording holds.
//
// The file, one record a line ("Y" yield number, "Q" key query number,
// "L" the script line that asked):
//   qlumen-replay 1
//   seed N
//   mouse Y X Y          close Y
//   key Q L VK           tick L MS          clock L SECONDS
//   box L ok|yes|no      input L =TEXT      open L =PATH       save L =PATH
// (the text after "=" is the answer, empty for Cancel).
#pragma once
#include <cstdio>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/platform.hpp"

namespace qlumen {

// Where the script is, for the records: its current line.
using LineSource = std::function<int()>;

// Going back: the platform's saved state is its place in what it wrote. Put
// back to an earlier place, it answers the script from the recording (the
// same events at each yield, the same keys, clock readings and answers,
// without showing a box or a dialog, without waiting, and without playing a
// sound over a device that cannot be put back) until it has caught up with
// where it was, then follows the live platform again and records on. A
// script that asks for something else than the recording holds there (its
// variables were changed meanwhile) leaves the recording: what was recorded
// past that place is cut off and the live platform answers from there.
// An inner platform that saves a state of its own (a headless one) is put
// back with it and gives the same inputs again, which are written again.
class RecordingPlatform : public Platform, public EventSink {
 public:
  // Writes to `path`; Ok() is false when it cannot be written.
  RecordingPlatform(Platform& inner, const std::string& path, uint32_t seed, LineSource line);
  ~RecordingPlatform() override;
  bool Ok() const { return out_ != nullptr; }
  // Answering from the recording, behind the place it was put back from.
  bool Replaying() const { return replaying_; }

  void SetEventSink(EventSink* sink) override;
  uint32_t TickCount() override;
  uint32_t TimerTicks() override { return inner_.TimerTicks(); }
  void ProcessEvents() override;
  void WaitStep(uint32_t atMostMs) override;
  // Replaying, the picture is kept and shown once the run is held or has
  // caught up: showing every frame on the way would take longer than the
  // rest of the replay.
  void Present(const uint32_t* pixels, int w, int h) override;
  void SetScreenSize(int w, int h) override { inner_.SetScreenSize(w, h); }
  void SetCaption(const std::string& caption) override;
  bool IsKeyPressed(int vk) override;
  int MessageBox(const std::string& text, const std::string& title, Buttons buttons, Icon icon) override;
  std::string InputBox(const std::string& prompt, const std::string& title, const std::string& defaultText) override;
  std::string OpenFileDialog(const std::string& filter, const std::string& folder, const std::string& title) override;
  std::string SaveFileDialog(const std::string& filter, const std::string& folder, const std::string& title) override;
  void MusicStop() override;
  void MusicClose() override;
  void MusicOpen(const std::string& name, OpenedFile file) override;
  void MusicPlayFromStart() override;
  MusicStatus MusicState() override { return inner_.MusicState(); }
  void PlayWave(const std::string& name, OpenedFile file) override;
  int64_t WallClock() override;
  void Idle() override;
  bool RepaintWhilePaused() override;
  // The place in the recording, the counts of yields and key queries, the
  // caption and the inner platform's state.
  std::shared_ptr<const PlatformState> SaveState() const override;
  void RestoreState(const PlatformState* state) override;

  void OnMouseMove(double x, double y) override;
  void OnClock(uint32_t now) override { if (sink_) sink_->OnClock(now); }
  std::optional<uint32_t> MsUntilTimer(uint32_t now) const override {
    return sink_ ? sink_->MsUntilTimer(now) : std::nullopt;
  }
  void OnClose() override;
  void OnWaiting() override { if (sink_) sink_->OnWaiting(); }

 private:
  // One line of the recording, read back.
  struct Entry {
    std::string kind;  // empty past the end of what was recorded
    long a = 0;        // yield, query or line
    long b = 0;        // line of a key query
    std::string rest;  // the value, after the blank that follows the line
    long end = 0;      // the offset of the next line
  };
  struct SavedState;
  void Write(const std::string& line);
  // Replaying: the record at the place reached (read once).
  const Entry& Peek();
  // The record peeked at is used: the place moves past it.
  void Consume();
  // Replaying: the record at the place is an answer of `kind` asked for at
  // the present line, or the run leaves the recording (null).
  const Entry* AnswerFor(const char* kind);
  // Replaying: delivers the mouse moves and the closing recorded at the
  // present yield; false when the run left the recording.
  bool DeliverRecorded();
  // The run leaves the recording here: the rest is cut off, live from now.
  void Leave(const std::string& why, const std::string& whyJa);
  // Live again once every record is used and the counts are where they were.
  void CheckCaughtUp();
  // Replaying over a platform that was not put back (a window, a sound
  // device): sounds are not played again and frames not shown on the way.
  bool Quiet() const { return replaying_ && !innerSaves_; }
  // The frame kept while replaying, shown now.
  void ShowKept();

  Platform& inner_;
  EventSink* sink_ = nullptr;
  std::FILE* out_ = nullptr;
  // The same file, read back while replaying; none when it is not a
  // regular file (then the run cannot go back).
  std::FILE* in_ = nullptr;
  LineSource line_;
  long yield_ = 0, query_ = 0;
  long written_ = 0;  // bytes written: the end of the recording
  std::string caption_;
  // Replaying: the place reached, the next record, and the counts at the
  // place the run was put back from.
  bool replaying_ = false;
  bool innerSaves_ = false;
  long readAt_ = 0;
  bool peeked_ = false;
  Entry next_;
  long endYield_ = 0, endQuery_ = 0;
  std::vector<uint32_t> kept_;  // the frame last presented while replaying
  int keptWidth_ = 0, keptHeight_ = 0;
  char* lineBuffer_ = nullptr;
  size_t lineRoom_ = 0;
};

class ReplayPlatform : public Platform {
 public:
  // Reads the recording; Error() tells what is wrong with it, "" when fine.
  ReplayPlatform(std::unique_ptr<Platform> inner, const std::string& path, LineSource line);
  ~ReplayPlatform() override;
  const std::string& Error() const { return error_; }
  bool HasSeed() const { return hasSeed_; }
  uint32_t Seed() const { return seed_; }

  void SetEventSink(EventSink* sink) override;
  uint32_t TickCount() override;
  uint32_t TimerTicks() override { return inner_->TimerTicks(); }
  void ProcessEvents() override;
  void WaitStep(uint32_t) override {}
  void Present(const uint32_t* pixels, int w, int h) override { inner_->Present(pixels, w, h); }
  void SetScreenSize(int w, int h) override { inner_->SetScreenSize(w, h); }
  void SetCaption(const std::string& caption) override { inner_->SetCaption(caption); }
  bool IsKeyPressed(int vk) override;
  int MessageBox(const std::string& text, const std::string& title, Buttons buttons, Icon icon) override;
  std::string InputBox(const std::string& prompt, const std::string& title, const std::string& defaultText) override;
  std::string OpenFileDialog(const std::string& filter, const std::string& folder, const std::string& title) override;
  std::string SaveFileDialog(const std::string& filter, const std::string& folder, const std::string& title) override;
  void MusicStop() override { inner_->MusicStop(); }
  void MusicClose() override { inner_->MusicClose(); }
  void MusicOpen(const std::string& name, OpenedFile file) override { inner_->MusicOpen(name, std::move(file)); }
  void MusicPlayFromStart() override { inner_->MusicPlayFromStart(); }
  MusicStatus MusicState() override { return inner_->MusicState(); }
  void PlayWave(const std::string& name, OpenedFile file) override { inner_->PlayWave(name, std::move(file)); }
  int64_t WallClock() override;
  void Idle() override {}
  bool RepaintWhilePaused() override { return inner_->RepaintWhilePaused(); }
  // The records still to come and the counts of yields and key queries,
  // with the inner platform's state.
  std::shared_ptr<const PlatformState> SaveState() const override;
  void RestoreState(const PlatformState* state) override;

 private:
  struct Record {
    std::string kind;
    long a = 0;  // yield, query or line
    long b = 0;  // line of a key query
    std::string rest;
  };
  // The next record of `kind` asked for at the present line; the run stops
  // when the recording holds another next.
  Record Take(const char* kind);
  [[noreturn]] void Diverge(const std::string& why, const std::string& whyJa);
  void Deliver();
  struct SavedState;
  std::unique_ptr<Platform> inner_;
  EventSink* sink_ = nullptr;
  LineSource line_;
  std::string error_;
  bool hasSeed_ = false;
  uint32_t seed_ = 0;
  std::deque<Record> events_;   // mouse and close, by yield
  std::deque<Record> keys_;     // key queries that found a key pressed
  std::deque<Record> answers_;  // ticks, clocks, boxes and dialogs, in order
  long yield_ = 0, query_ = 0;
};

}  // namespace qlumen
