/*
 * Helpers that read a template: group numbers, id lookup and the Return command. Also converts
 * dialog units to pixels through base units measured from the dialog font.
 */
#include "platform/dialog/dialog_template.h"

namespace plat {
namespace {

// a * b / c rounded half away from zero, for non-negative and negative a alike.
int ScaleRounded(int a, int b, int c) {
  const long long n = static_cast<long long>(a) * b;
  // Example: a=-3, b=5, c=4 gives n=-15 and -((15+2)/4) = -4, so -3.75 rounds to -4, where plain
  // division would truncate to -3.
  const long long r = n >= 0 ? (n + c / 2) / c : -((-n + c / 2) / c);
  return static_cast<int>(r);
}

}  // namespace

std::vector<int> GroupNumbers(const DialogTemplate& tmpl) {
  std::vector<int> groups(tmpl.controls.size(), 0);
  int group = 0;
  for (std::size_t i = 0; i < tmpl.controls.size(); ++i) {
    // Index 0 stays in group 0 whether or not it is marked as a group start.
    if (i > 0 && tmpl.controls[i].startsGroup) ++group;
    groups[i] = group;
  }
  return groups;
}

int FindControl(const DialogTemplate& tmpl, int id) {
  if (id == kNoId) return -1;
  for (std::size_t i = 0; i < tmpl.controls.size(); ++i) {
    if (tmpl.controls[i].id == id) return static_cast<int>(i);
  }
  return -1;
}

int DefaultCommand(const DialogTemplate& tmpl) {
  for (const DialogControl& c : tmpl.controls) {
    if (c.kind == ControlKind::DefaultPushButton) return c.id;
  }
  return kIdOk;
}

DialogBaseUnits BaseUnitsFromFont(int alphabetWidth, int lineHeight) {
  // alphabetWidth/26 is twice the average letter width, and (w+1)/2 halves it rounding up.
  // Example: 370 pixels give 370/26 = 14, then (14+1)/2 = 7.
  return {(alphabetWidth / 26 + 1) / 2, lineHeight};
}

DialogRect ToPixels(const DialogRect& units, DialogBaseUnits base) {
  return {ScaleRounded(units.x, base.x, 4), ScaleRounded(units.y, base.y, 8),
          ScaleRounded(units.width, base.x, 4), ScaleRounded(units.height, base.y, 8)};
}

}  // namespace plat
