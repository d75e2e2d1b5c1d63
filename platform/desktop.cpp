#include "platform/desktop.h"

#include "platform/dialog/desktop_message_box.h"
#include "platform/dialog/gtk_dialog_host.h"
#include "platform/dialog/gtk_file_dialog.h"
#include "platform/glyph/freetype_glyphs.h"
#include "platform/process.h"
#include "platform/sound/mixer_sound.h"
#include "platform/window/sdl_window.h"

namespace plat {
namespace {

// Desktop services are never destroyed: the game's own static objects, which
// are destroyed after anything made here, may still reach them at exit.
template <class Service, class Impl>
void InstallForGood() {
  static Impl* impl = new Impl;
  ServiceSlot<Service>::Set(impl);
}

}  // namespace

void InstallDesktopServices() {
  InstallForGood<MessageBoxes, DesktopMessageBoxes>();
  InstallForGood<WindowSystem, SdlWindowSystem>();
  InstallForGood<GlyphSource, FreeTypeGlyphSource>();
  InstallForGood<ProcessRunner, PosixProcessRunner>();
  InstallForGood<DialogHost, GtkDialogHost>();
  InstallForGood<FileDialogs, GtkFileDialogs>();
  InstallForGood<SoundService, MixerSound>();
}

}  // namespace plat
