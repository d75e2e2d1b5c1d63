#pragma once
// The headless doubles in the slots the programs fill with InstallDesktopServices, for
// the length of a test or a benchmark: boxes and sounds recorded, windows, processes and
// dialogs scripted, and the built-in glyph font.
#include "platform/dialog/file_dialog.h"
#include "platform/dialog/message_box.h"
#include "platform/dialog/scripted_dialog_host.h"
#include "platform/glyph/builtin_glyphs.h"
#include "platform/process.h"
#include "platform/sound/recorded_sound.h"
#include "platform/window/scripted_window.h"

namespace kvrtest {

struct HeadlessDesktop {
  plat::RecordedMessageBoxes boxes;
  plat::ScopedMessageBoxes useBoxes{&boxes};
  plat::ScriptedWindowSystem windows;
  plat::ScopedWindows useWindows{&windows};
  plat::BuiltinGlyphSource glyphs;
  plat::ScopedGlyphs useGlyphs{&glyphs};
  plat::ScriptedProcessRunner processes;
  plat::ScopedProcesses useProcesses{&processes};
  plat::ScriptedDialogHost dialogHost;
  plat::ScopedDialogHost useDialogHost{&dialogHost};
  plat::ScriptedFileDialogs fileDialogs;
  plat::ScopedFileDialogs useFileDialogs{&fileDialogs};
  plat::RecordedSound sound;
  plat::ScopedSound useSound{&sound};
};

}  // namespace kvrtest
