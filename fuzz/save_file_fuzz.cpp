// fuzz-deps: kvr_gamedata
// The collection's save file, read over a small valid card set, then browsed and rewarded.
#include "fuzz/master_sample.h"
#include "fuzz/seeds.h"
#include "game/carddata/card_collection.h"
#include "game/carddata/deck_entry.h"
#include "game/gamedata/game_data.h"

// The save of a first start on the files the build writes, and one of the
// sample cards.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  // Readers go through the memory file system from here on, so building the first-start save reads
  // the map.
  kvrfuzz::MemoryFiles& files = kvrfuzz::Install();
  std::vector<std::string> seeds;
  if (kvrfuzz::AddRunMaster(files)) {
    for (const char* name : {"firstdeck.dat", "enemydeck_basic.dat"}) {
      const std::string bytes = kvrfuzz::RunFile(std::string("data/basic/") + name);
      // A deck file missing from the run folder is stored as empty.
      files.files[std::string("data\\basic\\") + name].assign(bytes.begin(), bytes.end());
    }
    CGameDataPart game(1);
    game.Init();
    seeds.push_back(kvrfuzz::AsSeed(game.GetCollection().SaveBytes(1)));
  }
  // Cleared so that the sample collection sees only the sample master files; every id added below
  // exists there, and servant 2 is added twice.
  files.files.clear();
  kvrfuzz::AddSampleMaster(files);
  CCardCollection collection;
  collection.Init(1);
  for (int id = 1; id <= 8; ++id) collection.AddServant(id);
  collection.AddServant(2);
  collection.AddCastle(1);
  collection.AddRuler(901);
  seeds.push_back(kvrfuzz::AsSeed(collection.SaveBytes(1)));
  // Cleared again so the seed run leaves no files behind.
  files.files.clear();
  kvrfuzz::WriteSeeds(*argc, *argv, seeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static kvrfuzz::MemoryFiles& files = kvrfuzz::Install();
  // Each input starts from the sample master alone, so no earlier input leaves files behind.
  files.files.clear();
  kvrfuzz::AddSampleMaster(files);
  files.files["save\\save_basic.dat"] = kvrfuzz::Bytes(data, size);
  CCardCollection collection;
  collection.Init(1);
  // Inputs that fail to load end here; everything below runs on a loaded collection.
  if (!collection.LoadSaveData(1)) return 0;
  CDeckEntry deck;
  deck.AddMainCard(4, collection.GetServant(0));
  deck.AddSubCard(4, collection.GetCastle(0));
  // Positive and negative sort keys each rebuild the browse lists from the same deck.
  for (std::int16_t key : {1, -1, 3, -5}) {
    collection.SetSortKey(key);
    collection.BuildCardLists(deck, 1, 1);
    for (int i = 0; i < collection.GetBrowseServantCount(); ++i) collection.TakeBrowseServant(i);
    collection.ReturnBrowseServant(1);
    collection.ReturnBrowseCastle(1);
  }
  // 902 is one of the sample rulers, and j % 16 cycles reward entries through 0 to 15.
  deck.rewardRulerId = 902;
  for (int j = 0; j < kRewardEntries; ++j) deck.rewardEntries[static_cast<std::size_t>(j)] = j % 16;
  collection.ApplyBattleRewards(deck, collection.GetProgress(), 1, 1, 5);
  const std::vector<std::uint8_t> back = collection.SaveBytes(1);
  // The saved bytes are written back out after browsing and rewards, and the result depends on
  // them.
  return back.empty();
}
