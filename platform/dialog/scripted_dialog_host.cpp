/*
 * Runs a dialog without a screen. RunModal takes the queued steps, builds ScriptedControls over
 * the dialog's template and calls Begin, so the dialog sets its initial check states through
 * SetChecked. It records those states, then turns each step into an OnCommand call while the
 * dialog is still running. Finally it records the end states and returns what Finish gives.
 * ScriptedControls keeps an on/off state per check box and radio button id, and uses the
 * template's group numbers to keep one radio per group checked.
 */
#include "platform/dialog/scripted_dialog_host.h"

namespace plat {
namespace {

// The kinds a Click step may hit; a click on any other kind, or on an unknown id, sends no
// command.
bool IsButton(ControlKind k) {
  return k == ControlKind::PushButton || k == ControlKind::DefaultPushButton || k == ControlKind::CheckBox ||
         k == ControlKind::RadioButton;
}

// Button states as automatic check boxes and radio buttons keep them.
class ScriptedControls final : public DialogControls {
 public:
  explicit ScriptedControls(const DialogTemplate& tmpl) : tmpl_(tmpl), groups_(GroupNumbers(tmpl)) {
    for (const DialogControl& c : tmpl.controls) {
      // Only check boxes and radio buttons get a state, and each starts unchecked. SetChecked
      // ignores any id missing from this map, so push buttons never get one.
      if (c.kind == ControlKind::CheckBox || c.kind == ControlKind::RadioButton) checked_[c.id] = false;
    }
  }

  void SetChecked(int id, bool checked) override {
    const int index = FindControl(tmpl_, id);
    if (index < 0 || !checked_.count(id)) return;
    if (checked && tmpl_.controls[index].kind == ControlKind::RadioButton) {
      for (std::size_t i = 0; i < tmpl_.controls.size(); ++i) {
        const DialogControl& other = tmpl_.controls[i];
        if (other.kind == ControlKind::RadioButton && groups_[i] == groups_[index])
          checked_[other.id] = false;
      }
    }
    checked_[id] = checked;
  }
  bool IsChecked(int id) const override {
    auto it = checked_.find(id);
    // An id without a state reads as unchecked.
    return it != checked_.end() && it->second;
  }

  // What a mouse click does to the states; false when nothing is there to click.
  bool Click(int id) {
    const int index = FindControl(tmpl_, id);
    if (index < 0 || !IsButton(tmpl_.controls[index].kind)) return false;
    const DialogControl& c = tmpl_.controls[index];
    // A check box flips. A radio is always checked, so clicking a checked radio leaves it checked.
    if (c.kind == ControlKind::CheckBox) SetChecked(id, !IsChecked(id));
    if (c.kind == ControlKind::RadioButton) SetChecked(id, true);
    return true;
  }

  const std::map<int, bool>& States() const { return checked_; }

 private:
  // Held by reference, so the template must outlive these controls; RunModal keeps both within one
  // call.
  const DialogTemplate& tmpl_;
  std::vector<int> groups_;
  std::map<int, bool> checked_;
};

}  // namespace

int ScriptedDialogHost::RunModal(Dialog& dialog) {
  ++runs_;
  // The script is used up by this run; clear makes the moved-from vector surely empty for the next
  // one.
  const std::vector<Step> steps = std::move(steps_);
  steps_.clear();
  ScriptedControls controls(dialog.Template());
  last_ = Shown{};
  last_.dialog = &dialog.Template();
  dialog.Begin(&controls);
  // Taken after Begin, so this holds whatever the dialog's initialisation checked.
  last_.afterInit = controls.States();
  for (const Step& step : steps) {
    // Once the dialog has ended, the remaining steps are dropped.
    if (!dialog.Running()) break;
    switch (step.kind) {
      case StepKind::Click:
        if (controls.Click(step.id)) dialog.OnCommand(step.id);
        break;
      case StepKind::Return: dialog.OnCommand(DefaultCommand(dialog.Template())); break;
      case StepKind::Escape: dialog.OnCommand(kIdCancel); break;
    }
  }
  last_.atEnd = controls.States();
  // Read before Finish, which ends the dialog.
  last_.leftOpen = dialog.Running();
  return dialog.Finish();
}

}  // namespace plat
