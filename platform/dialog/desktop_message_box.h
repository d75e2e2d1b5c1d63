#pragma once
// The desktop's message boxes: GTK's in our own session, SDL's where GTK cannot start.
#include "platform/dialog/message_box.h"

namespace plat {

// Modal, converted to UTF-8 for display.
class DesktopMessageBoxes final : public MessageBoxes {
 public:
  BoxAnswer Show(const std::string& text, const std::string& caption, BoxIcon icon,
                 BoxButtons buttons) override;
};

}  // namespace plat
