#include "platform/gtk/gtk_session.h"

#include <gtk/gtk.h>

namespace plat {

bool EnsureGtk() {
  static const bool ready = gtk_init_check(nullptr, nullptr) != FALSE;
  return ready;
}

void DrainGtkEvents() {
  while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
}

}  // namespace plat
