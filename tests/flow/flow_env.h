#pragma once
// What a test of the game object runs in: the headless desktop, a fresh folder
// holding the run folder's data, art and sounds, a manual clock, the log, and the
// game object.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "config/config_data.h"
#include "game/engine/log_file.h"
#include "game/flow/game.h"
#include "platform/clock.h"
#include "platform/components.h"
#include "platform/random.h"
#include "platform/render/graphics_faults.h"
#include "tests/support/headless_desktop.h"
#include "tests/support/log_lines.h"
#include "tests/support/temp_folder.h"

namespace kvrtest {

// Players of the recorded sound service, in the order the game makes them.
constexpr int kEffectPlayer = 0;
constexpr int kMusicPlayer = 1;

// Options for a test: Config is not started, music and sound on.
inline ConfigData TestOptions() {
  ConfigData c;
  c.skipConfigAtStartup = 1;
  c.playBgm = 1;
  c.playSoundEffects = 1;
  return c;
}

inline std::string RunFolder() {
  const char* v = std::getenv("KVR_RUN_DIR");
  return v ? v : "";
}

// The art the build draws into the run folder; without it every archive reports
// its missing file and no widget has a size to click.
inline bool HasArt() {
  return std::filesystem::exists(std::filesystem::path(RunFolder()) / "resource/card.tpk");
}
#define KVR_NEEDS_ART() \
  if (!kvrtest::HasArt()) GTEST_SKIP() << "the run folder holds no generated art"

inline void WriteOptions(const ConfigData& c) {
  WriteFileBytes("config.dat", std::string(reinterpret_cast<const char*>(&c), sizeof c));
}

struct FlowEnv : ::testing::Test, HeadlessDesktop {
  TempFolder dir;
  plat::ManualClock clock;
  plat::ScopedClock useClock{&clock};
  plat::GraphicsFaults faults;
  plat::ScopedGraphicsFaults useFaults{&faults};
  plat::CountingComponentRuntime components;
  plat::ScopedComponents useComponents{&components};
  plat::CRandom random;
  plat::ScopedRandom useRandom{&random};
  // Built before the game object and gone after it, as in the program.
  std::optional<CLogFile> log;
  std::unique_ptr<CGameApp> game;
  EntryArguments args;

  FlowEnv() {
    CopyRunFiles();
    clock.SetLocal(12, 34);
  }

  // The generated files the game reads, copied so that the test's saves stay here.
  static void CopyRunFiles() {
    namespace fs = std::filesystem;
    for (const char* sub : {"data", "wave", "midi", "resource"}) {
      const fs::path from = fs::path(RunFolder()) / sub;
      if (fs::exists(from)) fs::copy(from, sub, fs::copy_options::recursive);
    }
  }

  // Builds the log and the game object, as the program's static objects are.
  void Build() {
    log.emplace();
    game = std::make_unique<CGameApp>();
  }

  bool Start(const ConfigData& options = TestOptions()) {
    WriteOptions(options);
    Build();
    return game->Init(&args);
  }

  void Frames(int n) {
    for (int i = 0; i < n; ++i) game->Frame();
  }

  // Ends the run as the program does: the game object, then the log.
  void Finish() {
    game.reset();
    log.reset();
  }
};

}  // namespace kvrtest
