#pragma once
// The generated sound effects and music as the game's resource layer names them, and
// tests run in the run folder the build wrote them into.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/dialog/message_box.h"
#include "tests/support/temp_folder.h"

namespace kvrtest {

inline const char* const kEffects[] = {
    "wave\\decide9.wav", "wave\\decide2.wav",  "wave\\cursor5.wav", "wave\\cancel3.wav", "wave\\decide1.wav",
    "wave\\decide4.wav", "wave\\status1.wav",  "wave\\status2.wav", "wave\\sword.wav",   "wave\\sword1.wav",
    "wave\\reflect.wav", "wave\\decide11.wav", "wave\\fire.wav"};
inline const char* const kMusic[] = {"midi\\infinitdreme_gm.mid", "midi\\roi_de_noir.mid",
                                     "midi\\heart_breaker_gm.mid"};

struct RunFolder : ::testing::Test {
  RunFolder() {
    const char* run = std::getenv("KVR_RUN_DIR");
    if (run) std::filesystem::current_path(run);  // the scratch folder takes us back
  }
  void SetUp() override { ASSERT_NE(std::getenv("KVR_RUN_DIR"), nullptr); }
  TempFolder scratch;
  plat::RecordedMessageBoxes boxes;
  plat::ScopedMessageBoxes useBoxes{&boxes};
};

}  // namespace kvrtest
