#include "platform/dialog/message_box.h"

namespace plat {

template <>
MessageBoxes& ServiceSlot<MessageBoxes>::Default() {
  // Until an executable installs the desktop boxes, nothing blocks on a box.
  return LastingDefault<RecordedMessageBoxes>();
}

}  // namespace plat
