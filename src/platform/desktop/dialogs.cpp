// GTK message boxes, the input box and the open and save dialogs.
#include "platform/desktop/dialogs.hpp"

#include <fnmatch.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "core/text.hpp"
#include "platform/desktop/x11_glue.hpp"

namespace qlumen {

namespace {

// Ends every dialog that is running, the innermost too (the save dialog's
// question before overwriting runs inside the save dialog), with no answer.
void EndRunningDialogs() {
  GList* windows = gtk_window_list_toplevels();
  for (GList* w = windows; w; w = w->next) {
    if (GTK_IS_DIALOG(w->data) && gtk_widget_get_visible(GTK_WIDGET(w->data)))
      gtk_dialog_response(GTK_DIALOG(w->data), GTK_RESPONSE_NONE);
  }
  g_list_free(windows);
}

}  // namespace

int KeepAliveTick(void* self) {
  auto* d = static_cast<Dialogs*>(self);
  // An exception (the run ends: a stop signal, the time limit) must not
  // cross GTK's C frames: keep it, close the dialog, and throw it again once
  // the dialog has returned.
  if (!d->pending_) {
    try {
      d->keepAlive_();
    } catch (...) {
      d->pending_ = std::current_exception();
      EndRunningDialogs();
    }
  }
  return G_SOURCE_CONTINUE;
}

namespace {

// Boxes break lines at CR or CR LF. A NUL (which a script's last line can
// leave in a statement) is left out: GTK would end the text there.
std::string UnixLines(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      out += '\n';
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else if (text[i] != '\0') {
      out += text[i];
    }
  }
  return out;
}

// A Yes/No box answers Y and N, with or without Alt (the buttons' mnemonics
// need Alt), and ignores Escape: it has no Cancel, and its window cannot be
// closed either.
gboolean YesNoKeys(GtkWidget* dialog, GdkEventKey* key, gpointer) {
  if (key->state & (GDK_CONTROL_MASK | GDK_SUPER_MASK | GDK_META_MASK)) return FALSE;
  switch (gdk_keyval_to_lower(key->keyval)) {
    case GDK_KEY_y:
      gtk_dialog_response(GTK_DIALOG(dialog), kAnswerYes);
      return TRUE;
    case GDK_KEY_n:
      gtk_dialog_response(GTK_DIALOG(dialog), kAnswerNo);
      return TRUE;
    case GDK_KEY_Escape:
      return TRUE;
    default:
      return FALSE;
  }
}

// Without a window manager nothing gives a new window the keyboard: ask for it.
gboolean FocusOnMap(GtkWidget* widget, GdkEvent*, gpointer) {
  gdk_window_focus(gtk_widget_get_window(widget), GDK_CURRENT_TIME);
  return FALSE;
}

const char* IconName(Icon icon) {
  switch (icon) {
    case Icon::Information: return "dialog-information";
    case Icon::Question: return "dialog-question";
    case Icon::Warning: return "dialog-warning";
    case Icon::Error: return "dialog-error";
    default: return nullptr;
  }
}

struct PatternList {
  std::vector<std::string> patterns;
};

std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(' ');
  if (b == std::string::npos) return "";
  size_t e = s.find_last_not_of(' ');
  return s.substr(b, e - b + 1);
}

std::vector<std::string> Split(const std::string& s, char sep) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (true) {
    size_t at = s.find(sep, start);
    parts.push_back(s.substr(start, at == std::string::npos ? std::string::npos : at - start));
    if (at == std::string::npos) return parts;
    start = at + 1;
  }
}

gboolean MatchPatterns(const GtkFileFilterInfo* info, gpointer data) {
  const auto* list = static_cast<const PatternList*>(data);
  const char* name = info->display_name;
  if (!name) return FALSE;
  for (const std::string& p : list->patterns) {
    // "*.*" means every file, also one whose name has no dot.
    if (p == "*" || p == "*.*") return TRUE;
    if (fnmatch(p.c_str(), name, FNM_CASEFOLD) == 0) return TRUE;
  }
  return FALSE;
}

void AddFilters(GtkFileChooser* chooser, const std::string& filter) {
  std::vector<std::string> parts = Split(filter, '|');
  for (size_t i = 0; i < parts.size(); i += 2) {
    auto* list = new PatternList;
    std::string patterns = i + 1 < parts.size() ? parts[i + 1] : "";
    for (const std::string& p : Split(patterns, ';')) {
      std::string t = Trim(p);
      if (!t.empty()) list->patterns.push_back(t);
    }
    GtkFileFilter* f = gtk_file_filter_new();
    gtk_file_filter_set_name(f, parts[i].c_str());
    gtk_file_filter_add_custom(f, GTK_FILE_FILTER_DISPLAY_NAME, MatchPatterns, list,
                               [](gpointer p) { delete static_cast<PatternList*>(p); });
    gtk_file_chooser_add_filter(chooser, f);
    // The first pair is the one selected when the dialog opens.
    if (i == 0) gtk_file_chooser_set_filter(chooser, f);
  }
}

}  // namespace

bool Dialogs::Start() {
  if (tried_) return started_;
  tried_ = true;
  // GTK must not change the process's locale: number texts depend on it.
  gtk_disable_setlocale();
  gdk_set_allowed_backends("x11");
  started_ = gtk_init_check(nullptr, nullptr);
  return started_;
}

int Dialogs::Run(void* dialogPointer) {
  GtkWidget* dialog = GTK_WIDGET(dialogPointer);
  GtkWindow* window = GTK_WINDOW(dialog);
  gtk_window_set_modal(window, TRUE);
  gtk_window_set_keep_above(window, TRUE);
  g_signal_connect(dialog, "map-event", G_CALLBACK(FocusOnMap), nullptr);
  SetTransientForSdlWindow(dialog, owner_);

  // Centre over the game window.
  if (owner_) {
    int ox, oy, ow, oh;
    SDL_GetWindowPosition(owner_, &ox, &oy);
    SDL_GetWindowSize(owner_, &ow, &oh);
    GtkRequisition natural;
    gtk_widget_show_all(gtk_dialog_get_content_area(GTK_DIALOG(dialog)));
    gtk_widget_get_preferred_size(dialog, nullptr, &natural);
    int dw, dh;
    gtk_window_get_default_size(window, &dw, &dh);
    dw = std::max(dw, natural.width);
    dh = std::max(dh, natural.height);
    gtk_window_move(window, std::max(0, ox + (ow - dw) / 2), std::max(0, oy + (oh - dh) / 2));
  }

  pending_ = nullptr;
  guint timer = g_timeout_add(15, KeepAliveTick, this);
  int response = gtk_dialog_run(GTK_DIALOG(dialog));
  g_source_remove(timer);
  return response;
}

int Dialogs::MessageBox(const std::string& text, const std::string& title, Buttons buttons,
                        Icon icon) {
  bool yesNo = buttons == Buttons::YesNo;
  if (!Start()) {
    std::fprintf(stderr, "%s\n%s\n", Printable(title).c_str(), PrintableLines(text).c_str());
    return yesNo ? kAnswerNo : kAnswerOk;
  }
  GtkWidget* dialog = gtk_dialog_new();
  gtk_window_set_title(GTK_WINDOW(dialog), title.c_str());
  gtk_window_set_resizable(GTK_WINDOW(dialog), FALSE);
  if (yesNo) {
    gtk_dialog_add_button(GTK_DIALOG(dialog), "はい(_Y)", kAnswerYes);
    gtk_dialog_add_button(GTK_DIALOG(dialog), "いいえ(_N)", kAnswerNo);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), kAnswerYes);
    // A Yes/No box has no way out but its two buttons.
    gtk_window_set_deletable(GTK_WINDOW(dialog), FALSE);
    g_signal_connect(dialog, "key-press-event", G_CALLBACK(YesNoKeys), nullptr);
  } else {
    gtk_dialog_add_button(GTK_DIALOG(dialog), "OK", kAnswerOk);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), kAnswerOk);
  }

  GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 16);
  gtk_container_set_border_width(GTK_CONTAINER(row), 16);
  if (const char* name = IconName(icon)) {
    GtkWidget* image = gtk_image_new_from_icon_name(name, GTK_ICON_SIZE_DIALOG);
    gtk_widget_set_valign(image, GTK_ALIGN_START);
    gtk_box_pack_start(GTK_BOX(row), image, FALSE, FALSE, 0);
  }
  GtkWidget* label = gtk_label_new(UnixLines(text).c_str());
  gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
  gtk_label_set_max_width_chars(GTK_LABEL(label), 70);
  gtk_label_set_xalign(GTK_LABEL(label), 0);
  gtk_box_pack_start(GTK_BOX(row), label, TRUE, TRUE, 0);
  gtk_container_add(GTK_CONTAINER(gtk_dialog_get_content_area(GTK_DIALOG(dialog))), row);

  int answer;
  while (true) {
    int response = Run(dialog);
    if (response == kAnswerYes || response == kAnswerNo || response == kAnswerOk) {
      answer = response;
      break;
    }
    // Closed through the window or Escape: an OK box answers OK; a Yes/No
    // box stays until one of its buttons is pressed (or the run ends).
    if (!yesNo) {
      answer = kAnswerOk;
      break;
    }
    if (pending_) {
      answer = kAnswerNo;
      break;
    }
  }
  gtk_widget_destroy(dialog);
  while (gtk_events_pending()) gtk_main_iteration();
  if (pending_) std::rethrow_exception(pending_);
  return answer;
}

std::string Dialogs::InputBox(const std::string& prompt, const std::string& title,
                              const std::string& defaultText) {
  if (!Start()) return "";
  GtkWidget* dialog = gtk_dialog_new();
  gtk_window_set_title(GTK_WINDOW(dialog), title.c_str());
  gtk_window_set_resizable(GTK_WINDOW(dialog), FALSE);
  gtk_dialog_add_button(GTK_DIALOG(dialog), "OK", GTK_RESPONSE_OK);
  gtk_dialog_add_button(GTK_DIALOG(dialog), "キャンセル", GTK_RESPONSE_CANCEL);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);

  GtkWidget* column = gtk_box_new(GTK_ORIENTATION_VERTICAL, 8);
  gtk_container_set_border_width(GTK_CONTAINER(column), 12);
  GtkWidget* label = gtk_label_new(UnixLines(prompt).c_str());
  gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
  gtk_label_set_max_width_chars(GTK_LABEL(label), 50);
  gtk_label_set_xalign(GTK_LABEL(label), 0);
  GtkWidget* entry = gtk_entry_new();
  gtk_entry_set_text(GTK_ENTRY(entry), defaultText.c_str());
  gtk_entry_set_activates_default(GTK_ENTRY(entry), TRUE);
  gtk_entry_set_width_chars(GTK_ENTRY(entry), 40);
  gtk_box_pack_start(GTK_BOX(column), label, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(column), entry, FALSE, FALSE, 0);
  gtk_container_add(GTK_CONTAINER(gtk_dialog_get_content_area(GTK_DIALOG(dialog))), column);
  // The default text starts selected, so typing replaces it.
  gtk_widget_grab_focus(entry);

  int response = Run(dialog);
  std::string answer = response == GTK_RESPONSE_OK ? gtk_entry_get_text(GTK_ENTRY(entry)) : "";
  gtk_widget_destroy(dialog);
  while (gtk_events_pending()) gtk_main_iteration();
  if (pending_) std::rethrow_exception(pending_);
  return answer;
}

std::string Dialogs::FileDialog(bool save, const std::string& filter, const std::string& folder,
                                const std::string& title) {
  if (!Start()) return "";
  GtkWidget* dialog = gtk_file_chooser_dialog_new(
      title.c_str(), nullptr, save ? GTK_FILE_CHOOSER_ACTION_SAVE : GTK_FILE_CHOOSER_ACTION_OPEN,
      "キャンセル", GTK_RESPONSE_CANCEL, save ? "保存(_S)" : "開く(_O)", GTK_RESPONSE_ACCEPT,
      nullptr);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
  gtk_window_set_default_size(GTK_WINDOW(dialog), 720, 480);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_file_chooser_set_local_only(chooser, TRUE);
  if (save) gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  if (!folder.empty()) gtk_file_chooser_set_current_folder(chooser, folder.c_str());
  AddFilters(chooser, filter);

  int response = Run(dialog);
  std::string path;
  if (response == GTK_RESPONSE_ACCEPT) {
    if (char* name = gtk_file_chooser_get_filename(chooser)) {
      path = name;
      g_free(name);
    }
  }
  gtk_widget_destroy(dialog);
  while (gtk_events_pending()) gtk_main_iteration();
  if (pending_) std::rethrow_exception(pending_);
  return path;
}

}  // namespace qlumen
