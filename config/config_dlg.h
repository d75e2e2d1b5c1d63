#pragma once
// The settings dialog: shows config.dat's options and writes them back on OK.
#include "config/config_data.h"
#include "platform/dialog/dialog.h"

class CConfigDlg : public plat::Dialog {
 public:
  CConfigDlg();

  bool OnInitDialog() override;
  void OnCommand(int id) override;

  // The file's options into the buttons.
  void LoadSettings();
  // The buttons into the file; false when the file could not be written.
  bool SaveSettings();
  void OnBnClickedOk();

  const ConfigData& Settings() const { return m_config; }

 private:
  ConfigData m_config;
};
