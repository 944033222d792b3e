// Modal GTK boxes and file dialogs over the game window. GTK starts at the
// first dialog; while one is open the game window is kept alive by a callback.
#pragma once
#include <SDL.h>

#include <exception>
#include <functional>
#include <string>

#include "platform/platform.hpp"

namespace qlumen {

class Dialogs {
 public:
  // keepAlive runs about every 15 ms while a dialog is open.
  Dialogs(SDL_Window* owner, std::function<void()> keepAlive)
      : owner_(owner), keepAlive_(std::move(keepAlive)) {}

  int MessageBox(const std::string& text, const std::string& title, Buttons buttons, Icon icon);
  // Returns the typed text, "" on Cancel.
  std::string InputBox(const std::string& prompt, const std::string& title,
                       const std::string& defaultText);
  // filter: "description|patterns|...", patterns separated by ";" and matched
  // without regard to case. Returns the chosen path, "" on Cancel.
  std::string FileDialog(bool save, const std::string& filter, const std::string& folder,
                         const std::string& title);

 private:
  bool Start();
  // Places the dialog over the game window, runs it modally and returns its response.
  int Run(void* dialog);

  SDL_Window* owner_;
  std::function<void()> keepAlive_;
  bool tried_ = false;
  bool started_ = false;
  std::exception_ptr pending_;

  friend int KeepAliveTick(void* self);
};

}  // namespace qlumen
