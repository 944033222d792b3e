// The few calls that need the X11 headers, kept apart because those headers
// define macros (None, Status, Bool) that clash with ordinary names.
#pragma once
#include <SDL.h>
#include <gtk/gtk.h>

namespace qlumen {

// Makes the dialog a transient of the SDL window, so that window managers keep
// it above the game and group it with it. Does nothing outside X11.
void SetTransientForSdlWindow(GtkWidget* dialog, SDL_Window* owner);

}  // namespace qlumen
