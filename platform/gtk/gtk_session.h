#pragma once
// GTK is started once, lazily, by the first service that needs it (file dialogs,
// the settings dialog). False when there is no display to start it on.
namespace plat {
bool EnsureGtk();
// Runs pending GTK events so a closed dialog disappears from the screen.
void DrainGtkEvents();
}  // namespace plat
