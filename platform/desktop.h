#pragma once
// The executables call this once at start: it puts the desktop implementations
// (message boxes, window, glyphs, processes, dialogs, file dialogs, sound) into the
// service slots in place of the quiet defaults. Fonts and windows come from the slot as it is when they
// are made, so the call goes before any static object that makes one.
namespace plat {
void InstallDesktopServices();
}
