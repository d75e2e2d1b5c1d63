#pragma once
// Failures of the graphics device that a test can ask for, so that callers' error paths
// run without a broken machine. Tests install one with ScopedGraphicsFaults; by default
// nothing fails. The game never includes this.
#include "platform/service.h"

namespace plat {

struct GraphicsFaults {
  bool refuseOpen = false;
  bool refuseDisplayMode = false;
  bool refuseMixedProcessing = false;
  bool refuseSoftwareProcessing = false;
  bool refuseSprite = false;
  int texturesLeft = -1;  // texture creations that still succeed; negative: no limit
  int buffersLeft = -1;   // vertex and index buffer creations that still succeed
  bool refuseBufferLock = false;
  // Draws are accepted and write no pixels: for tests of what a game does over many
  // frames, not of what it shows.
  bool dropPixels = false;
};

template <>
GraphicsFaults& ServiceSlot<GraphicsFaults>::Default();
using ScopedGraphicsFaults = ScopedService<GraphicsFaults>;

}  // namespace plat
