/*
 * Runs the settings dialog until it closes, then ends the program.
 */
#include "config/config_app.h"

#include "config/config_dlg.h"

bool CConfigApp::InitInstance() {
  CConfigDlg dlg;
  dlg.DoModal();
  return false;
}
