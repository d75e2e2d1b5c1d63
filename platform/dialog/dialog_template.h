#pragma once
// A dialog as its template describes it: caption, font, size and the controls in
// template order, every position in dialog units.
#include <string>
#include <vector>

namespace plat {

// Command ids the framework itself knows.
constexpr int kIdOk = 1;
constexpr int kIdCancel = 2;
// A control that sends no commands and is never looked up (labels, frames).
constexpr int kNoId = -1;

enum class ControlKind { PushButton, DefaultPushButton, CheckBox, RadioButton, StaticText, GroupBox };

struct DialogRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool operator==(const DialogRect&) const = default;
};

struct DialogControl {
  int id = kNoId;
  ControlKind kind = ControlKind::StaticText;
  std::string text;  // code page 932
  DialogRect rect;
  // Radio buttons uncheck each other from one group start up to the next.
  bool startsGroup = false;
  bool tabStop = false;
  // Group boxes: the double edge of a modal frame.
  bool doubleEdge = false;
};

struct DialogTemplate {
  std::string caption;  // code page 932
  std::string fontFace;
  int fontPoints = 9;
  DialogRect rect;
  // Without it the window has no close box.
  bool systemMenu = false;
  std::vector<DialogControl> controls;
};

// For every control of the template, the number of the group it belongs to.
// The first control always starts group 0.
std::vector<int> GroupNumbers(const DialogTemplate& tmpl);

// The index of the control with this id, or -1.
int FindControl(const DialogTemplate& tmpl, int id);

// The id Return sends: the default push button's, else OK's.
int DefaultCommand(const DialogTemplate& tmpl);

// Pixels per 4 horizontal and per 8 vertical dialog units, from the dialog font.
struct DialogBaseUnits {
  int x = 0;
  int y = 0;
};

// From the pixel width of the 52 letters A-Z a-z and the font's line height.
DialogBaseUnits BaseUnitsFromFont(int alphabetWidth, int lineHeight);

// Dialog units to pixels, rounded to the nearest pixel.
DialogRect ToPixels(const DialogRect& units, DialogBaseUnits base);

}  // namespace plat
