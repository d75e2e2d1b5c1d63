#pragma once
// The desktop's file dialogs: GTK 3's file chooser, started on first use.
#include "platform/dialog/file_dialog.h"

namespace plat {

class GtkFileDialogs final : public FileDialogs {
 public:
  bool ChooseFileToOpen(const FileDialogRequest& request, std::string& path) override;
  bool ChooseFileToSave(const FileDialogRequest& request, std::string& path) override;
};

}  // namespace plat
