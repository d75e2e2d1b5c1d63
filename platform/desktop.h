#pragma once
// The executables call this once at start: it puts the desktop implementations
// (real message boxes, ...) into the service slots in place of the quiet defaults.
namespace plat {
void InstallDesktopServices();
}
