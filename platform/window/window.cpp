#include "platform/window/window.h"

#include "platform/window/scripted_window.h"

namespace plat {

template <>
WindowSystem& ServiceSlot<WindowSystem>::Default() {
  // Until an executable installs the desktop, windows are made in memory only.
  return LastingDefault<ScriptedWindowSystem>();
}

int GetFrameMetric(FrameMetric m) {
  // A thin fixed frame of our own: a one-pixel border, a two-pixel edge and a
  // title bar. The window manager draws its own decoration around the client area.
  switch (m) {
    case FrameMetric::BorderWidth:
    case FrameMetric::BorderHeight: return 1;
    case FrameMetric::EdgeWidth:
    case FrameMetric::EdgeHeight: return 2;
    case FrameMetric::CaptionHeight: return 19;
  }
  return 0;
}

int ClientWidthFor(int outerWidth) {
  return outerWidth - 2 * (GetFrameMetric(FrameMetric::BorderWidth) + GetFrameMetric(FrameMetric::EdgeWidth));
}

int ClientHeightFor(int outerHeight) {
  return outerHeight - GetFrameMetric(FrameMetric::CaptionHeight) -
         2 * (GetFrameMetric(FrameMetric::BorderHeight) + GetFrameMetric(FrameMetric::EdgeHeight));
}

}  // namespace plat
