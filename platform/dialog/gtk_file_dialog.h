#pragma once
// The desktop's file dialogs: GTK 3's file chooser, started on first use.
#include "platform/dialog/file_dialog.h"

namespace plat {

class GtkFileDialogs final : public FileDialogs {
 public:
  [[nodiscard]] bool ChooseFileToOpen(const FileDialogRequest& request, std::string& path) override;
  [[nodiscard]] bool ChooseFileToSave(const FileDialogRequest& request, std::string& path) override;
};

}  // namespace plat
