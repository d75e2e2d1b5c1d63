/*
 * Keeps one global window object, builds its main window centred on the desktop, and dispatches
 * each platform message to that object's virtual handler. The constructor registers the object,
 * and the destructor clears the pointer only if it still names itself; Procedure does nothing
 * while no object is registered.
 */
#include "game/engine/window.h"

namespace {
kvrCWindow* g_windowObject = nullptr;
const char kTitle[] = "Tessmoor";
}  // namespace

kvrCWindow::kvrCWindow() {
  class_.procedure = &kvrCWindow::Procedure;
  g_windowObject = this;
}

kvrCWindow::~kvrCWindow() {
  if (g_windowObject == this) g_windowObject = nullptr;
}

kvrCWindow* kvrCWindow::Instance() { return g_windowObject; }

bool kvrCWindow::Create(InstanceHandle* instance) {
  instance_ = instance ? *instance : nullptr;
  class_.instance = instance_;
  InitWindowClass();
  // Nothing to register: the class record only carries what creation below uses.
  plat::WindowSystem& windows = plat::GetWindows();
  const plat::Rect desk = windows.DesktopRect();
  plat::WindowSpec spec;
  spec.title = kTitle;
  // On a 1920 by 1080 desktop at the origin, the 640 by 506 default lands at x 640, y 287.
  spec.x = (desk.right - desk.left) / 2 + desk.left - width_ / 2;
  spec.y = (desk.bottom - desk.top) / 2 + desk.top - height_ / 2;
  spec.width = width_;
  spec.height = height_;
  // The default kStyleOverlappedWindow includes the thick-frame bit, so the default window is
  // resizable.
  spec.resizable = (style_ & kStyleThickFrame) != 0;
  spec.icon = plat::FindProgramIcon(class_.icon);
  window_ = windows.CreateMainWindow(spec);
  if (!window_) return false;
  window_->Show();
  OnCreate();
  return true;
}

std::intptr_t kvrCWindow::Procedure(const plat::Message& m) {
  kvrCWindow* w = g_windowObject;
  if (!w) return 0;
  // Only the low 16 bits of each coordinate are kept.
  const std::int32_t x = m.x & 0xFFFF;
  const std::int32_t y = m.y & 0xFFFF;
  switch (m.kind) {
    case plat::MessageKind::Destroy:
      w->OnDestroy();
      plat::GetWindows().ShowCursor(true);
      // Destruction restores the cursor and posts a quit with code 0.
      plat::GetWindows().PostQuit(0);
      break;
    case plat::MessageKind::Activate: w->OnActivate(static_cast<std::uintptr_t>(m.value)); break;
    case plat::MessageKind::Paint:
      w->paintTarget_ = w->window_;
      w->OnPaint();
      w->paintTarget_ = nullptr;
      break;
    case plat::MessageKind::KeyDown: w->OnKeyDown(m.key, m.keyData); break;
    case plat::MessageKind::KeyUp: w->OnKeyUp(m.key, m.keyData); break;
    case plat::MessageKind::MouseMove: w->OnMouseMove(x, y); break;
    case plat::MessageKind::MouseLeave: w->OnMouseLeave(); break;
    case plat::MessageKind::LeftDown: w->OnLButtonDown(x, y); break;
    case plat::MessageKind::LeftUp: w->OnLButtonUp(x, y); break;
    case plat::MessageKind::RightDown: w->OnRButtonDown(x, y); break;
    case plat::MessageKind::RightUp: w->OnRButtonUp(x, y); break;
    case plat::MessageKind::Wheel:
      w->OnMouseWheel(m.keyFlags & 0xFFFF, static_cast<std::uint16_t>(m.wheelDelta), x, y);
      break;
    case plat::MessageKind::Quit: break;
  }
  return 0;
}
