#include "platform/service.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/components.h"
#include "platform/files.h"

namespace {

// The game's static objects are built before any default is first used, and still
// reach the services while they are destroyed at exit; under the sanitizers a
// default destroyed first stops the process there.
TEST(ServiceDefaults, OutliveStaticObjectsBuiltBeforeTheirFirstUse) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        struct UsesServicesWhenDestroyed {
          ~UsesServicesWhenDestroyed() {
            plat::GetComponents().Uninitialize();
            (void)plat::GetFiles().Exists("nothing-here");
          }
        };
        static UsesServicesWhenDestroyed staticObject;
        if (!plat::GetComponents().Initialize()) std::exit(2);
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
