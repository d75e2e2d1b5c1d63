/*
 * Draws the shared frame scene on a real SDL desktop window with FreeType glyphs, which the scoped
 * setters put in place of the headless sources. It checks the images, that the text ink stays
 * within 16 rows of its box, and that no message box appeared.
 */
#include <gtest/gtest.h>

#include "platform/dialog/message_box.h"
#include "platform/glyph/freetype_glyphs.h"
#include "platform/window/sdl_window.h"
#include "tests/engine/frame_scene.h"

namespace {

// The desktop window and the desktop fonts: the frame shown on the X server.
TEST(EngineOnTheDesktop, ArchiveImagesAndTextReachTheScreen) {
  kvrtest::TempFolder dir;
  plat::RecordedMessageBoxes boxes;
  plat::ScopedMessageBoxes useBoxes(&boxes);
  plat::SdlWindowSystem windows;
  plat::ScopedWindows useWindows(&windows);
  // A zero-width desktop means there is no display, so the test stops here.
  ASSERT_GT(windows.DesktopRect().right, 0) << "no display";
  plat::FreeTypeGlyphSource glyphs;
  plat::ScopedGlyphs useGlyphs(&glyphs);

  kvrtest::SceneFrame f;
  kvrtest::DrawScene(f);
  ASSERT_FALSE(HasFatalFailure());
  kvrtest::ExpectSceneImages(f);
  kvrtest::ExpectTextInkInside(f, 16);
  EXPECT_TRUE(boxes.shown.empty());
}

}  // namespace
