#include "platform/components.h"

namespace plat {

template <>
ComponentRuntime& ServiceSlot<ComponentRuntime>::Default() {
  static CountingComponentRuntime runtime;
  return runtime;
}

}  // namespace plat
