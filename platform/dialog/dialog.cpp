/*
 * Runs a Dialog through the installed DialogHost. DoModal resets the end state and hands the
 * dialog over. The host then calls Begin, forwards commands while Running is true, and finally
 * calls Finish.
 */
#include "platform/dialog/dialog.h"

#include "platform/dialog/scripted_dialog_host.h"

namespace plat {

template <>
DialogHost& ServiceSlot<DialogHost>::Default() {
  // Until an executable installs the desktop host, a dialog never waits for anyone.
  return LastingDefault<ScriptedDialogHost>();
}

int Dialog::DoModal() {
  ended_ = false;
  endCode_ = kDialogFailed;
  return GetDialogHost().RunModal(*this);
}

void Dialog::OnCommand(int id) {
  if (id == kIdOk) {
    OnOK();
  } else if (id == kIdCancel) {
    OnCancel();
  }
}

void Dialog::CheckDlgButton(int id, bool checked) {
  if (controls_) controls_->SetChecked(id, checked);
}

bool Dialog::IsDlgButtonChecked(int id) const { return controls_ && controls_->IsChecked(id); }

// Ignored when no controls are attached, so a call before Begin or after Finish leaves the result
// at kDialogFailed.
void Dialog::EndDialog(int code) {
  if (!controls_) return;
  ended_ = true;
  endCode_ = code;
}

bool Dialog::Begin(DialogControls* controls) {
  controls_ = controls;
  ended_ = false;
  endCode_ = kDialogFailed;
  return OnInitDialog();
}

int Dialog::Finish() {
  controls_ = nullptr;
  // A dialog whose host stopped before EndDialog reports kDialogFailed.
  const int code = ended_ ? endCode_ : kDialogFailed;
  ended_ = false;
  return code;
}

}  // namespace plat
