/*
 * Makes the counting runtime the component slot's lasting default.
 */
#include "platform/components.h"

namespace plat {

template <>
ComponentRuntime& ServiceSlot<ComponentRuntime>::Default() {
  return LastingDefault<CountingComponentRuntime>();
}

}  // namespace plat
