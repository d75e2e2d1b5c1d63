#include "platform/dialog/file_dialog.h"

namespace plat {

template <>
FileDialogs& ServiceSlot<FileDialogs>::Default() {
  // Until an executable installs the desktop dialogs, every dialog is cancelled.
  return LastingDefault<ScriptedFileDialogs>();
}

}  // namespace plat
