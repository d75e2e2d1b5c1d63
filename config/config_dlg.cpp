/*
 * Settings dialog logic. When the dialog opens, the file's bytes set the buttons. On OK, the
 * buttons are read back into a fresh record and written, and the dialog closes only if the write
 * succeeds. Every other command goes to the base dialog.
 */
#include "config/config_dlg.h"

#include "config/config_dialog_template.h"
#include "config/error_caption.h"
#include "platform/dialog/message_box.h"

CConfigDlg::CConfigDlg() : plat::Dialog(ConfigDialogTemplate()) {}

bool CConfigDlg::OnInitDialog() {
  plat::Dialog::OnInitDialog();
  LoadSettings();
  return true;
}

void CConfigDlg::OnCommand(int id) {
  if (id == plat::kIdOk) {
    OnBnClickedOk();
    return;
  }
  plat::Dialog::OnCommand(id);
}

void CConfigDlg::LoadSettings() {
  m_config = ReadConfigData();
  CheckDlgButton(IDC_CHECK_BGM, m_config.playBgm != 0);
  CheckDlgButton(IDC_CHECK_SOUND_EFFECTS, m_config.playSoundEffects != 0);
  CheckDlgButton(IDC_CHECK_SKIP_CONFIG, m_config.skipConfigAtStartup != 0);
  // Each radio pair gets exactly one button checked. Any nonzero byte picks fast or on, and a zero
  // byte, including one from a missing file, picks slow or off.
  CheckDlgButton(m_config.fastAiPhase ? IDC_RADIO_AI_FAST : IDC_RADIO_AI_SLOW, true);
  CheckDlgButton(m_config.fastScroll ? IDC_RADIO_SCROLL_FAST : IDC_RADIO_SCROLL_SLOW, true);
  CheckDlgButton(m_config.autoPhaseCommands ? IDC_RADIO_AUTO_ON : IDC_RADIO_AUTO_OFF, true);
}

bool CConfigDlg::SaveSettings() {
  m_config = ConfigData{};
  // Each option is stored as 0 or 1 whatever byte was read, so a file byte of 5 is written back as
  // 1.
  m_config.playBgm = IsDlgButtonChecked(IDC_CHECK_BGM) ? 1 : 0;
  m_config.playSoundEffects = IsDlgButtonChecked(IDC_CHECK_SOUND_EFFECTS) ? 1 : 0;
  // Only the fast or on button of each pair is read; an unchecked one stores 0.
  m_config.fastAiPhase = IsDlgButtonChecked(IDC_RADIO_AI_FAST) ? 1 : 0;
  m_config.fastScroll = IsDlgButtonChecked(IDC_RADIO_SCROLL_FAST) ? 1 : 0;
  m_config.autoPhaseCommands = IsDlgButtonChecked(IDC_RADIO_AUTO_ON) ? 1 : 0;
  m_config.skipConfigAtStartup = IsDlgButtonChecked(IDC_CHECK_SKIP_CONFIG) ? 1 : 0;
  return WriteConfigData(m_config);
}

void CConfigDlg::OnBnClickedOk() {
  if (!SaveSettings()) {
    // The dialog stays open so the choices are not lost; Esc still leaves.
    plat::ShowMessageBox("設定を config.dat に保存できませんでした。", kErrorCaption, plat::BoxIcon::Warning);
    return;
  }
  OnOK();
}
