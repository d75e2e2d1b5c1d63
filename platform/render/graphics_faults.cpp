#include "platform/render/graphics_faults.h"

namespace plat {

template <>
GraphicsFaults& ServiceSlot<GraphicsFaults>::Default() {
  static GraphicsFaults none;
  return none;
}

}  // namespace plat
