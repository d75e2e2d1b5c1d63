// The generated sound effects and music, loaded and played as the game plays them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "game/audio/audio.h"
#include "platform/paths.h"
#include "platform/sound/mixer_sound.h"
#include "tests/support/disk_audio.h"
#include "tests/tools/run_folder.h"

namespace {

using kvrtest::kEffects;
using kvrtest::kMusic;

struct RunFolder : kvrtest::RunFolder {
  // The last argument 0 keeps an SDL_AUDIODRIVER already set; otherwise SDL uses its dummy driver,
  // which needs no sound device.
  RunFolder() { ::setenv("SDL_AUDIODRIVER", "dummy", 0); }
  plat::MixerSound sound;
  // Installs sound for the fixture's life; declared after sound, it is destroyed first.
  plat::ScopedSound useSound{&sound};
};

// Loads every effect and piece through Audio as the game does, then requires the files in wave and
// midi to be exactly the ones asked for.
TEST_F(RunFolder, EveryFileLoadsThroughTheGamesPlayerUnderTheNameTheGameAsks) {
  Audio effects, music;
  ASSERT_TRUE(effects.InitAudio(nullptr));
  ASSERT_TRUE(music.InitAudio(nullptr));
  std::set<std::string> expected;
  std::vector<std::unique_ptr<plat::SoundSegment>> slots(std::size(kEffects) + std::size(kMusic));
  std::size_t n = 0;
  for (const char* name : kEffects) {
    EXPECT_TRUE(effects.LoadSegment(&slots[n], name)) << name;
    EXPECT_TRUE(effects.Download(&slots[n++])) << name;
    // made below is built as folder/filename, so the sets match only when NativePath turns the
    // backslash names into that form.
    expected.insert(plat::NativePath(name));
  }
  for (const char* name : kMusic) {
    EXPECT_TRUE(music.LoadMidi(&slots[n], name)) << name;
    EXPECT_TRUE(music.Download(&slots[n++])) << name;
    expected.insert(plat::NativePath(name));
  }
  // No message box may have been shown while loading.
  EXPECT_TRUE(boxes.shown.empty());
  std::set<std::string> made;
  for (const char* folder : {"wave", "midi"}) {
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      made.insert(std::string(folder) + "/" + entry.path().filename().string());
    }
  }
  EXPECT_EQ(made, expected);
}

TEST_F(RunFolder, EveryPieceIsHeardThroughTheSoundFont) {
  kvrtest::DiskAudio disk(scratch.Path() + "/out.raw");
  Audio music;
  ASSERT_TRUE(music.InitAudio(nullptr));
  for (const char* name : kMusic) {
    std::unique_ptr<plat::SoundSegment> slot;
    ASSERT_TRUE(music.LoadMidi(&slot, name)) << name;
    // Output size before playing, so the peak measures only this piece.
    const std::size_t from = disk.Size();
    ASSERT_TRUE(music.PlaySegment(slot.get(), 0, nullptr, nullptr));
    ASSERT_TRUE(disk.WaitForMore(from, kvrtest::OutputBytes(1.0)));
    EXPECT_EQ(music.IsPlaying(slot.get()), 1) << name;
    EXPECT_GT(disk.PeakAfter(from), 2000) << name;
  }
}

}  // namespace
