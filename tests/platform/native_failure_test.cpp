#include "platform/native_failure.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Each call that fails is told once, with its reason, however often it fails after; a
// test that forgets what was told hears each call again.
TEST(NativeFailure, EachCallIsToldOnceWithItsReason) {
  plat::ForgetReportedFailures();
  ::testing::internal::CaptureStderr();
  for (int frame = 0; frame < 3; ++frame) {
    plat::ReportNativeFailure("Test_FirstCall", "the first reason");
    plat::ReportNativeFailure("Test_SecondCall", frame == 0 ? "the second reason" : "another reason");
  }
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "Test_FirstCall failed: the first reason\nTest_SecondCall failed: the second reason\n");
  plat::ForgetReportedFailures();
  ::testing::internal::CaptureStderr();
  plat::ReportNativeFailure("Test_FirstCall", "a later reason");
  plat::ReportNativeFailure("Test_FirstCall", "the first reason");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Test_FirstCall failed: a later reason\n");
}

}  // namespace
