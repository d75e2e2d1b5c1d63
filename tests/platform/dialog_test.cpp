/*
 * Tests of dialog units, dialog templates, dialogs run by a scripted host, and the current
 * application. `BaseUnitsFromFont` and `ToPixels` turn template units into pixels. `GroupNumbers`,
 * `FindControl` and `DefaultCommand` read a `DialogTemplate`. A `ScriptedDialogHost` installed by
 * `ScopedDialogHost` records clicks and key presses before `DoModal`, then replays them after
 * `OnInitDialog` as commands to the dialog, ending the run when the dialog ends. `RunApplication`
 * runs the live `Application`.
 */
#include "platform/dialog/dialog.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/dialog/application.h"
#include "platform/dialog/scripted_dialog_host.h"

namespace {

using plat::ControlKind;
using plat::DialogRect;

// The base x is the alphabet width over 52 with halves rounded up (312 gives 6, 337 gives 6, 338
// gives 7); the base y is the line height. Pixels are units times x/4 or y/8, rounded away from
// zero: 191*6/4 = 286.5 gives 287, and -3*6/4 = -4.5 gives -5. A zero font gives zero pixels.
TEST(DialogUnits, ConvertWithTheFontsBaseUnits) {
  struct Row {
    int alphabetWidth, lineHeight;
    int baseX, baseY;
    DialogRect units, pixels;
  };
  const Row rows[] = {
      // A 6 x 12 font, the usual 9-point dialog face: halves round up.
      {312, 12, 6, 12, {0, 0, 191, 249}, {0, 0, 287, 374}},
      {320, 12, 6, 12, {72, 228, 50, 16}, {108, 342, 75, 24}},
      // The width is the rounded average of the 52 letters.
      {337, 13, 6, 13, {24, 30, 60, 10}, {36, 49, 90, 16}},
      {338, 13, 7, 13, {24, 30, 60, 10}, {42, 49, 105, 16}},
      {0, 0, 0, 0, {10, 10, 10, 10}, {0, 0, 0, 0}},
      {312, 12, 6, 12, {-3, -5, 1, 1}, {-5, -8, 2, 2}},
  };
  for (const Row& r : rows) {
    const plat::DialogBaseUnits base = plat::BaseUnitsFromFont(r.alphabetWidth, r.lineHeight);
    EXPECT_EQ(base.x, r.baseX) << r.alphabetWidth;
    EXPECT_EQ(base.y, r.baseY) << r.lineHeight;
    EXPECT_EQ(plat::ToPixels(r.units, base), r.pixels) << r.alphabetWidth << " " << r.units.x;
  }
}

plat::DialogControl Make(ControlKind kind, int id, bool startsGroup = false) {
  plat::DialogControl c;
  c.kind = kind;
  c.id = id;
  c.startsGroup = startsGroup;
  return c;
}

// Two radio groups split by a label, a check box and a default button that is not OK.
plat::DialogTemplate SampleTemplate() {
  // The label at index 4 and the push button at index 7 start groups, so the radios 20/21 and
  // 30/31 fall into separate groups.
  plat::DialogTemplate t;
  t.caption = "Sample";
  t.controls = {Make(ControlKind::DefaultPushButton, 7),
                Make(ControlKind::CheckBox, 10),
                Make(ControlKind::RadioButton, 20),
                Make(ControlKind::RadioButton, 21),
                Make(ControlKind::StaticText, plat::kNoId, true),
                Make(ControlKind::RadioButton, 30),
                Make(ControlKind::RadioButton, 31),
                Make(ControlKind::PushButton, 40, true),
                Make(ControlKind::GroupBox, plat::kNoId)};
  return t;
}

TEST(DialogTemplate, GroupsRunFromOneGroupStartToTheNext) {
  plat::DialogTemplate t = SampleTemplate();
  EXPECT_EQ(plat::GroupNumbers(t), (std::vector<int>{0, 0, 0, 0, 1, 1, 1, 2, 2}));
  t.controls[0].startsGroup = true;  // the first control starts group 0 either way
  EXPECT_EQ(plat::GroupNumbers(t), (std::vector<int>{0, 0, 0, 0, 1, 1, 1, 2, 2}));
  // `FindControl` returns the control's index; `kNoId` and unknown ids give -1.
  EXPECT_EQ(plat::FindControl(t, 30), 5);
  EXPECT_EQ(plat::FindControl(t, plat::kNoId), -1);
  EXPECT_EQ(plat::FindControl(t, 99), -1);
  // `DefaultCommand` is the id of the default push button; with none it is `kIdOk`.
  EXPECT_EQ(plat::DefaultCommand(t), 7);
  t.controls[0].kind = ControlKind::PushButton;
  EXPECT_EQ(plat::DefaultCommand(t), plat::kIdOk);
}

// Keeps the commands it got; OK and cancel end it as the framework does.
class RecordingDialog : public plat::Dialog {
 public:
  explicit RecordingDialog(const plat::DialogTemplate& t) : plat::Dialog(t) {}
  bool OnInitDialog() override {
    ++inits;
    CheckDlgButton(21, true);
    return true;
  }
  // Records every command; id 7 ends the dialog with 70 before the base class handles OK and
  // cancel.
  void OnCommand(int id) override {
    commands.push_back(id);
    if (id == 7) EndDialog(70);
    plat::Dialog::OnCommand(id);
  }
  int inits = 0;
  std::vector<int> commands;
};

TEST(ScriptedDialogHost, ClicksActLikeAutomaticButtons) {
  const plat::DialogTemplate t = SampleTemplate();
  RecordingDialog dialog(t);
  plat::ScriptedDialogHost host;
  plat::ScopedDialogHost use(&host);
  host.Click(10);
  host.Click(20);
  host.Click(31);
  // Clicking a label or an unknown id sends no command, as the recorded list shows.
  host.Click(plat::kNoId);  // a label: nothing to click
  host.Click(99);
  host.Click(40);
  host.PressEscape();
  // Escape has already ended the dialog, so this click is never replayed.
  host.Click(10);  // after the end: never played
  EXPECT_EQ(dialog.DoModal(), plat::kIdCancel);
  EXPECT_EQ(dialog.inits, 1);
  EXPECT_EQ(dialog.commands, (std::vector<int>{10, 20, 31, 40, plat::kIdCancel}));
  const auto& shown = host.Last();
  EXPECT_EQ(shown.dialog, &t);
  // The map holds only controls with a checked state: the check box and the four radio buttons.
  EXPECT_EQ(shown.afterInit,
            (std::map<int, bool>{{10, false}, {20, false}, {21, true}, {30, false}, {31, false}}));
  // 20 took the check from 21; 31 is in the other group and leaves 20 alone.
  EXPECT_EQ(shown.atEnd, (std::map<int, bool>{{10, true}, {20, true}, {21, false}, {30, false}, {31, true}}));
  EXPECT_FALSE(shown.leftOpen);
  EXPECT_FALSE(dialog.IsDlgButtonChecked(10));  // no longer shown
}

TEST(ScriptedDialogHost, ReturnSendsTheDefaultButtonAndAnUnendedScriptFails) {
  const plat::DialogTemplate t = SampleTemplate();
  RecordingDialog dialog(t);
  plat::ScriptedDialogHost host;
  plat::ScopedDialogHost use(&host);
  host.PressReturn();
  // Return sends the default button 7, whose handler ends the dialog with 70.
  EXPECT_EQ(dialog.DoModal(), 70);
  EXPECT_EQ(dialog.commands, std::vector<int>{7});

  dialog.commands.clear();
  host.Click(30);
  // The script ends while the dialog is still open, so `DoModal` fails. Each run calls
  // `OnInitDialog` again, giving 2 runs and 2 inits.
  EXPECT_EQ(dialog.DoModal(), plat::kDialogFailed);
  EXPECT_TRUE(host.Last().leftOpen);
  EXPECT_EQ(host.Runs(), 2);
  EXPECT_EQ(dialog.inits, 2);
}

TEST(ScriptedDialogHost, SettingARadioButtonClearsOnlyItsGroup) {
  const plat::DialogTemplate t = SampleTemplate();
  plat::Dialog dialog(t);
  // Before the dialog is shown there is no state to set, so the call has no effect.
  dialog.CheckDlgButton(10, true);  // not shown yet: ignored
  EXPECT_FALSE(dialog.IsDlgButtonChecked(10));
  plat::ScriptedDialogHost host;
  plat::ScopedDialogHost use(&host);
  host.PressEscape();
  struct Probe : plat::Dialog {
    using plat::Dialog::Dialog;
    bool OnInitDialog() override {
      CheckDlgButton(20, true);
      CheckDlgButton(30, true);
      CheckDlgButton(21, true);
      seen.push_back(IsDlgButtonChecked(20));
      seen.push_back(IsDlgButtonChecked(21));
      seen.push_back(IsDlgButtonChecked(30));
      CheckDlgButton(21, false);
      seen.push_back(IsDlgButtonChecked(20) || IsDlgButtonChecked(21));
      CheckDlgButton(7, true);  // a push button holds no state
      seen.push_back(IsDlgButtonChecked(7));
      return true;
    }
    std::vector<bool> seen;
  } probe(t);
  EXPECT_EQ(probe.DoModal(), plat::kIdCancel);
  // Checking 21 cleared 20 in its group but not 30 in the other; after 21 is unchecked neither is
  // set, and the push button never reads as checked.
  EXPECT_EQ(probe.seen, (std::vector<bool>{false, true, true, false, false}));
}

class SampleApp : public plat::Application {
 public:
  bool InitInstance() override {
    ++starts;
    // `InitInstance` fails, and the result then comes from `ExitInstance`.
    return false;
  }
  int ExitInstance() override { return 5; }
  int starts = 0;
};

TEST(Application, RunsTheLiveInstanceOnce) {
  EXPECT_EQ(plat::Application::Current(), nullptr);
  // With no live application `RunApplication` returns 1.
  EXPECT_EQ(plat::RunApplication(), 1);
  {
    SampleApp app;
    EXPECT_EQ(plat::Application::Current(), &app);
    EXPECT_EQ(plat::RunApplication(), 5);
    EXPECT_EQ(app.starts, 1);
  }
  // Destroying `app` clears `Current`.
  EXPECT_EQ(plat::Application::Current(), nullptr);
}

}  // namespace
