#include "platform/gtk/gtk_session.h"

#include <gtk/gtk.h>

#include "platform/display_connection.h"

namespace plat {

bool EnsureGtk() {
  static const bool ready = OpenDisplayWithRetries([] { return gtk_init_check(nullptr, nullptr) != FALSE; });
  return ready;
}

void DrainGtkEvents() {
  while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
}

}  // namespace plat
