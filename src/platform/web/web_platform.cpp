// The browser platform. Every call into the page goes to the `QLumen` object
// that shell/qlumen.js defines; the calls that wait for the user (boxes,
// dialogs) suspend the interpreter until the page answers.
#include "platform/web/web_platform.hpp"

#include <emscripten.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "graphics/bundled_fonts.hpp"
#include "graphics/pixels.hpp"
#include "platform/midi_length.hpp"
#include "platform/sound_files.hpp"

namespace qlumen {

namespace {

WebPlatform* current = nullptr;

// At most this long between two turns of the browser, so that a script that
// never waits still lets the page paint and take keys.
constexpr double kTurnMs = 15;
constexpr double kPersistMs = 2000;

EM_JS(void, JsPresent, (const uint8_t* rgba, int width, int height), {
  QLumen.present(HEAPU8.subarray(rgba, rgba + width * height * 4), width, height);
});
EM_JS(void, JsSetScreenSize, (int width, int height), { QLumen.setScreenSize(width, height); });
EM_JS(void, JsSetCaption, (const char* caption), { QLumen.setCaption(UTF8ToString(caption)); });
// The page decodes and plays a copy of the wave file's bytes; `name` only
// names it in the console when it cannot be played.
EM_JS(void, JsPlayWave, (const uint8_t* bytes, int size, const char* name), {
  QLumen.playWave(HEAPU8.slice(bytes, bytes + size), UTF8ToString(name));
});
EM_JS(void, JsPersist, (), { QLumen.persist(); });
EM_JS(void, JsRunOver, (), { QLumen.ended(0, true); });

// The music player of the page (QLumen.music). Open answers whether a
// synthesiser can play at all (no Web Audio or AudioWorklet, or a soundfont
// that failed to load: no device); the page keeps its own copy of the piece.
EM_JS(int, JsMusicOpen, (const uint8_t* midi, int size), {
  return QLumen.music.open(HEAPU8.slice(midi, midi + size)) ? 1 : 0;
});
EM_JS(void, JsMusicPlay, (), { QLumen.music.play(); });
EM_JS(void, JsMusicStop, (), { QLumen.music.stop(); });
EM_JS(void, JsMusicClose, (), { QLumen.music.close(); });
// When the synthesiser began the piece (the clock of emscripten_get_now);
// -1 while it is still getting ready, -2 when it could not be set up or
// refused the piece.
EM_JS(double, JsMusicStartedAt, (), { return QLumen.music.startedAt(); });
constexpr double kMusicStarting = -1;
constexpr double kMusicFailed = -2;
// Whether the synthesiser's player has run out of events.
EM_JS(int, JsMusicPlayerEnded, (), { return QLumen.music.ended ? 1 : 0; });

// The browser's turn: its events, timers and painting run, then the
// interpreter goes on. JsTurn comes back as soon as the browser is done (a
// message to the page itself, which the browser does not hold back as it does
// short timers); JsSleep comes back after `ms` milliseconds of the browser's
// clock, which sleeps the core rather than spinning.
EM_ASYNC_JS(void, JsTurn, (), { await QLumen.turn(); });
EM_ASYNC_JS(void, JsSleep, (double ms), { await new Promise((r) => setTimeout(r, ms)); });

EM_ASYNC_JS(int, JsMessageBox, (const char* text, const char* title, int yesNo, int icon), {
  return await QLumen.messageBox(UTF8ToString(text), UTF8ToString(title), yesNo, icon);
});

// The page's answer as a new C string (freed by the caller); null on Cancel.
EM_ASYNC_JS(char*, JsAsk, (const char* kind, const char* a, const char* b, const char* c), {
  const answer = await QLumen.ask(UTF8ToString(kind), UTF8ToString(a), UTF8ToString(b), UTF8ToString(c));
  if (answer === null || answer === undefined) return 0;
  const size = lengthBytesUTF8(answer) + 1;
  const p = _malloc(size);
  stringToUTF8(answer, p, size);
  return p;
});

// The page fetches one of the export's face files (its name in the fonts
// folder) into /qlumen/fonts; 1 once it is there, 0 when it cannot be had.
EM_ASYNC_JS(int, JsFetchFont, (const char* name), {
  return (await QLumen.fetchFont(UTF8ToString(name))) ? 1 : 0;
});

// The lookup of the bundled faces, whose files the page fetches only when
// the game first measures or draws text in them: the statement waits for the
// fetch (the browser goes on meanwhile), and the face is then read as if it
// had always been there. A file that cannot be fetched draws no text, as a
// missing font does.
FontLookup FetchingFontLookup(std::string folder, std::string rulesPath) {
  return [folder, bundled = BundledFontLookup(folder, std::move(rulesPath))](const std::string& face) {
    FontFile file = bundled(face);
    struct stat st;
    if (!file.path.empty() && stat(file.path.c_str(), &st) != 0 && file.path.starts_with(folder))
      JsFetchFont(file.path.substr(folder.size()).c_str());
    return file;
  };
}

std::string Ask(const char* kind, const std::string& a, const std::string& b, const std::string& c) {
  if (current) current->ShowFrame();
  char* answer = JsAsk(kind, a.c_str(), b.c_str(), c.c_str());
  if (current) current->AfterDialog();
  if (!answer) return "";
  std::string text(answer);
  std::free(answer);
  return text;
}

}  // namespace

// Text is drawn with the IPA faces the page fetches into /qlumen/fonts,
// chosen by the aliases of fonts.conf, as the desktop's fontconfig does.
WebPlatform::WebPlatform() : start_(emscripten_get_now()), lastTurn_(start_) {
  current = this;
  RegisterFontLookup(FetchingFontLookup("/qlumen/fonts/", "/qlumen/data/fonts.conf"));
}

void WebPlatform::UseVirtualClock(const std::string& eventsPath) {
  clock_ = std::make_unique<VirtualClock>();
  if (!eventsPath.empty()) clock_->ReadEvents(eventsPath);
}

uint32_t WebPlatform::TickCount() {
  return clock_ ? clock_->Now() : uint32_t(uint64_t(emscripten_get_now() - start_));
}

void WebPlatform::GiveTurn() {
  ShowFrame();
  JsTurn();
  TurnTaken();
}

void WebPlatform::TurnTaken() {
  lastTurn_ = emscripten_get_now();
  // What the script wrote (the data file, saved pictures) reaches the
  // browser's storage within a few seconds, so a closed tab loses little.
  if (lastTurn_ - lastPersist_ >= kPersistMs) {
    lastPersist_ = lastTurn_;
    JsPersist();
  }
}

void WebPlatform::ProcessEvents() {
  if (emscripten_get_now() - lastTurn_ >= kTurnMs) GiveTurn();
  if (clock_) clock_->DeliverDue(keys_, sink_);
  if (mouseMoved_) {
    mouseMoved_ = false;
    if (sink_) sink_->OnMouseMove(mouseX_, mouseY_);
  }
  RunTimers();
}

void WebPlatform::RunTimers() {
  if (sink_) sink_->OnClock(TickCount());
}

std::optional<uint32_t> WebPlatform::MsUntilTimer() {
  return sink_ ? sink_->MsUntilTimer(TickCount()) : std::nullopt;
}

// Only the timers run here: input belongs to the dialog, and the interpreter
// waits inside the dialog's call, so nothing may give the browser a turn.
void WebPlatform::DialogTick() { RunTimers(); }

// Nothing but the clock and the browser's events can end a wait here, and
// both are looked at when the step is over: the whole wait goes in one sleep
// of the browser, cut short only for the music timer and so that keys and
// the mouse are seen at least every 50 ms. (Sleeping a millisecond at a time
// cost a 16 ms wait 24 ms: every timer of the browser takes at least 4 ms.)
void WebPlatform::WaitStep(uint32_t atMostMs) {
  if (clock_) {
    // No sleep: the clock moves on at once, and the browser still gets its
    // turn every kTurnMs of real time from ProcessEvents.
    clock_->Step(atMostMs, MsUntilTimer());
    return;
  }
  double ms = std::min<double>(atMostMs, 50);
  if (auto timer = MsUntilTimer()) ms = std::min<double>(ms, *timer);
  ShowFrame();
  if (ms < 4) {
    JsTurn();  // a timer could not wake up this soon
  } else {
    JsSleep(ms);
  }
  TurnTaken();
}

void WebPlatform::Present(const uint32_t* pixels, int width, int height) {
  pending_ = pixels;
  pendingWidth_ = width;
  pendingHeight_ = height;
}

void WebPlatform::ShowFrame() {
  if (!pending_) return;
  const size_t n = size_t(pendingWidth_) * pendingHeight_;
  if (pendingWidth_ == shownWidth_ && pendingHeight_ == shownHeight_ && shown_.size() == n &&
      std::memcmp(shown_.data(), pending_, n * sizeof(uint32_t)) == 0)
    return;  // a yield with nothing drawn since the last frame
  shown_.assign(pending_, pending_ + n);
  shownWidth_ = pendingWidth_;
  shownHeight_ = pendingHeight_;
  rgba_.resize(n * 4);
  ToRgba(shown_.data(), n, rgba_.data(), ChannelOrder::Rgba);
  JsPresent(rgba_.data(), shownWidth_, shownHeight_);
}

void WebPlatform::SetScreenSize(int width, int height) {
  pending_ = nullptr;  // the page's pixels move; the next Present tells where
  shownWidth_ = shownHeight_ = 0;  // a canvas given a size is blank
  JsSetScreenSize(width, height);
}
void WebPlatform::SetCaption(const std::string& caption) { JsSetCaption(caption.c_str()); }

bool WebPlatform::IsKeyPressed(int vk) {
  if (clock_) clock_->DeliverDueKeys(keys_);
  return keys_.Query(vk);
}

bool WebPlatform::PhysicalKeyEvent(const char* code, bool down, const KeyContext& context) {
  PhysicalKey key = PhysicalKeyNamed(code ? code : "");
  if (!down) {
    keys_.PhysicalUp(key);
    return VirtualKeysOf(key, context).vk != 0;
  }
  return keys_.PhysicalDown(key, context);
}

void WebPlatform::ButtonEvent(int button, bool down) {
  static constexpr PhysicalKey kButtons[] = {PhysicalKey::MouseLeft, PhysicalKey::MouseMiddle,
                                             PhysicalKey::MouseRight, PhysicalKey::MouseBack,
                                             PhysicalKey::MouseForward};
  if (button < 0 || button >= int(std::size(kButtons))) return;
  if (down) {
    keys_.PhysicalDown(kButtons[button], {});
  } else {
    keys_.PhysicalUp(kButtons[button]);
  }
}

void WebPlatform::VirtualKeyEvent(int vk, bool down) {
  if (down) {
    keys_.VirtualDown(vk);
  } else {
    keys_.VirtualUp(vk);
  }
}

void WebPlatform::Mouse(double x, double y) {
  mouseMoved_ = true;
  mouseX_ = x;
  mouseY_ = y;
}

int WebPlatform::MessageBox(const std::string& text, const std::string& title, Buttons buttons, Icon icon) {
  ShowFrame();
  int answer = JsMessageBox(text.c_str(), title.c_str(), buttons == Buttons::YesNo, int(icon));
  AfterDialog();
  if (buttons == Buttons::Ok) return kAnswerOk;
  return answer == kAnswerNo ? kAnswerNo : kAnswerYes;
}

std::string WebPlatform::InputBox(const std::string& prompt, const std::string& title,
                                  const std::string& defaultText) {
  return Ask("input", prompt, title, defaultText);
}

std::string WebPlatform::OpenFileDialog(const std::string& filter, const std::string& folder,
                                        const std::string& title) {
  return Ask("open", filter, folder, title);
}

std::string WebPlatform::SaveFileDialog(const std::string& filter, const std::string& folder,
                                        const std::string& title) {
  return Ask("save", filter, folder, title);
}

void WebPlatform::MusicStop() {
  if (musicOpen_) JsMusicStop();
  musicStarted_ = false;
}

void WebPlatform::MusicClose() {
  if (!musicOpen_) return;
  JsMusicClose();
  musicOpen_ = false;
  musicStarted_ = false;
}

// The synthesiser gets the standard MIDI data itself (unwrapped from an RMID
// file); a file of any other kind, one too large to play, or a page that
// cannot play music, leaves nothing open.
void WebPlatform::MusicOpen(const std::string& name, OpenedFile file) {
  MusicClose();
  std::vector<uint8_t> midi;
  MidiFacts facts;
  if (ReadMidi(name, file, &midi, &facts) != SoundFile::Midi) return;
  if (!JsMusicOpen(midi.data(), int(midi.size()))) return;
  musicOpen_ = true;
  musicSeconds_ = facts.seconds;
}

void WebPlatform::MusicPlayFromStart() {
  if (!musicOpen_) return;
  JsMusicPlay();
  musicStarted_ = true;
  musicStartTick_ = TickCount();
}

// The piece's length decides, from the moment the synthesiser really began
// it (the soundfont may still be loading when the script starts it); a piece
// whose length cannot be read plays until the synthesiser's player stops.
MusicStatus WebPlatform::MusicState() {
  if (!musicOpen_) return MusicStatus::NoDevice;
  if (!musicStarted_) return MusicStatus::Stopped;
  const double startedAt = JsMusicStartedAt();
  if (startedAt == kMusicFailed) {
    // The synthesiser could not be set up, or refused the piece: nothing
    // is open, as when a desktop device fails.
    MusicClose();
    return MusicStatus::NoDevice;
  }
  // On the virtual clock the piece's time is that clock's since the script
  // started it, whatever the synthesiser does meanwhile.
  if (clock_ && musicSeconds_ >= 0) {
    if (!MusicEnded(TickCount() - musicStartTick_, musicSeconds_)) return MusicStatus::Playing;
    JsMusicStop();
    musicStarted_ = false;
    return MusicStatus::Stopped;
  }
  if (startedAt == kMusicStarting) return MusicStatus::Playing;
  const bool ended = musicSeconds_ >= 0 ? MusicEnded(uint32_t(emscripten_get_now() - startedAt), musicSeconds_)
                                        : JsMusicPlayerEnded() != 0;
  if (ended) {
    // Ended by the clock: silence the synthesiser's trailing time too.
    JsMusicStop();
    musicStarted_ = false;
    return MusicStatus::Stopped;
  }
  return MusicStatus::Playing;
}

void WebPlatform::PlayWave(const std::string& name, OpenedFile file) {
  if (CheckWave(file) != SoundFile::Wave) return;
  std::string bytes;
  if (ReadWhole(file.fd, size_t(INT32_MAX), bytes) != 0) return;
  JsPlayWave(reinterpret_cast<const uint8_t*>(bytes.data()), int(bytes.size()), name.c_str());
}

// The run is over: what the script wrote goes to the browser's storage; the
// canvas keeps its last picture. Music that loops goes on looping: the page
// is told the run is over and the music timer keeps running. A test run on
// the virtual clock ends here, as the headless player's does.
void WebPlatform::Idle() {
  ShowFrame();
  JsPersist();
  if (clock_ || !MsUntilTimer()) return;
  JsRunOver();
  for (;;) {
    ProcessEvents();
    const std::optional<uint32_t> due = MsUntilTimer();
    if (!due) break;
    if (*due > 0) JsSleep(std::min<uint32_t>(*due, 100));
    else JsTurn();
  }
}

}  // namespace qlumen

extern "C" {

// A key of the keyboard by its KeyboardEvent.code, with the Num Lock state
// and whether the page takes the keyboard for a Japanese one; 1 when the game
// has a number for that key.
EMSCRIPTEN_KEEPALIVE int qlumen_web_physical_key(const char* code, int down, int numLock, int japanese) {
  if (!qlumen::current) return 0;
  return qlumen::current->PhysicalKeyEvent(code, down != 0, {numLock != 0, japanese != 0}) ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE void qlumen_web_button(int button, int down) {
  if (qlumen::current) qlumen::current->ButtonEvent(button, down != 0);
}

EMSCRIPTEN_KEEPALIVE void qlumen_web_release_keys() {
  if (qlumen::current) qlumen::current->ReleaseKeys();
}

// A virtual key as such (0-255), as --events gives them.
EMSCRIPTEN_KEEPALIVE void qlumen_web_key(int vk, int down) {
  if (qlumen::current) qlumen::current->VirtualKeyEvent(vk, down != 0);
}

EMSCRIPTEN_KEEPALIVE void qlumen_web_mouse(double x, double y) {
  if (qlumen::current) qlumen::current->Mouse(x, y);
}

// A saved file ends with fsync (PendingFile::Commit). Emscripten's own
// fsync would write the whole game folder to the browser's storage and wait
// for it in the middle of the statement, a yield from wherever a file is
// saved; here it asks the page to write the folder (QLumen.persist, as every
// few seconds and at the end of the run) and returns at once. The files are
// whole in memory already, so the page writes them as they are.
int fsync(int fd) {
  if (fcntl(fd, F_GETFD) == -1) return -1;  // errno EBADF, as fsync's
  qlumen::JsPersist();
  return 0;
}

EMSCRIPTEN_KEEPALIVE void qlumen_web_dialog_tick() {
  if (qlumen::current) qlumen::current->DialogTick();
}

// What the music device reports now (0 no device, 1 playing, 2 stopped), for
// the page and its tests.
EMSCRIPTEN_KEEPALIVE int qlumen_web_music_state() {
  return qlumen::current ? int(qlumen::current->MusicState()) : 0;
}

}  // extern "C"
