#pragma once
// GTK is started once, lazily, by the first service that needs it (file dialogs,
// the settings dialog, message boxes). False when there is no display to start it on.
// Every top-level window of ours that comes up without a window manager takes the
// keyboard focus itself; with one, placing and focusing windows is left to it.
namespace plat {
[[nodiscard]] bool EnsureGtk();
// Runs pending GTK events so a closed dialog disappears from the screen.
void DrainGtkEvents();
}  // namespace plat
