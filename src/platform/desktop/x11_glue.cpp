// X11 handles of the SDL window for GTK.
#include "platform/desktop/x11_glue.hpp"

#include <SDL_syswm.h>
#include <gdk/gdkx.h>

namespace qlumen {

void SetTransientForSdlWindow(GtkWidget* dialog, SDL_Window* owner) {
  if (!owner) return;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(owner, &info) || info.subsystem != SDL_SYSWM_X11) return;
  GdkDisplay* display = gdk_display_get_default();
  if (!display || !GDK_IS_X11_DISPLAY(display)) return;
  GdkWindow* foreign = gdk_x11_window_foreign_new_for_display(display, info.info.x11.window);
  if (!foreign) return;
  gtk_widget_realize(dialog);
  gdk_window_set_transient_for(gtk_widget_get_window(dialog), foreign);
  // The reference is kept: GDK returns the same object for this window to
  // every later dialog, and the parent outlives them all.
}

}  // namespace qlumen
