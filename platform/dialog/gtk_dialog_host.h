#pragma once
// The desktop dialog host: a GTK window with the template's controls at their
// positions converted from dialog units for the template's font.
#include "platform/dialog/dialog.h"

namespace plat {

class GtkDialogHost final : public DialogHost {
 public:
  int RunModal(Dialog& dialog) override;
};

}  // namespace plat
