/*
 * Starts the settings program: desktop services first, then the application run.
 */
#include "config/config_app.h"
#include "platform/desktop.h"

CConfigApp theApp;

int main() {
  plat::InstallDesktopServices();
  return plat::RunApplication();
}
