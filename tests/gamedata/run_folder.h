#pragma once
// A run folder as a player leaves it: the game's data files, a saved collection
// with progress, and decks in several of the 20 slots, the others empty as the
// game writes them.
#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "game/carddata/deck_entry.h"
#include "game/carddata/master_data.h"
#include "game/carddata/player_file_names.h"
#include "game/gamedata/game_data.h"
#include "tests/carddata/card_env.h"
#include "tests/carddata/fixtures.h"

namespace kvrtest {

class RunFolder {
 public:
  static constexpr const char* kSaveFile = "save/save_basic.dat";
  static std::string SlotFile(int slot) { return "save/basic/" + DeckSlotFileName(slot); }
  // The game's own name of a '/' path.
  static std::string GamePath(std::string path) {
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
  }

  // The game's names of the 21 player files, the save file first.
  static std::vector<std::string> PlayerFiles() {
    std::vector<std::string> paths{GamePath(kSaveFile)};
    for (int slot = 0; slot < kDeckSlots; ++slot) paths.push_back(GamePath(SlotFile(slot)));
    return paths;
  }

  RunFolder() {
    SmallMasterSet().Write(kMasterFileKey);
    DeckSpec first;
    first.ruler = 901;
    first.main = {2, 2, 1, 3};
    first.sub = {1};
    first.shortText = "first";
    WriteFile("data/basic/firstdeck.dat", DeckRecord(first));
    EnemySpec e1, e2, e3;
    e1.main = {1, 2};
    e1.rewards[0] = 14;
    e2.ruler = 902;
    e3.main = {4, 5, 6};
    WriteFile("data/basic/enemydeck_basic.dat", RosterFile({e1, e2, e3}));

    SaveSpec save;
    save.progress = 3;
    save.rulers = {901, 902};
    save.servants = {1, 2, 3, 5, 6};
    save.servantCopies = {1, 4, 2, 3, 4};
    save.castles = {1, 3};
    save.castleCopies = {2, 1};
    Keep(kSaveFile, SaveFile(save));
    std::map<int, DeckSpec> decks;
    auto deck = [](std::int32_t ruler, std::vector<std::int32_t> main, std::vector<std::int32_t> sub) {
      DeckSpec d;
      d.ruler = ruler;
      d.main = std::move(main);
      d.sub = std::move(sub);
      return d;
    };
    decks[0] = deck(901, {1, 2, 2, 3, 5}, {1, 3});
    decks[0].shortText = "mine";
    decks[1] = deck(902, {2, 3, 3, 5, 6, 6}, {1, 1});
    decks[4] = deck(901, {6, 6, 5}, {3});
    decks[19] = deck(902, {1}, {});
    for (int slot = 0; slot < kDeckSlots; ++slot) Keep(SlotFile(slot), DeckRecord(decks[slot]));
  }

  // Every player file as the player left it, by '/' path.
  const std::map<std::string, std::string>& Originals() const { return originals_; }

  // The bytes of every file under save/.
  static std::vector<std::string> SaveFolderContents() {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::recursive_directory_iterator("save"))
      if (e.is_regular_file()) out.push_back(ReadFileBytes(e.path().string()));
    return out;
  }

  CardEnv env;

 private:
  void Keep(const std::string& path, const Bytes& bytes) {
    WriteFile(path, bytes);
    originals_[path] = AsString(bytes);
  }

  std::map<std::string, std::string> originals_;
};

}  // namespace kvrtest
