#include "platform/gtk/gtk_session.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <cstdlib>
#include <string>

#include "platform/display_connection.h"
#include "platform/native_failure.h"

namespace plat {
namespace {

// On a bare X server the focus stays where it was (often on the game's window, which
// took it when shown), so a new dialog would never see the keys typed into it.
gboolean FocusMappedWindow(GSignalInvocationHint*, guint, const GValue* params, gpointer) {
  GObject* instance = static_cast<GObject*>(g_value_get_object(&params[0]));
  if (!GTK_IS_WINDOW(instance)) return TRUE;
  GtkWindow* window = GTK_WINDOW(instance);
  // Menus and tooltips are popups: they take no focus of their own.
  if (gtk_window_get_window_type(window) != GTK_WINDOW_TOPLEVEL) return TRUE;
  GdkWindow* shown = gtk_widget_get_window(GTK_WIDGET(window));
  if (!shown || !GDK_IS_X11_WINDOW(shown)) return TRUE;
  GdkScreen* screen = gdk_window_get_screen(shown);
  if (gdk_x11_screen_supports_net_wm_hint(screen, gdk_atom_intern_static_string("_NET_ACTIVE_WINDOW")))
    return TRUE;
  // Without a window manager this raises the window and sets the X input focus on it.
  gdk_window_focus(shown, gdk_x11_get_server_time(shown));
  return TRUE;
}

bool StartGtk() {
  if (!gtk_init_check(nullptr, nullptr)) return false;
  g_signal_add_emission_hook(g_signal_lookup("map-event", GTK_TYPE_WIDGET), 0, FocusMappedWindow, nullptr,
                             nullptr);
  return true;
}

}  // namespace

bool EnsureGtk() {
  static const bool ready = [] {
    if (OpenDisplayWithRetries(StartGtk)) return true;
    // GTK gives no reason of its own; the display it was given is the usual one.
    const char* display = std::getenv("DISPLAY");
    ReportNativeFailure("gtk_init_check",
                        std::string("cannot open display ") + (display ? display : "(none)"));
    return false;
  }();
  return ready;
}

void DrainGtkEvents() {
  while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
}

}  // namespace plat
