// A platform without a window: a virtual millisecond clock that moves only
// when the script waits, timed input from a file, dialog answers from a file,
// boxes written to standard error, and a music device that only keeps time.
// The same script and inputs always give the same run.
#pragma once
#include <cstdio>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "core/exit_status.h"
#include "platform/keys.hpp"
#include "platform/platform.hpp"
#include "platform/virtual_clock.hpp"

namespace qlumen {


struct HeadlessOptions {
  std::string eventsPath;    // "T keydown VK", "T keyup VK", "T mouse X Y" per line
  std::string answersPath;   // "ok", "yes", "no", "text T", "cancel", "path P" per line
  std::string soundLogPath;  // each music step and wave, with its virtual time ("-": standard output)
  uint32_t musicLengthMs = 3000;
};

class HeadlessPlatform : public Platform {
 public:
  explicit HeadlessPlatform(const HeadlessOptions& options);
  ~HeadlessPlatform() override;

  void SetEventSink(EventSink* sink) override { sink_ = sink; }
  uint32_t TickCount() override { return clock_.Now(); }
  void ProcessEvents() override;
  void WaitStep(uint32_t atMostMs) override;
  void Present(const uint32_t*, int, int) override { ++presents_; }
  void SetScreenSize(int w, int h) override { width_ = w; height_ = h; }
  void SetCaption(const std::string& caption) override { caption_ = caption; }
  bool IsKeyPressed(int vk) override;
  int MessageBox(const std::string& text, const std::string& title, Buttons buttons, Icon icon) override;
  std::string InputBox(const std::string& prompt, const std::string& title,
                       const std::string& defaultText) override;
  std::string OpenFileDialog(const std::string& filter, const std::string& folder,
                             const std::string& title) override;
  std::string SaveFileDialog(const std::string& filter, const std::string& folder,
                             const std::string& title) override;
  void MusicStop() override;
  void MusicClose() override;
  void MusicOpen(const std::string& name, OpenedFile file) override;
  void MusicPlayFromStart() override;
  MusicStatus MusicState() override;
  void PlayWave(const std::string& name, OpenedFile file) override;
  void Idle() override {}
  // The virtual clock, the events and answers still to come, the keys, the
  // window's size and caption and the music device. The sound log goes on
  // where it is.
  std::shared_ptr<const PlatformState> SaveState() const override;
  void RestoreState(const PlatformState* state) override;

  const std::string& Caption() const { return caption_; }

 private:
  struct Answer {
    std::string line;
    int number;  // its line in the answers file
  };
  struct SavedState;
  std::string NextAnswer(const char* const* kinds, const char* box, const char* boxJa, const std::string& title, std::string& rest);
  std::string FileDialog(const std::string& filter, const std::string& folder,
                         const std::string& title);
  void Log(const std::string& line);

  EventSink* sink_ = nullptr;
  VirtualClock clock_;
  long presents_ = 0;
  int width_ = 400, height_ = 300;
  std::string caption_;
  std::string answersPath_;
  std::deque<Answer> answers_;
  KeyState keys_;
  bool musicOpen_ = false;
  bool musicPlaying_ = false;
  uint32_t musicStart_ = 0;
  uint32_t musicLength_;
  std::FILE* soundLog_ = nullptr;
};

}  // namespace qlumen
