/*
 * Builds the settings dialog's layout once: caption, font, size and each control's kind, id, text,
 * box and flags. The list order is the tab order.
 */
#include "config/config_dialog_template.h"

namespace {

using plat::ControlKind;
using plat::DialogControl;
using plat::kNoId;

// Kind, id, text, box, then group start, tab stop and double edge, in tab order.
DialogControl Control(ControlKind kind, int id, const char* text, plat::DialogRect rect, bool startsGroup,
                      bool tabStop, bool doubleEdge = false) {
  // The braces follow DialogControl's member order, id before kind, while the parameters take kind
  // first, so the two swap here.
  return {id, kind, text, rect, startsGroup, tabStop, doubleEdge};
}

plat::DialogTemplate MakeTemplate() {
  plat::DialogTemplate t;
  t.caption = "Tessmoor Config";
  t.fontFace = "MS UI Gothic";
  t.fontPoints = 9;
  t.rect = {0, 0, 191, 249};
  // The dialog has no system menu.
  t.systemMenu = false;
  // The list order is not the screen order. The slow AI button is listed before fast but sits to
  // its right (66 against 30). The SOUND box spans y 12 to 48 around the two check boxes at y 30.
  // GAME spans y 54 to 132 around the radio rows at 84 and 114, so the skip check box at 144 falls
  // below it. The untitled box from y 156 to 210 frames the three texts at 168, 180 and 192. The
  // outer box ends at y 216, above the OK button at 228.
  t.controls = {
      Control(ControlKind::DefaultPushButton, plat::kIdOk, "OK", {72, 228, 50, 16}, true, true),
      Control(ControlKind::CheckBox, IDC_CHECK_BGM, "BGMを再生する", {24, 30, 60, 10}, false, true),
      Control(ControlKind::CheckBox, IDC_CHECK_SOUND_EFFECTS, "効果音を再生する", {102, 30, 66, 10}, false,
              true),
      Control(ControlKind::RadioButton, IDC_RADIO_AI_SLOW, "遅い", {66, 84, 29, 10}, false, false),
      Control(ControlKind::RadioButton, IDC_RADIO_AI_FAST, "速い", {30, 84, 29, 10}, false, false),
      Control(ControlKind::StaticText, kNoId, "AI側フェイズの速度", {24, 72, 53, 8}, true, false),
      Control(ControlKind::StaticText, kNoId, "スクロール速度", {108, 72, 41, 8}, true, false),
      Control(ControlKind::RadioButton, IDC_RADIO_SCROLL_FAST, "速い", {114, 84, 29, 10}, false, false),
      Control(ControlKind::RadioButton, IDC_RADIO_SCROLL_SLOW, "遅い", {150, 84, 29, 10}, false, false),
      Control(ControlKind::StaticText, kNoId, "フェイズ・コマンドの自動処理", {24, 102, 77, 8}, true, false),
      Control(ControlKind::RadioButton, IDC_RADIO_AUTO_ON, "ON", {30, 114, 25, 10}, false, false),
      Control(ControlKind::RadioButton, IDC_RADIO_AUTO_OFF, "OFF", {66, 114, 29, 10}, false, false),
      Control(ControlKind::CheckBox, IDC_CHECK_SKIP_CONFIG, "起動時にコンフィグを行わない", {12, 144, 94, 10},
              false, true),
      Control(ControlKind::StaticText, kNoId, "Tessmoor Config  Ver 1.00", {18, 168, 138, 8}, true, false),
      Control(ControlKind::StaticText, kNoId, "制作：KVR4th 開発チーム", {18, 180, 155, 8}, true, false),
      Control(ControlKind::StaticText, kNoId, "OKで保存、Escで保存せずに終了", {18, 192, 123, 8}, true,
              false),
      Control(ControlKind::GroupBox, kNoId, "SOUND", {12, 12, 168, 36}, false, false, true),
      Control(ControlKind::GroupBox, kNoId, "GAME", {12, 54, 168, 78}, false, false, true),
      Control(ControlKind::GroupBox, kNoId, "", {0, 0, 192, 216}, false, false, true),
      Control(ControlKind::GroupBox, kNoId, "", {12, 156, 168, 54}, false, false),
  };
  return t;
}

}  // namespace

// Every call returns the same template, which is built on the first call and kept for the rest of
// the program.
const plat::DialogTemplate& ConfigDialogTemplate() {
  static const plat::DialogTemplate t = MakeTemplate();
  return t;
}
