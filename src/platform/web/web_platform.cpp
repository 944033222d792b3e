// The browser platform. Every call into the page goes to the `QLumen` object
// that shell/qlumen.js defines; the calls that wait for the user (boxes,
// dialogs) suspend the interpreter until the page answers.
#include "platform/web/web_platform.hpp"

#include <emscripten.h>

#include <cstdlib>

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
EM_JS(void, JsPlayWave, (const char* path), { QLumen.playWave(UTF8ToString(path)); });
EM_JS(void, JsPersist, (), { QLumen.persist(); });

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

std::string Ask(const char* kind, const std::string& a, const std::string& b, const std::string& c) {
  char* answer = JsAsk(kind, a.c_str(), b.c_str(), c.c_str());
  if (!answer) return "";
  std::string text(answer);
  std::free(answer);
  return text;
}

}  // namespace

WebPlatform::WebPlatform() : start_(emscripten_get_now()), lastTurn_(start_) { current = this; }

uint32_t WebPlatform::TickCount() { return uint32_t(uint64_t(emscripten_get_now() - start_)); }

void WebPlatform::GiveTurn() {
  emscripten_sleep(0);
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
  if (mouseMoved_) {
    mouseMoved_ = false;
    if (sink_) sink_->OnMouseMove(mouseX_, mouseY_);
  }
  if (timerEnabled_ && int32_t(TickCount() - nextTimer_) >= 0) {
    nextTimer_ += 1000;
    if (int32_t(TickCount() - nextTimer_) >= 0) nextTimer_ = TickCount() + 1000;
    if (sink_) sink_->OnMusicTimer();
  }
}

// The browser's timers are coarser than a millisecond; the clock is real, so
// a wait still ends on time.
void WebPlatform::WaitStep(uint32_t /*atMostMs*/) {  // a real clock: one millisecond at a time
  if (emscripten_get_now() - lastTurn_ >= kTurnMs) {
    GiveTurn();
    return;
  }
  emscripten_sleep(1);
}

void WebPlatform::Present(const uint32_t* pixels, int width, int height) {
  rgba_.resize(size_t(width) * height * 4);
  uint8_t* out = rgba_.data();
  for (size_t i = 0, n = size_t(width) * height; i < n; ++i, out += 4) {
    const uint32_t p = pixels[i];
    out[0] = uint8_t(p >> 16);
    out[1] = uint8_t(p >> 8);
    out[2] = uint8_t(p);
    out[3] = 255;
  }
  JsPresent(rgba_.data(), width, height);
}

void WebPlatform::SetScreenSize(int width, int height) { JsSetScreenSize(width, height); }
void WebPlatform::SetCaption(const std::string& caption) { JsSetCaption(caption.c_str()); }

bool WebPlatform::IsKeyPressed(int vk) {
  if (vk < 0 || vk > 255) return false;
  bool pressed = down_[vk] || latched_[vk];
  latched_[vk] = false;
  return pressed;
}

void WebPlatform::Key(int vk, bool down) {
  if (vk < 0 || vk > 255) return;
  down_[vk] = down;
  if (down) latched_[vk] = true;
}

void WebPlatform::Mouse(double x, double y) {
  mouseMoved_ = true;
  mouseX_ = x;
  mouseY_ = y;
}

int WebPlatform::MessageBox(const std::string& text, const std::string& title, Buttons buttons, Icon icon) {
  int answer = JsMessageBox(text.c_str(), title.c_str(), buttons == Buttons::YesNo, int(icon));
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

// No synthesiser yet: the music device is absent, as on a machine without one.
void WebPlatform::MusicStop() {}
void WebPlatform::MusicClose() {}
void WebPlatform::MusicOpen(const std::string&) {}
void WebPlatform::MusicPlayFromStart() {}
MusicStatus WebPlatform::MusicState() { return MusicStatus::NoDevice; }

void WebPlatform::SetMusicTimer(bool enabled) {
  if (enabled && !timerEnabled_) nextTimer_ = TickCount() + 1000;
  timerEnabled_ = enabled;
}

void WebPlatform::PlayWave(const std::string& path) {
  if (CheckWaveFile(path) == SoundFile::Wave) JsPlayWave(path.c_str());
}

// The run is over: what the script wrote goes to the browser's storage; the
// canvas keeps its last picture.
void WebPlatform::Idle() { JsPersist(); }

}  // namespace qlumen

extern "C" {

EMSCRIPTEN_KEEPALIVE void qlumen_web_key(int vk, int down) {
  if (qlumen::current) qlumen::current->Key(vk, down != 0);
}

EMSCRIPTEN_KEEPALIVE void qlumen_web_mouse(double x, double y) {
  if (qlumen::current) qlumen::current->Mouse(x, y);
}

}  // extern "C"
