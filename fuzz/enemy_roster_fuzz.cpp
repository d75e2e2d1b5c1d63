// fuzz-deps: kvr_carddata
// The enemy roster read by the game-data holder, then every enemy deck handed out
// and rewarded.
#include "fuzz/master_sample.h"
#include "game/carddata/game_data.h"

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
