// The desktop platform: one SDL window showing page 0, the keyboard and mouse
// as virtual-key numbers, the music timer, hotkeys for scaling, fullscreen and
// screenshots, and an optional record of every input event.
#include <SDL.h>
#include <glib.h>
#include <glib/gstdio.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <memory>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <stdexcept>
#include <vector>

#include "core/locale.hpp"
#include "graphics/picture_io.hpp"
#include "graphics/pixels.hpp"
#include "platform/desktop/desktop.hpp"
#include "platform/desktop/dialogs.hpp"
#include "platform/desktop/keymap.hpp"
#include "platform/desktop/sound.hpp"
#include "platform/fontconfig_fonts.hpp"

namespace qlumen {
namespace {

constexpr const char* kStartCaption = "Q-Lumen Ver0.99-X";
constexpr int kStartWidth = 400;
constexpr int kStartHeight = 300;
constexpr uint32_t kCaptionNoteMs = 3000;

bool Due(uint32_t now, uint32_t at) { return int32_t(now - at) >= 0; }

class DesktopPlatform final : public Platform {
 public:
  explicit DesktopPlatform(const DesktopOptions& options);
  ~DesktopPlatform() override;

  void SetEventSink(EventSink* sink) override { sink_ = sink; }
  uint32_t TickCount() override { return SDL_GetTicks(); }
  void ProcessEvents() override;
  void WaitStep(uint32_t) override { SDL_Delay(1); }
  void Present(const uint32_t* pixels, int width, int height) override;
  void SetScreenSize(int width, int height) override;
  void SetCaption(const std::string& caption) override;
  bool IsKeyPressed(int vk) override;
  int MessageBox(const std::string& text, const std::string& title, Buttons buttons,
                 Icon icon) override;
  std::string InputBox(const std::string& prompt, const std::string& title,
                       const std::string& defaultText) override;
  std::string OpenFileDialog(const std::string& filter, const std::string& folder,
                             const std::string& title) override;
  std::string SaveFileDialog(const std::string& filter, const std::string& folder,
                             const std::string& title) override;
  void MusicStop() override { sound_->MusicStop(); }
  void MusicClose() override { sound_->MusicClose(); }
  void MusicOpen(const std::string& name, OpenedFile file) override { sound_->MusicOpen(name, std::move(file)); }
  void MusicPlayFromStart() override { sound_->MusicPlayFromStart(); }
  MusicStatus MusicState() override { return sound_->MusicState(); }
  void PlayWave(const std::string& name, OpenedFile file) override { sound_->PlayWave(name, std::move(file)); }
  void Idle() override;
  bool RepaintWhilePaused() override;

 private:
  // deliver: keys, buttons, mouse moves and the close request reach the
  // script; while a dialog is open only repaints happen.
  void HandleEvent(const SDL_Event& e, bool deliver);
  void HandleKey(const SDL_KeyboardEvent& k);
  void HandleButton(const SDL_MouseButtonEvent& b);
  void HandleMotion(const SDL_MouseMotionEvent& m);
  bool HandleHotkey(const SDL_KeyboardEvent& k);
  void ReleaseAllKeys();
  // Takes pending key and button events from SDL without touching the others.
  void PumpInput();
  void RunDueTimers();
  void RequestClose();
  void DialogTick();
  void AfterDialog();

  void Draw();
  SDL_Rect PictureRect();
  int PictureWidth() const;
  int PictureHeight() const;
  int LargestFittingScale();
  // keepOnScreen: move the window back inside the screen when it grew past an edge.
  void FitWindow(bool keepOnScreen = false);
  void ToggleFullscreen();
  void SaveScreenshot();
  void ShowCaption(const std::string& text);
  void Record(uint32_t timestamp, const char* what, int vk);
  static bool DetectJapaneseLayout();

  DesktopOptions options_;
  EventSink* sink_ = nullptr;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  int pageWidth_ = kStartWidth, pageHeight_ = kStartHeight;
  // The picture last shown, kept for repaints after a lost texture and for screenshots.
  std::vector<uint32_t> frame_;
  int frameWidth_ = 0, frameHeight_ = 0;
  int scale_ = 1;
  bool fullscreen_ = false;
  bool closeRequested_ = false;

  KeyState keys_;
  uint32_t keyTime_ = 0;  // the SDL time of the key event being handled, for the record
  std::array<bool, SDL_NUM_SCANCODES> hotkeyHeld_{};
  bool japanese_ = false;
  uint32_t lastPump_ = 0;

  std::string caption_ = kStartCaption;
  bool captionNote_ = false;
  uint32_t captionRestoreAt_ = 0;

  std::FILE* record_ = nullptr;
  uint32_t startTick_ = 0;

  std::unique_ptr<Sound> sound_;
  std::unique_ptr<Dialogs> dialogs_;
};

DesktopPlatform::DesktopPlatform(const DesktopOptions& options)
    : options_(options), sound_(std::make_unique<Sound>(options.soundfont)) {
  RegisterFontLookup(FontconfigFontFile);
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
  // Ctrl+C and SIGTERM end the program at once, even while a script loops
  // without yielding; SDL would otherwise hold them back as a close request
  // that only the next yield sees.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // A dialog takes the focus; a fullscreen game must not minimise for it.
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    throw std::runtime_error(std::string("cannot open a window: ") + SDL_GetError());
  }
  scale_ = LargestFittingScale();
  if (const char* s = std::getenv("GDK_SCALE")) {
    scale_ = std::max(1, std::min(atoi(s), scale_));
  } else {
    float hdpi = 0;
    if (SDL_GetDisplayDPI(0, nullptr, &hdpi, nullptr) == 0 && hdpi >= 144) {
      scale_ = std::max(1, std::min(int(std::lround(hdpi / 96)), scale_));
    } else {
      scale_ = 1;
    }
  }
  window_ = SDL_CreateWindow(kStartCaption, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             pageWidth_ * scale_, pageHeight_ * scale_, SDL_WINDOW_SHOWN);
  if (!window_) {
    std::string why = SDL_GetError();
    SDL_Quit();
    throw std::runtime_error("cannot open a window: " + why);
  }
  renderer_ = SDL_CreateRenderer(window_, -1, 0);
  if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  if (!renderer_) {
    std::string why = SDL_GetError();
    SDL_DestroyWindow(window_);
    SDL_Quit();
    throw std::runtime_error("cannot draw in the window: " + why);
  }
  // Keys arrive as they are, never held back by an input method.
  SDL_StopTextInput();
  dialogs_ = std::make_unique<Dialogs>(window_, [this] { DialogTick(); });
  japanese_ = DetectJapaneseLayout();
  startTick_ = SDL_GetTicks();
  if (!options_.recordPath.empty()) {
    record_ = std::fopen(options_.recordPath.c_str(), "w");
    if (!record_) {
      std::fprintf(stderr, MessagesInJapanese() ? "qlumen: %s に書けません\n" : "qlumen: cannot write %s\n",
                   Printable(options_.recordPath).c_str());
    } else {
      keys_.SetListener([this](int vk, bool down) { Record(keyTime_, down ? "keydown" : "keyup", vk); });
    }
  }
  Draw();
}

DesktopPlatform::~DesktopPlatform() {
  if (record_) std::fclose(record_);
  // The sound goes first: it uses SDL's audio part.
  sound_.reset();
  if (texture_) SDL_DestroyTexture(texture_);
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) SDL_DestroyWindow(window_);
  SDL_Quit();
}

bool DesktopPlatform::DetectJapaneseLayout() {
  // The key beside P gives "@" on Japanese layouts and "[" on US ones.
  return SDL_GetKeyFromScancode(SDL_SCANCODE_LEFTBRACKET) == SDLK_AT;
}

// ---- Events ----

void DesktopPlatform::ProcessEvents() {
  SDL_Event e;
  while (SDL_PollEvent(&e)) HandleEvent(e, true);
  RunDueTimers();
}

void DesktopPlatform::RunDueTimers() {
  uint32_t now = SDL_GetTicks();
  if (captionNote_ && Due(now, captionRestoreAt_)) {
    captionNote_ = false;
    SDL_SetWindowTitle(window_, caption_.c_str());
  }
  if (sink_) sink_->OnClock(now);
}

void DesktopPlatform::RequestClose() {
  closeRequested_ = true;
  if (sink_) sink_->OnClose();
}

void DesktopPlatform::HandleEvent(const SDL_Event& e, bool deliver) {
  switch (e.type) {
    case SDL_QUIT:
      // While a dialog is open the game window cannot be closed, as the
      // dialog owns the input.
      if (deliver) RequestClose();
      break;
    case SDL_WINDOWEVENT:
      switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          if (deliver) RequestClose();
          break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          // Key-ups that happen elsewhere never arrive.
          ReleaseAllKeys();
          break;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          Draw();
          break;
        default:
          break;
      }
      break;
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
      if (texture_) SDL_DestroyTexture(texture_);
      texture_ = nullptr;
      if (!frame_.empty()) Present(frame_.data(), frameWidth_, frameHeight_);
      break;
    case SDL_KEYMAPCHANGED:
      japanese_ = DetectJapaneseLayout();
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      if (deliver) HandleKey(e.key);
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      if (deliver) HandleButton(e.button);
      break;
    case SDL_MOUSEMOTION:
      if (deliver) HandleMotion(e.motion);
      break;
    default:
      break;
  }
}

void DesktopPlatform::Record(uint32_t timestamp, const char* what, int vk) {
  if (!record_) return;
  std::fprintf(record_, "%u %s %d\n", timestamp - startTick_, what, vk);
  std::fflush(record_);
}

void DesktopPlatform::ReleaseAllKeys() {
  keyTime_ = SDL_GetTicks();
  keys_.ReleaseAll();
  // Their key-ups went to another window: the next press of such a key is an
  // ordinary one.
  hotkeyHeld_.fill(false);
}

void DesktopPlatform::HandleKey(const SDL_KeyboardEvent& k) {
  SDL_Scancode code = k.keysym.scancode;
  if (code < 0 || code >= SDL_NUM_SCANCODES) return;
  bool down = k.type == SDL_KEYDOWN;
  if (!down && hotkeyHeld_[code]) {
    hotkeyHeld_[code] = false;
    return;
  }
  if (down && !options_.noHotkeys && HandleHotkey(k)) {
    hotkeyHeld_[code] = true;
    return;
  }
  if (down && k.repeat) return;  // held down already
  keyTime_ = k.timestamp;
  PhysicalKey key = PhysicalKeyOf(code);
  if (down) {
    keys_.PhysicalDown(key, {(k.keysym.mod & KMOD_NUM) != 0, japanese_});
  } else {
    keys_.PhysicalUp(key);
  }
}

void DesktopPlatform::HandleButton(const SDL_MouseButtonEvent& b) {
  if (b.which == SDL_TOUCH_MOUSEID) return;
  keyTime_ = b.timestamp;
  PhysicalKey button = PhysicalKeyOfButton(b.button);
  if (b.type == SDL_MOUSEBUTTONDOWN) {
    keys_.PhysicalDown(button, {});
  } else {
    keys_.PhysicalUp(button);
  }
}

void DesktopPlatform::HandleMotion(const SDL_MouseMotionEvent& m) {
  if (m.which == SDL_TOUCH_MOUSEID) return;
  SDL_Rect r = PictureRect();
  int windowWidth, windowHeight, outWidth, outHeight;
  SDL_GetWindowSize(window_, &windowWidth, &windowHeight);
  if (SDL_GetRendererOutputSize(renderer_, &outWidth, &outHeight) != 0) return;
  if (windowWidth <= 0 || windowHeight <= 0 || r.w <= 0 || r.h <= 0) return;
  // Window point -> drawable pixel -> the page pixel under it, so a scaled
  // window still reports whole page pixels.
  long px = long(std::floor((double(m.x) * outWidth / windowWidth - r.x) * PictureWidth() / r.w));
  long py = long(std::floor((double(m.y) * outHeight / windowHeight - r.y) * PictureHeight() / r.h));
  // Only moves over the page count (not over the borders of fullscreen).
  if (px < 0 || py < 0 || px >= PictureWidth() || py >= PictureHeight()) return;
  if (record_) {
    std::fprintf(record_, "%u mouse %ld %ld\n", m.timestamp - startTick_, px, py);
    std::fflush(record_);
  }
  if (sink_) sink_->OnMouseMove(double(px), double(py));
}

bool DesktopPlatform::HandleHotkey(const SDL_KeyboardEvent& k) {
  SDL_Scancode code = k.keysym.scancode;
  bool alt = (k.keysym.mod & KMOD_ALT) != 0;
  bool ctrlOrShift = (k.keysym.mod & (KMOD_CTRL | KMOD_SHIFT)) != 0;
  if (ctrlOrShift) return false;
  if ((code == SDL_SCANCODE_F11 && !alt) ||
      (alt && (code == SDL_SCANCODE_RETURN || code == SDL_SCANCODE_KP_ENTER))) {
    if (!k.repeat) ToggleFullscreen();
    return true;
  }
  if (code == SDL_SCANCODE_F12 && !alt) {
    if (!k.repeat) SaveScreenshot();
    return true;
  }
  if (alt && code >= SDL_SCANCODE_1 && code <= SDL_SCANCODE_4) {
    if (!k.repeat) {
      scale_ = code - SDL_SCANCODE_1 + 1;
      FitWindow(true);
    }
    return true;
  }
  return false;
}

void DesktopPlatform::PumpInput() {
  // A query of many keys in a row reads SDL's queue once per millisecond.
  uint32_t now = SDL_GetTicks();
  if (now == lastPump_) return;
  lastPump_ = now;
  SDL_PumpEvents();
  SDL_Event events[32];
  for (auto [first, last] : {std::pair{SDL_KEYDOWN, SDL_KEYUP},
                             std::pair{SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}}) {
    int n;
    while ((n = SDL_PeepEvents(events, 32, SDL_GETEVENT, first, last)) > 0) {
      for (int i = 0; i < n; ++i) HandleEvent(events[i], true);
    }
  }
}

bool DesktopPlatform::IsKeyPressed(int vk) {
  if (vk < 1 || vk > 255) return false;
  PumpInput();
  return keys_.Query(vk);
}

void DesktopPlatform::Idle() {
  while (!closeRequested_) {
    ProcessEvents();
    if (closeRequested_) break;
    if (sink_) sink_->OnWaiting();
    uint32_t wait = 100;
    uint32_t now = SDL_GetTicks();
    if (auto timer = sink_ ? sink_->MsUntilTimer(now) : std::nullopt) wait = std::min(wait, *timer);
    if (captionNote_) wait = std::min(wait, Due(now, captionRestoreAt_) ? 0u : captionRestoreAt_ - now);
    SDL_WaitEventTimeout(nullptr, int(wait) + 1);
  }
}

bool DesktopPlatform::RepaintWhilePaused() {
  // As while a dialog is open, but the music timer waits too: the script's
  // time stands still. Keys pressed meanwhile never reach it; keys let go
  // are let go, so that none stays down.
  SDL_Event e;
  bool close = false;
  while (SDL_PollEvent(&e)) {
    if (e.type == SDL_QUIT || (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE)) close = true;
    else HandleEvent(e, e.type == SDL_KEYUP || e.type == SDL_MOUSEBUTTONUP);
  }
  return close;
}

// ---- Picture ----

int DesktopPlatform::PictureWidth() const { return frameWidth_ ? frameWidth_ : pageWidth_; }
int DesktopPlatform::PictureHeight() const { return frameHeight_ ? frameHeight_ : pageHeight_; }

SDL_Rect DesktopPlatform::PictureRect() {
  int outWidth = 0, outHeight = 0;
  SDL_GetRendererOutputSize(renderer_, &outWidth, &outHeight);
  int w = PictureWidth(), h = PictureHeight();
  if (!fullscreen_) {
    // The window is the page times the scale; its top-left corner is the page's.
    int windowWidth, windowHeight;
    SDL_GetWindowSize(window_, &windowWidth, &windowHeight);
    int ratio = windowWidth > 0 ? std::max(1, outWidth / windowWidth) : 1;
    return SDL_Rect{0, 0, w * scale_ * ratio, h * scale_ * ratio};
  }
  // Fullscreen: the largest whole factor that fits, centred on black.
  int s = std::min(outWidth / w, outHeight / h);
  int dw = w * s, dh = h * s;
  if (s < 1) {
    double f = std::min(double(outWidth) / w, double(outHeight) / h);
    dw = std::max(1, int(w * f));
    dh = std::max(1, int(h * f));
  }
  return SDL_Rect{(outWidth - dw) / 2, (outHeight - dh) / 2, dw, dh};
}

void DesktopPlatform::Draw() {
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  if (texture_) {
    SDL_Rect r = PictureRect();
    SDL_RenderCopy(renderer_, texture_, nullptr, &r);
  }
  SDL_RenderPresent(renderer_);
}

void DesktopPlatform::Present(const uint32_t* pixels, int width, int height) {
  if (width <= 0 || height <= 0) return;
  if (!texture_ || width != frameWidth_ || height != frameHeight_) {
    if (texture_) SDL_DestroyTexture(texture_);
    // Bytes blue, green, red, alpha: the renderers' own texture layout, so
    // SDL uploads the rows as they are. Every pixel is opaque; nothing blends.
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_BGRA32, SDL_TEXTUREACCESS_STREAMING,
                                 width, height);
    if (texture_) SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_NONE);
  }
  if (pixels != frame_.data()) frame_.assign(pixels, pixels + size_t(width) * height);
  frameWidth_ = width;
  frameHeight_ = height;
  void* rows = nullptr;
  int pitch = 0;
  if (texture_ && SDL_LockTexture(texture_, nullptr, &rows, &pitch) == 0) {
    for (int y = 0; y < height; ++y) {
      ToRgba(frame_.data() + size_t(y) * width, size_t(width), static_cast<uint8_t*>(rows) + size_t(y) * pitch,
             ChannelOrder::Bgra);
    }
    SDL_UnlockTexture(texture_);
  }
  Draw();
}

int DesktopPlatform::LargestFittingScale() {
  SDL_Rect usable;
  int display = window_ ? std::max(0, SDL_GetWindowDisplayIndex(window_)) : 0;
  if (SDL_GetDisplayUsableBounds(display, &usable) != 0) return 1;
  int s = 4;
  // Leave room for a caption bar.
  while (s > 1 && (pageWidth_ * s > usable.w || pageHeight_ * s + 40 > usable.h)) --s;
  return s;
}

void DesktopPlatform::FitWindow(bool keepOnScreen) {
  scale_ = std::max(1, std::min(scale_, LargestFittingScale()));
  if (!fullscreen_) {
    // Resizing keeps the window's top-left corner where it is.
    int w = pageWidth_ * scale_, h = pageHeight_ * scale_;
    SDL_SetWindowSize(window_, w, h);
    SDL_Rect usable;
    int x, y;
    SDL_GetWindowPosition(window_, &x, &y);
    if (keepOnScreen && SDL_GetDisplayUsableBounds(std::max(0, SDL_GetWindowDisplayIndex(window_)),
                                                   &usable) == 0) {
      // A window enlarged by the user moves back from the screen's edges.
      int nx = std::max(usable.x, std::min(x, usable.x + usable.w - w));
      int ny = std::max(usable.y, std::min(y, usable.y + usable.h - h));
      if (nx != x || ny != y) SDL_SetWindowPosition(window_, nx, ny);
    }
  }
  Draw();
}

void DesktopPlatform::SetScreenSize(int width, int height) {
  if (width <= 0 || height <= 0) return;
  pageWidth_ = width;
  pageHeight_ = height;
  FitWindow();
}

void DesktopPlatform::ToggleFullscreen() {
  fullscreen_ = !fullscreen_;
  SDL_SetWindowFullscreen(window_, fullscreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  FitWindow();
}

void DesktopPlatform::SetCaption(const std::string& caption) {
  caption_ = caption;
  if (!captionNote_) SDL_SetWindowTitle(window_, caption_.c_str());
}

void DesktopPlatform::ShowCaption(const std::string& text) {
  SDL_SetWindowTitle(window_, text.c_str());
  captionNote_ = true;
  captionRestoreAt_ = SDL_GetTicks() + kCaptionNoteMs;
}

void DesktopPlatform::SaveScreenshot() {
  if (frame_.empty()) return;
  std::string folder = options_.scriptFolder;
  if (folder.empty() || access(folder.c_str(), W_OK) != 0) {
    const char* pictures = g_get_user_special_dir(G_USER_DIRECTORY_PICTURES);
    folder = pictures ? pictures : g_get_home_dir();
    g_mkdir_with_parents(folder.c_str(), 0755);
  }
  if (folder.back() != '/') folder += '/';
  char stamp[32];
  std::time_t now = std::time(nullptr);
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", std::localtime(&now));
  std::string path = folder + "qlumen-" + stamp + ".png";
  for (int n = 2; access(path.c_str(), F_OK) == 0; ++n) {
    path = folder + "qlumen-" + stamp + "-" + std::to_string(n) + ".png";
  }
  Image image;
  image.width = frameWidth_;
  image.height = frameHeight_;
  image.pixels.assign(frame_.begin(), frame_.end());
  if (SavePngFile(image, path)) {
    ShowCaption("保存しました: " + path);
  } else {
    ShowCaption("保存できませんでした: " + path);
  }
}

// ---- Dialogs ----

void DesktopPlatform::DialogTick() {
  // Repaints and the music timer go on; input belongs to the dialog. A stop
  // signal or the time limit ends the run from here (the dialog is closed
  // first, see Dialogs).
  SDL_Event e;
  while (SDL_PollEvent(&e)) HandleEvent(e, false);
  RunDueTimers();
  if (sink_) sink_->OnWaiting();
}

void DesktopPlatform::AfterDialog() {
  // Nothing typed or clicked for the dialog reaches the script.
  SDL_PumpEvents();
  SDL_FlushEvents(SDL_KEYDOWN, SDL_MOUSEWHEEL);
  ReleaseAllKeys();
  keys_.Reset();
  SDL_RaiseWindow(window_);
  SDL_SetWindowInputFocus(window_);
  Draw();
}

int DesktopPlatform::MessageBox(const std::string& text, const std::string& title,
                                Buttons buttons, Icon icon) {
  int answer = dialogs_->MessageBox(text, title, buttons, icon);
  AfterDialog();
  return answer;
}

std::string DesktopPlatform::InputBox(const std::string& prompt, const std::string& title,
                                      const std::string& defaultText) {
  std::string answer = dialogs_->InputBox(prompt, title, defaultText);
  AfterDialog();
  return answer;
}

std::string DesktopPlatform::OpenFileDialog(const std::string& filter, const std::string& folder,
                                            const std::string& title) {
  // The whole chosen path, however long: a long path is no reason to lose the choice.
  std::string path = dialogs_->FileDialog(false, filter, folder, title);
  AfterDialog();
  return path;
}

std::string DesktopPlatform::SaveFileDialog(const std::string& filter, const std::string& folder,
                                            const std::string& title) {
  std::string path = dialogs_->FileDialog(true, filter, folder, title);
  AfterDialog();
  return path;
}

}  // namespace

std::unique_ptr<Platform> MakeDesktopPlatform(const DesktopOptions& options) {
  return std::make_unique<DesktopPlatform>(options);
}

}  // namespace qlumen
