#include "platform/dialog/desktop_message_box.h"

#include <SDL.h>
#include <gtk/gtk.h>

#include <cstdio>

#include "platform/gtk/gtk_session.h"
#include "platform/native_failure.h"
#include "platform/text.h"

namespace plat {

namespace {

struct BoxButton {
  int id;  // also the answer's code below
  const char* label;
};

constexpr int kClosed = -1;

// The buttons of a box, the one Return presses first, the one Esc presses second.
int ButtonsFor(BoxButtons buttons, BoxButton out[2]) {
  switch (buttons) {
    case BoxButtons::Ok: out[0] = {1, "OK"}; return 1;
    case BoxButtons::OkCancel:
      out[0] = {1, "OK"};
      out[1] = {2, "キャンセル"};
      return 2;
    case BoxButtons::YesNo:
      out[0] = {3, "はい"};
      out[1] = {4, "いいえ"};
      return 2;
  }
  return 0;
}

BoxAnswer AnswerFor(int pressed, BoxButtons buttons) {
  switch (pressed) {
    case 2: return BoxAnswer::Cancel;
    case 3: return BoxAnswer::Yes;
    case 4: return BoxAnswer::No;
    case kClosed: return buttons == BoxButtons::YesNo ? BoxAnswer::No : BoxAnswer::Cancel;
    default: return BoxAnswer::Ok;
  }
}

// In our own GTK session the box is a window of this program: it opens centred and
// takes the keyboard focus even with no window manager, which SDL's box (a window of
// another program on X11) cannot be given.
int ShowGtkBox(const std::string& text, const std::string& caption, BoxIcon icon, const BoxButton* buttons,
               int count) {
  GtkMessageType type = GTK_MESSAGE_OTHER;
  const char* image = nullptr;
  switch (icon) {
    case BoxIcon::Warning: type = GTK_MESSAGE_WARNING, image = "dialog-warning"; break;
    case BoxIcon::Question: type = GTK_MESSAGE_QUESTION, image = "dialog-question"; break;
    case BoxIcon::Error: type = GTK_MESSAGE_ERROR, image = "dialog-error"; break;
    case BoxIcon::Information: type = GTK_MESSAGE_INFO, image = "dialog-information"; break;
    case BoxIcon::None: break;
  }
  GtkWidget* box =
      gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, type, GTK_BUTTONS_NONE, "%s", text.c_str());
  GtkWindow* window = GTK_WINDOW(box);
  gtk_window_set_title(window, caption.c_str());
  gtk_window_set_position(window, GTK_WIN_POS_CENTER);
  gtk_window_set_resizable(window, FALSE);
  if (image) {
    // GTK 3 no longer draws the type's icon by itself; the box is asked for one.
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    GtkWidget* picture = gtk_image_new_from_icon_name(image, GTK_ICON_SIZE_DIALOG);
    gtk_message_dialog_set_image(GTK_MESSAGE_DIALOG(box), picture);
    gtk_widget_show(picture);
    G_GNUC_END_IGNORE_DEPRECATIONS
  }
  for (int i = 0; i < count; ++i) gtk_dialog_add_button(GTK_DIALOG(box), buttons[i].label, buttons[i].id);
  gtk_dialog_set_default_response(GTK_DIALOG(box), buttons[0].id);
  // Esc closes the box; with two buttons that is the second one's answer.
  const int response = gtk_dialog_run(GTK_DIALOG(box));
  gtk_widget_destroy(box);
  DrainGtkEvents();
  if (response == GTK_RESPONSE_DELETE_EVENT) return count > 1 ? buttons[1].id : kClosed;
  return response > 0 ? response : kClosed;
}

int ShowSdlBox(const std::string& text, const std::string& caption, BoxIcon icon, const BoxButton* buttons,
               int count) {
  Uint32 flags = 0;
  switch (icon) {
    case BoxIcon::Warning:
    case BoxIcon::Question: flags = SDL_MESSAGEBOX_WARNING; break;
    case BoxIcon::Error: flags = SDL_MESSAGEBOX_ERROR; break;
    case BoxIcon::Information:
    case BoxIcon::None: flags = SDL_MESSAGEBOX_INFORMATION; break;
  }
  SDL_MessageBoxButtonData data[2];
  for (int i = 0; i < count; ++i) {
    const Uint32 key =
        i == 0 ? SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT : SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
    data[i] = {key, buttons[i].id, buttons[i].label};
  }
  SDL_MessageBoxData box{flags, nullptr, caption.c_str(), text.c_str(), count, data, nullptr};
  int pressed = 0;
  if (SDL_ShowMessageBox(&box, &pressed) != 0) {
    // No display: keep the text where a person can still find it, every time.
    ReportNativeFailure("SDL_ShowMessageBox", SDL_GetError());
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    pressed = data[0].buttonid;
  }
  return pressed;
}

}  // namespace

BoxAnswer DesktopMessageBoxes::Show(const std::string& text, const std::string& caption, BoxIcon icon,
                                    BoxButtons buttons) {
  const std::string utf8Text = Cp932ToUtf8(text);
  const std::string utf8Caption = Cp932ToUtf8(caption);
  BoxButton shown[2];
  const int count = ButtonsFor(buttons, shown);
  const int pressed = EnsureGtk() ? ShowGtkBox(utf8Text, utf8Caption, icon, shown, count)
                                  : ShowSdlBox(utf8Text, utf8Caption, icon, shown, count);
  return AnswerFor(pressed, buttons);
}

}  // namespace plat
