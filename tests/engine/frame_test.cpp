#include <gtest/gtest.h>

#include "tests/engine/engine_env.h"
#include "tests/engine/frame_scene.h"

namespace {

struct FrameTest : kvrtest::EngineEnv {};

TEST_F(FrameTest, ArchiveImagesAndTextReachTheWindow) {
  kvrtest::SceneFrame f;
  kvrtest::DrawScene(f);
  ASSERT_FALSE(HasFatalFailure());
  kvrtest::ExpectSceneImages(f);
  kvrtest::ExpectTextInkInside(f, 20);
  // The built-in glyphs are framed boxes one column right of their pen: their top edges
  // show where each character went.
  std::vector<int> starts;
  for (int x = kvrtest::kTextX - 2; x < kvrtest::kTextX + 60; ++x)
    if (f.At(x, kvrtest::kTextY + 1) != 0 && f.At(x - 1, kvrtest::kTextY + 1) == 0) starts.push_back(x);
  EXPECT_EQ(starts, (std::vector<int>{301, 315, 329, 343}));
  EXPECT_TRUE(boxes.shown.empty());
}

}  // namespace
