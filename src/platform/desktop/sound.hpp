// Music and sound effects through SDL_mixer. Nothing touches the audio
// device until the first piece or effect is asked for; a machine without one
// stays silent and never fails. Only a MIDI file small enough to play reaches
// the synthesiser and only a wave file the effect mixer
// (platform/sound_files.hpp), so /se of any other file returns at once and
// plays nothing. Both are read from the descriptor the file door opened. The
// synthesiser's own messages reach standard error as at most one line per
// file.
#pragma once
#include <sys/types.h>

#include <condition_variable>
#include <cstdint>
#include <ctime>
#include <deque>
#include <functional>
#include <list>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/platform.hpp"

struct _Mix_Music;
struct Mix_Chunk;
struct SDL_Thread;

namespace qlumen {

class Sound {
 public:
  // The mixer's fixed number of effect channels; when all are busy, the
  // effect that has played longest gives way to the new one.
  static constexpr int kChannels = 16;
  // Decoded effects are kept for the next /se of the same file, the least
  // recently played given up first beyond either bound (an effect still
  // playing is kept until it ends).
  static constexpr size_t kMaxCachedWaves = 64;
  static constexpr size_t kMaxCachedWaveBytes = size_t(32) << 20;
  // Effects asked for while the decoder is still busy with earlier ones wait
  // in a queue of this length at most; beyond it an effect stays silent.
  static constexpr size_t kMaxWaitingEffects = 256;

  explicit Sound(std::string soundfont) : soundfont_(std::move(soundfont)) {}
  ~Sound();
  Sound(const Sound&) = delete;
  Sound& operator=(const Sound&) = delete;

  void MusicStop();
  void MusicClose();
  void MusicOpen(const std::string& name, OpenedFile file);
  void MusicPlayFromStart();
  MusicStatus MusicState();
  // Returns at once: an effect in the cache starts now; one not decoded yet
  // is decoded by a thread of its own and starts as soon as it is ready.
  void PlayWave(const std::string& name, OpenedFile file);

  // Waits until every effect asked for so far has been decoded and started.
  void WaitForEffects();
  // What the effect cache holds now.
  size_t CachedWaveCount();
  size_t CachedWaveBytes();

 private:
  // A file by its identity (of the descriptor the door opened), so that every
  // spelling of its path (case folded, "\" or "/", relative or not, through
  // a folder link) shares one cache entry.
  struct FileId {
    dev_t device;
    ino_t inode;
    bool operator==(const FileId& o) const { return device == o.device && inode == o.inode; }
  };
  struct FileIdHash {
    size_t operator()(const FileId& id) const { return std::hash<uint64_t>{}(uint64_t(id.inode) * 31 + id.device); }
  };
  struct CachedWave {
    FileId id;
    off_t size;         // the file's size and time when decoded: a file
    timespec modified;  // rewritten since is decoded again
    Mix_Chunk* chunk;   // null: the file could not be decoded
    size_t bytes;
  };
  struct WaveRequest {
    OpenedFile file;
    FileId id;
    off_t size;
    timespec modified;
  };

  bool OpenDevice();
  void DecodeEffects();
  CachedWave* Fresh(const WaveRequest& r);
  void Forget(std::list<CachedWave>::iterator it);
  void TrimWaves();
  bool Playing(const Mix_Chunk* chunk) const;
  static void Start(Mix_Chunk* chunk);

  std::string soundfont_;
  bool tried_ = false;
  bool ready_ = false;
  _Mix_Music* music_ = nullptr;
  std::vector<uint8_t> midi_;  // the open piece's standard MIDI data
  double musicSeconds_ = -1;   // the open piece's length, < 0 unknown
  bool started_ = false;       // played since it was opened or stopped
  uint32_t startTick_ = 0;
  // The effect cache and the decoder's queue, shared with the decoding thread
  // under `effects_`.
  std::mutex effects_;
  std::condition_variable wake_, settled_;
  std::list<CachedWave> waves_;  // the most recently played first
  std::unordered_map<FileId, std::list<CachedWave>::iterator, FileIdHash> waveIndex_;
  size_t waveBytes_ = 0;
  std::deque<WaveRequest> queue_;
  bool decoding_ = false;
  bool stopping_ = false;
  // Started by the first effect that needs decoding. An SDL thread, so that
  // SDL's per-thread state (the last error text) is freed when it ends.
  SDL_Thread* decoder_ = nullptr;
};

}  // namespace qlumen
