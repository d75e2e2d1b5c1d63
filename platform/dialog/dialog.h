#pragma once
// A modal dialog made from a template. The program derives from Dialog and
// overrides the handlers; a DialogHost shows it and feeds it the user's input.
#include "platform/dialog/dialog_template.h"
#include "platform/service.h"

namespace plat {

// The check states of a shown dialog's buttons.
class DialogControls {
 public:
  virtual ~DialogControls() = default;
  // Checking a radio button unchecks the others of its group, since a shown group
  // holds at most one; unchecking one leaves its group with none checked.
  virtual void SetChecked(int id, bool checked) = 0;
  virtual bool IsChecked(int id) const = 0;
};

// DoModal's result when the dialog could not be shown or was never ended.
constexpr int kDialogFailed = -1;

class Dialog {
 public:
  explicit Dialog(const DialogTemplate& tmpl) : template_(tmpl) {}
  virtual ~Dialog() = default;
  Dialog(const Dialog&) = delete;
  Dialog& operator=(const Dialog&) = delete;

  const DialogTemplate& Template() const { return template_; }

  // Shows the dialog and returns the code given to EndDialog.
  int DoModal();

  // After the controls exist and before the dialog is seen.
  virtual bool OnInitDialog() { return true; }
  // A button click; Return arrives as the default command, Esc and the
  // window's close as kIdCancel.
  virtual void OnCommand(int id);
  virtual void OnOK() { EndDialog(kIdOk); }
  virtual void OnCancel() { EndDialog(kIdCancel); }

  // Do nothing while the dialog is not shown.
  void CheckDlgButton(int id, bool checked);
  bool IsDlgButtonChecked(int id) const;
  void EndDialog(int code);

  // For hosts: attaches the shown controls and returns what OnInitDialog says:
  // true when the first tab stop is to get the focus.
  bool Begin(DialogControls* controls);
  bool Running() const { return controls_ != nullptr && !ended_; }
  // Detaches the controls; returns the end code.
  int Finish();

 private:
  const DialogTemplate& template_;
  DialogControls* controls_ = nullptr;
  bool ended_ = false;
  int endCode_ = kDialogFailed;
};

// Shows dialogs: a window on the desktop, or a script in tests.
class DialogHost {
 public:
  virtual ~DialogHost() = default;
  // Returns when the dialog has ended itself; kDialogFailed when it cannot be shown.
  virtual int RunModal(Dialog& dialog) = 0;
};

template <>
DialogHost& ServiceSlot<DialogHost>::Default();

inline DialogHost& GetDialogHost() { return ServiceSlot<DialogHost>::Get(); }
using ScopedDialogHost = ScopedService<DialogHost>;

}  // namespace plat
