/*
 * Supplies the default GraphicsFaults for its service slot, through LastingDefault.
 */
#include "platform/render/graphics_faults.h"

namespace plat {

template <>
GraphicsFaults& ServiceSlot<GraphicsFaults>::Default() {
  return LastingDefault<GraphicsFaults>();
}

}  // namespace plat
