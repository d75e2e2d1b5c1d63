/*
 * Shows a blocking message box through SDL and maps the pressed button back to a BoxAnswer. The
 * icon picks one of SDL's three severity flags, and the button set picks one or two buttons with
 * fixed ids. When no box can be shown, the text goes to standard error and the first button counts
 * as pressed.
 */
#include "platform/message_box.h"

#include <SDL.h>

#include <cstdio>

#include "platform/text.h"

namespace plat {

template <>
MessageBoxes& ServiceSlot<MessageBoxes>::Default() {
  // Until an executable installs the desktop boxes, nothing blocks on a box.
  static RecordedMessageBoxes boxes;
  return boxes;
}

BoxAnswer DesktopMessageBoxes::Show(const std::string& text, const std::string& caption, BoxIcon icon,
                                    BoxButtons buttons) {
  const std::string utf8Text = Cp932ToUtf8(text);
  const std::string utf8Caption = Cp932ToUtf8(caption);
  Uint32 flags = 0;
  switch (icon) {
    // Question has no SDL flag of its own, so it shares the warning flag.
    case BoxIcon::Warning:
    case BoxIcon::Question: flags = SDL_MESSAGEBOX_WARNING; break;
    case BoxIcon::Error: flags = SDL_MESSAGEBOX_ERROR; break;
    case BoxIcon::Information:
    case BoxIcon::None: flags = SDL_MESSAGEBOX_INFORMATION; break;
  }
  // The final switch turns ids 2, 3 and 4 back into Cancel, Yes and No, and id 1 into Ok. Return
  // presses the first button and Escape the second.
  SDL_MessageBoxButtonData ok{SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 1, "OK"};
  SDL_MessageBoxButtonData data[2];
  int count = 1;
  data[0] = ok;
  if (buttons == BoxButtons::OkCancel) {
    data[1] = {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 2, "キャンセル"};
    count = 2;
  } else if (buttons == BoxButtons::YesNo) {
    data[0] = {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 3, "はい"};
    data[1] = {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 4, "いいえ"};
    count = 2;
  }
  SDL_MessageBoxData box{flags, nullptr, utf8Caption.c_str(), utf8Text.c_str(), count, data, nullptr};
  int pressed = 0;
  if (SDL_ShowMessageBox(&box, &pressed) != 0) {
    // No display: keep the text where a person can still find it.
    std::fprintf(stderr, "%s: %s\n", utf8Caption.c_str(), utf8Text.c_str());
    pressed = data[0].buttonid;
  }
  switch (pressed) {
    case 2: return BoxAnswer::Cancel;
    case 3: return BoxAnswer::Yes;
    case 4: return BoxAnswer::No;
    // SDL reports -1 when the box is closed without a button. That counts as No for YesNo and as
    // Cancel otherwise, even for a plain OK box.
    case -1: return buttons == BoxButtons::YesNo ? BoxAnswer::No : BoxAnswer::Cancel;
    default: return BoxAnswer::Ok;
  }
}

}  // namespace plat
