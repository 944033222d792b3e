// The desktop platform: an SDL2 window with keyboard and mouse, GTK3 boxes and
// file dialogs, and SDL_mixer music and sound effects.
#pragma once
#include <memory>
#include <string>

#include "platform/platform.hpp"

namespace qlumen {

struct DesktopOptions {
  bool noHotkeys = false;    // every key goes to the script: no scaling, fullscreen or F12
  std::string soundfont;     // a .sf2 file for MIDI; "" takes the installed default
  std::string recordPath;    // "" none; otherwise every key, button and mouse event is written here
  std::string scriptFolder;  // where F12 screenshots go when it is writable
};

// Opens the window (centred, page 0 of 400 x 300 pixels, the start-up caption).
// Throws std::runtime_error when no window can be opened (no display).
std::unique_ptr<Platform> MakeDesktopPlatform(const DesktopOptions& options);

}  // namespace qlumen
