// fuzz-deps: kvr_gamedata
// The enemy roster read by the game-data holder, then every enemy deck handed out
// and rewarded.
#include "fuzz/master_sample.h"
#include "fuzz/seeds.h"
#include "game/gamedata/game_data.h"

// The roster the build writes, and one blank record.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  std::vector<std::string> seeds;
  kvrfuzz::AddSeed(seeds, kvrfuzz::RunFile("data/basic/enemydeck_basic.dat"));
  std::string blank(4 + EnemyDeckRecord::kSize, '\0');
  blank[0] = 1;
  seeds.push_back(blank);
  kvrfuzz::WriteSeeds(*argc, *argv, seeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static kvrfuzz::MemoryFiles& files = kvrfuzz::Install();
  files.files.clear();
  kvrfuzz::AddSampleMaster(files);
  files.files["data\\basic\\enemydeck_basic.dat"] = kvrfuzz::Bytes(data, size);
  CGameDataPart game(1);
  game.Init();
  for (int i = 0; i < game.GetEnemyCount(); ++i) {
    CDeckEntry* enemy = game.GetEnemyDeck(i);
    if (!enemy) continue;
    if (!enemy->ruler) __builtin_trap();
    game.SetSelectedEnemy(i + 1);
    game.GrantEnemyRewards(enemy);
  }
  return 0;
}
