#include "platform/dialog/gtk_file_dialog.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cstring>

#include "platform/gtk/gtk_session.h"
#include "platform/text.h"
#include "platform/window/window.h"

namespace plat {

namespace {

// The chooser picks its own size, which may be larger than the screen, and without
// a window manager nothing moves or shrinks it: it is held to the screen the pointer
// is on, or to the program's own windows where they are larger, and centred.
void KeepOnScreen(GtkWindow* window) {
  GdkDisplay* display = gdk_display_get_default();
  GdkMonitor* monitor = nullptr;
  if (GdkSeat* seat = gdk_display_get_default_seat(display)) {
    if (GdkDevice* pointer = gdk_seat_get_pointer(seat)) {
      int x = 0, y = 0;
      gdk_device_get_position(pointer, nullptr, &x, &y);
      monitor = gdk_display_get_monitor_at_point(display, x, y);
    }
  }
  if (!monitor) monitor = gdk_display_get_primary_monitor(display);
  if (!monitor) monitor = gdk_display_get_monitor(display, 0);
  GdkRectangle area{0, 0, 0, 0};
  if (monitor) gdk_monitor_get_workarea(monitor, &area);
  const Rect own = GetWindows().ShownWindowsRect();
  GdkGeometry hints{};
  hints.max_width = std::max(area.width, own.Width());
  hints.max_height = std::max(area.height, own.Height());
  if (hints.max_width > 0 && hints.max_height > 0)
    gtk_window_set_geometry_hints(window, nullptr, &hints, GDK_HINT_MAX_SIZE);
  gtk_window_set_position(window, GTK_WIN_POS_CENTER);
}

bool RunChooser(bool save, const FileDialogRequest& request, std::string& path) {
  if (!EnsureGtk()) return false;
  GtkWidget* dialog = gtk_file_chooser_dialog_new(
      save ? "Save" : "Open", nullptr, save ? GTK_FILE_CHOOSER_ACTION_SAVE : GTK_FILE_CHOOSER_ACTION_OPEN,
      "_Cancel", GTK_RESPONSE_CANCEL, save ? "_Save" : "_Open", GTK_RESPONSE_ACCEPT, nullptr);
  KeepOnScreen(GTK_WINDOW(dialog));
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_file_chooser_set_local_only(chooser, TRUE);
  GtkFileFilter* selected = nullptr;
  for (std::size_t i = 0; i < request.filters.size(); ++i) {
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, Cp932ToUtf8(request.filters[i].name).c_str());
    const std::string pattern = Cp932ToUtf8(request.filters[i].pattern);
    gtk_file_filter_add_pattern(filter, pattern == "*.*" ? "*" : pattern.c_str());
    gtk_file_chooser_add_filter(chooser, filter);  // the chooser takes the reference
    if (i == request.selectedFilter) selected = filter;
  }
  if (selected) gtk_file_chooser_set_filter(chooser, selected);
  // The folder is a file-system path, already in the file system's bytes.
  if (!request.initialFolder.empty())
    gtk_file_chooser_set_current_folder(chooser, request.initialFolder.c_str());
  if (save) gtk_file_chooser_set_do_overwrite_confirmation(chooser, request.confirmOverwrite ? TRUE : FALSE);
  if (save && !request.initialName.empty())
    gtk_file_chooser_set_current_name(chooser, Cp932ToUtf8(request.initialName).c_str());

  bool chosen = false;
  for (;;) {
    if (gtk_dialog_run(GTK_DIALOG(dialog)) != GTK_RESPONSE_ACCEPT) break;
    gchar* name = gtk_file_chooser_get_filename(chooser);
    if (!name) break;
    std::string picked(name);
    g_free(name);
    if (request.fileMustExist && !g_file_test(picked.c_str(), G_FILE_TEST_IS_REGULAR)) continue;
    // A name left as the pre-filled pattern is not a file to create.
    gchar* base = g_path_get_basename(picked.c_str());
    const bool pattern = std::strpbrk(base, "*?") != nullptr;
    g_free(base);
    if (save && pattern) continue;
    if (picked.size() + 1 > request.pathBufferSize) break;
    path = picked;
    chosen = true;
    break;
  }
  gtk_widget_destroy(dialog);
  DrainGtkEvents();
  return chosen;
}

}  // namespace

bool GtkFileDialogs::ChooseFileToOpen(const FileDialogRequest& request, std::string& path) {
  return RunChooser(false, request, path);
}

bool GtkFileDialogs::ChooseFileToSave(const FileDialogRequest& request, std::string& path) {
  return RunChooser(true, request, path);
}

}  // namespace plat
