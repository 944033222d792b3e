// MIDI pieces through SDL_mixer's FluidSynth player with the installed
// soundfont; wave effects mixed on a fixed set of channels.
#include "platform/desktop/sound.hpp"

#include <SDL.h>
#include <SDL_mixer.h>
#include <fcntl.h>
#include <fluidsynth.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <iterator>
#include <set>
#include <utility>

#include "core/locale.hpp"
#include "platform/midi_length.hpp"
#include "platform/sound_files.hpp"

namespace qlumen {
namespace {

// Where Debian puts the General MIDI soundfont of timgm6mb-soundfont.
constexpr const char* kDefaultSoundfonts[] = {
    "/usr/share/sounds/sf2/TimGM6mb.sf2",
    "/usr/share/sounds/sf2/default-GM.sf2",
    "/usr/share/sounds/sf2/FluidR3_GM.sf2",
};

// The synthesiser's messages. A piece with more notes at one moment than the
// synthesiser has voices makes a message per note, millions for a hostile
// file: the first message while a file plays is shown as one line naming the
// file, and every later one of that file (in any run of it) is dropped. The
// synthesiser calls this from the audio thread.
class SynthMessages {
 public:
  static SynthMessages& Get() {
    static SynthMessages messages;
    return messages;
  }
  // Sends every level of the synthesiser's log here; once a process.
  void Install() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (installed_) return;
    installed_ = true;
    for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG})
      fluid_set_log_function(level, &SynthMessages::Log, this);
  }
  // The messages from now on are those of `name`, the file (dev, inode).
  void Playing(const std::string& name, dev_t device, ino_t inode) {
    std::lock_guard<std::mutex> lock(mutex_);
    name_ = name;
    shown_ = told_.count({device, inode}) > 0;
    if (!shown_ && told_.size() < 1000) told_.insert({device, inode});
  }

 private:
  static void Log(int level, const char* message, void* data) {
    if (level == FLUID_DBG) return;
    auto* self = static_cast<SynthMessages*>(data);
    std::string name;
    {
      std::lock_guard<std::mutex> lock(self->mutex_);
      if (self->shown_) return;
      self->shown_ = true;
      name = self->name_;
    }
    std::fprintf(stderr,
                 "qlumen: シンセサイザーの警告（以後この曲では表示しません） / synthesiser, playing %s: %s "
                 "(its further messages are not shown)\n",
                 name.empty() ? "-" : name.c_str(), message ? message : "");
  }

  std::mutex mutex_;
  bool installed_ = false;
  std::string name_;
  bool shown_ = false;
  std::set<std::pair<dev_t, ino_t>> told_;
};

}  // namespace

Sound::~Sound() {
  if (decoder_) {
    {
      std::lock_guard<std::mutex> lock(effects_);
      stopping_ = true;
    }
    wake_.notify_all();
    SDL_WaitThread(decoder_, nullptr);
  }
  if (!ready_) return;
  Mix_HaltMusic();
  Mix_HaltChannel(-1);
  if (music_) Mix_FreeMusic(music_);
  for (CachedWave& w : waves_) {
    if (w.chunk) Mix_FreeChunk(w.chunk);
  }
  Mix_CloseAudio();
  Mix_Quit();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

namespace {

// Standard error sent to /dev/null while it lives: the sound libraries write
// many lines of their own when a machine has no sound device.
class QuietStderr {
 public:
  QuietStderr() {
    std::fflush(stderr);
    saved_ = dup(2);
    int null = open("/dev/null", O_WRONLY);
    if (saved_ >= 0 && null >= 0) dup2(null, 2);
    if (null >= 0) close(null);
  }
  ~QuietStderr() {
    std::fflush(stderr);
    if (saved_ >= 0) {
      dup2(saved_, 2);
      close(saved_);
    }
  }

 private:
  int saved_ = -1;
};

}  // namespace

bool Sound::OpenDevice() {
  if (tried_) return ready_;
  tried_ = true;
  bool open;
  {
    QuietStderr quiet;
    open = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    if (open) {
      Mix_Init(MIX_INIT_MID);
      open = Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) == 0;
      if (!open) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
  }
  if (!open) {
    std::fprintf(stderr, MessagesInJapanese() ? "qlumen: 音を出す装置がありません。音なしで実行します\n"
                                              : "qlumen: no sound device; the game runs silently\n");
    return false;
  }
  std::string font = soundfont_;
  if (!font.empty() && access(font.c_str(), R_OK) != 0) {
    std::fprintf(stderr,
                 MessagesInJapanese() ? "qlumen: SoundFont %s を読めません。インストールされているものを使います\n"
                                      : "qlumen: cannot read the soundfont %s; using the installed one\n",
                 Printable(font).c_str());
    font.clear();
  }
  if (font.empty()) {
    for (const char* candidate : kDefaultSoundfonts) {
      if (access(candidate, R_OK) == 0) {
        font = candidate;
        break;
      }
    }
  }
  if (!font.empty()) Mix_SetSoundFonts(font.c_str());
  Mix_AllocateChannels(kChannels);
  SynthMessages::Get().Install();
  ready_ = true;
  return true;
}

void Sound::MusicStop() {
  if (music_) Mix_HaltMusic();
  started_ = false;
}

void Sound::MusicClose() {
  if (!music_) return;
  Mix_HaltMusic();
  Mix_FreeMusic(music_);
  music_ = nullptr;
  midi_.clear();
  started_ = false;
}

// The synthesiser gets the standard MIDI data itself (unwrapped from an RMID
// file), kept while the piece is open; a file of any other kind, or one too
// large to play, leaves nothing open.
void Sound::MusicOpen(const std::string& name, OpenedFile file) {
  MusicClose();
  std::vector<uint8_t> midi;
  MidiFacts facts;
  if (ReadMidi(name, file, &midi, &facts) != SoundFile::Midi || !OpenDevice()) return;
  struct stat st;
  if (::fstat(file.fd, &st) == 0) SynthMessages::Get().Playing(name, st.st_dev, st.st_ino);
  midi_ = std::move(midi);
  music_ = Mix_LoadMUSType_RW(SDL_RWFromConstMem(midi_.data(), int(midi_.size())), MUS_MID, 1);
  if (!music_) {
    midi_.clear();
    return;
  }
  musicSeconds_ = facts.seconds;
  if (musicSeconds_ < 0) musicSeconds_ = Mix_MusicDuration(music_);
}

void Sound::MusicPlayFromStart() {
  if (!music_) return;
  started_ = Mix_PlayMusic(music_, 0) == 0;
  startTick_ = SDL_GetTicks();
}

MusicStatus Sound::MusicState() {
  if (!music_) return MusicStatus::NoDevice;
  if (!started_) return MusicStatus::Stopped;
  if (musicSeconds_ >= 0) {
    if (MusicEnded(SDL_GetTicks() - startTick_, musicSeconds_)) {
      // Ended by the clock: silence the player's trailing time too.
      Mix_HaltMusic();
      started_ = false;
      return MusicStatus::Stopped;
    }
  }
  if (!Mix_PlayingMusic()) {
    started_ = false;
    return MusicStatus::Stopped;
  }
  return MusicStatus::Playing;
}

// Only the file's first bytes are read before it is known to be a wave file,
// so any other file (a MIDI piece, which a decoder would render whole first)
// returns at once and plays nothing. A wave file is decoded on the decoding
// thread, so a long one does not hold the script either.
void Sound::PlayWave(const std::string& name, OpenedFile file) {
  (void)name;
  if (CheckWave(file) != SoundFile::Wave || !OpenDevice()) return;
  struct stat st;
  if (::fstat(file.fd, &st) != 0) return;
  WaveRequest r{std::move(file), FileId{st.st_dev, st.st_ino}, st.st_size, st.st_mtim};
  std::lock_guard<std::mutex> lock(effects_);
  if (CachedWave* w = Fresh(r)) {
    if (w->chunk) Start(w->chunk);
    return;
  }
  // Each waiting request holds its file open: a script that asks for effects
  // far faster than they decode finds the later ones silent rather than
  // every descriptor of the process taken. A file already waiting is read
  // through its first request; the later ones only start it.
  if (queue_.size() >= kMaxWaitingEffects) return;
  for (const WaveRequest& q : queue_) {
    if (q.id == r.id && q.file.ok()) {
      r.file = OpenedFile();
      break;
    }
  }
  if (!decoder_) {
    decoder_ = SDL_CreateThread(
        [](void* self) {
          static_cast<Sound*>(self)->DecodeEffects();
          return 0;
        },
        "qlumen-effects", this);
    if (!decoder_) return;  // no thread to be had: the effect stays silent
  }
  queue_.push_back(std::move(r));
  wake_.notify_one();
}

namespace {

// Decodes a wave file from its descriptor, which the stream takes over.
Mix_Chunk* DecodeWave(OpenedFile& file) {
  std::FILE* f = ::fdopen(file.fd, "rb");
  if (!f) return nullptr;
  file.fd = -1;
  SDL_RWops* rw = SDL_RWFromFP(f, SDL_TRUE);
  if (!rw) {
    std::fclose(f);
    return nullptr;
  }
  return Mix_LoadWAV_RW(rw, 1);
}

}  // namespace

// The decoding thread: decodes each effect asked for that the cache does not
// hold (or holds from an older state of its file), keeps it and starts it.
void Sound::DecodeEffects() {
  std::unique_lock<std::mutex> lock(effects_);
  for (;;) {
    wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    if (stopping_) return;
    WaveRequest r = std::move(queue_.front());
    queue_.pop_front();
    CachedWave* w = Fresh(r);  // an earlier request for the same file decoded it
    if (!w && r.file.ok()) {
      decoding_ = true;
      lock.unlock();
      Mix_Chunk* chunk = DecodeWave(r.file);
      lock.lock();
      decoding_ = false;
      if (stopping_) {
        if (chunk) Mix_FreeChunk(chunk);
        return;
      }
      // Only this thread adds entries, so none for this file came meanwhile.
      const size_t bytes = chunk ? chunk->alen : 0;
      waves_.push_front(CachedWave{r.id, r.size, r.modified, chunk, bytes});
      waveIndex_[r.id] = waves_.begin();
      waveBytes_ += bytes;
      TrimWaves();
      w = &waves_.front();
    }
    if (w && w->chunk) Start(w->chunk);
    if (queue_.empty()) settled_.notify_all();
  }
}

void Sound::WaitForEffects() {
  std::unique_lock<std::mutex> lock(effects_);
  settled_.wait(lock, [this] { return stopping_ || (queue_.empty() && !decoding_); });
}

size_t Sound::CachedWaveCount() {
  std::lock_guard<std::mutex> lock(effects_);
  return waves_.size();
}

size_t Sound::CachedWaveBytes() {
  std::lock_guard<std::mutex> lock(effects_);
  return waveBytes_;
}

// The cache's entry for the request's file as it is now, made the most
// recently played; null when there is none (an entry from an older state of
// the file is given up).
Sound::CachedWave* Sound::Fresh(const WaveRequest& r) {
  auto found = waveIndex_.find(r.id);
  if (found == waveIndex_.end()) return nullptr;
  auto it = found->second;
  if (it->size != r.size || it->modified.tv_sec != r.modified.tv_sec ||
      it->modified.tv_nsec != r.modified.tv_nsec) {
    Forget(it);
    return nullptr;
  }
  waves_.splice(waves_.begin(), waves_, it);
  return &*it;
}

// Plays an effect once on a free channel; when all are busy, the effect that
// has played longest gives way.
void Sound::Start(Mix_Chunk* chunk) {
  if (Mix_PlayChannel(-1, chunk, 0) < 0) {
    const int oldest = Mix_GroupOldest(-1);
    if (oldest >= 0) Mix_PlayChannel(oldest, chunk, 0);
  }
}

// Frees an entry's effect; the mixer stops it on any channel still playing it.
void Sound::Forget(std::list<CachedWave>::iterator it) {
  if (it->chunk) Mix_FreeChunk(it->chunk);
  waveBytes_ -= it->bytes;
  waveIndex_.erase(it->id);
  waves_.erase(it);
}

// Gives up the least recently played effects beyond the bounds, except the
// one just asked for and any still playing.
void Sound::TrimWaves() {
  auto it = waves_.end();
  while ((waves_.size() > kMaxCachedWaves || waveBytes_ > kMaxCachedWaveBytes) && --it != waves_.begin()) {
    if (it->chunk && Playing(it->chunk)) continue;
    auto newer = std::next(it);
    Forget(it);
    it = newer;
  }
}

bool Sound::Playing(const Mix_Chunk* chunk) const {
  for (int ch = 0; ch < kChannels; ++ch) {
    if (Mix_Playing(ch) && Mix_GetChunk(ch) == chunk) return true;
  }
  return false;
}

}  // namespace qlumen
