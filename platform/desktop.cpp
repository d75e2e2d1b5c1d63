#include "platform/desktop.h"

#include "platform/message_box.h"

namespace plat {

void InstallDesktopServices() {
  static DesktopMessageBoxes boxes;
  ServiceSlot<MessageBoxes>::Set(&boxes);
}

}  // namespace plat
