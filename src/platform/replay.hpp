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

#include "platform/platform.hpp"

namespace qlumen {

// Where the script is, for the records: its current line.
using LineSource = std::function<int()>;

class RecordingPlatform : public Platform, public EventSink {
 public:
  // Writes to `path`; Ok() is false when it cannot be written.
  RecordingPlatform(Platform& inner, const std::string& path, uint32_t seed, LineSource line);
  ~RecordingPlatform() override;
  bool Ok() const { return out_ != nullptr; }

  void SetEventSink(EventSink* sink) override;
  uint32_t TickCount() override;
  uint32_t TimerTicks() override { return inner_.TimerTicks(); }
  void ProcessEvents() override;
  void WaitStep(uint32_t atMostMs) override { inner_.WaitStep(atMostMs); }
  void Present(const uint32_t* pixels, int w, int h) override { inner_.Present(pixels, w, h); }
  void SetScreenSize(int w, int h) override { inner_.SetScreenSize(w, h); }
  void SetCaption(const std::string& caption) override { inner_.SetCaption(caption); }
  bool IsKeyPressed(int vk) override;
  int MessageBox(const std::string& text, const std::string& title, Buttons buttons, Icon icon) override;
  std::string InputBox(const std::string& prompt, const std::string& title, const std::string& defaultText) override;
  std::string OpenFileDialog(const std::string& filter, const std::string& folder, const std::string& title) override;
  std::string SaveFileDialog(const std::string& filter, const std::string& folder, const std::string& title) override;
  void MusicStop() override { inner_.MusicStop(); }
  void MusicClose() override { inner_.MusicClose(); }
  void MusicOpen(const std::string& name, OpenedFile file) override { inner_.MusicOpen(name, std::move(file)); }
  void MusicPlayFromStart() override { inner_.MusicPlayFromStart(); }
  MusicStatus MusicState() override { return inner_.MusicState(); }
  void PlayWave(const std::string& name, OpenedFile file) override { inner_.PlayWave(name, std::move(file)); }
  int64_t WallClock() override;
  void Idle() override { inner_.Idle(); }

  void OnMouseMove(double x, double y) override;
  void OnClock(uint32_t now) override { if (sink_) sink_->OnClock(now); }
  std::optional<uint32_t> MsUntilTimer(uint32_t now) const override {
    return sink_ ? sink_->MsUntilTimer(now) : std::nullopt;
  }
  void OnClose() override;
  void OnWaiting() override { if (sink_) sink_->OnWaiting(); }

 private:
  void Write(const std::string& line);
  Platform& inner_;
  EventSink* sink_ = nullptr;
  std::FILE* out_ = nullptr;
  LineSource line_;
  long yield_ = 0, query_ = 0;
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
