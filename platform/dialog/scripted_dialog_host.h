#pragma once
// The headless dialog host: plays a script of clicks and keys against the
// dialog's controls and keeps what the dialog showed.
#include <map>
#include <vector>

#include "platform/dialog/dialog.h"

namespace plat {

class ScriptedDialogHost final : public DialogHost {
 public:
  // Steps, played in order once the dialog has been initialised.
  void Click(int id) { steps_.push_back({StepKind::Click, id}); }
  void PressReturn() { steps_.push_back({StepKind::Return, 0}); }
  void PressEscape() { steps_.push_back({StepKind::Escape, 0}); }

  // Plays the whole script (it is used up) and returns the end code; a
  // dialog the script did not end is closed with kDialogFailed.
  int RunModal(Dialog& dialog) override;

  // What the last run showed.
  struct Shown {
    const DialogTemplate* dialog = nullptr;
    std::map<int, bool> afterInit;  // every button's state when first seen
    std::map<int, bool> atEnd;
    bool leftOpen = false;  // the script ran out before the dialog ended
  };
  const Shown& Last() const { return last_; }
  int Runs() const { return runs_; }

 private:
  enum class StepKind { Click, Return, Escape };
  struct Step {
    StepKind kind;
    int id;
  };
  std::vector<Step> steps_;
  Shown last_;
  int runs_ = 0;
};

}  // namespace plat
