#pragma once
// The game-data holder: the options, the collection with the master data, the
// 20 deck slots, the enemy roster, the chosen slot and enemy, and the screen
// number. In the game it sits behind the match state: CGameDataOn puts a battle
// field in front of it, which the battle rules provide.
#include <cstdint>
#include <string>
#include <vector>

#include "config/config_data.h"
#include "game/carddata/card_collection.h"
#include "game/carddata/deck_entry.h"

constexpr int kDeckSlots = 20;

class CGameDataPart {
 public:
  explicit CGameDataPart(int edition) : edition_(edition) {}
  CGameDataPart(const CGameDataPart&) = delete;
  CGameDataPart& operator=(const CGameDataPart&) = delete;

  std::int32_t GameState = 0;

  bool LoadConfig();
  bool Init();
  bool LoadForMode(int mode);
  void ResetDecksForNewGame();
  // Writes the save file and every slot; false, after a box naming the files,
  // when anything was not written.
  bool SaveAll();
  // The reward step for a won match against `opponent`, the second deck of that
  // match; it must be one of this holder's decks.
  void GrantEnemyRewards(const CDeck* opponent);

  void SetSelectedSlot(int i) { selectedSlot_ = i; }
  void SetSelectedEnemy(int n) { selectedEnemy_ = n; }
  int GetSelectedSlot() const { return selectedSlot_; }
  int GetSelectedEnemy() const { return selectedEnemy_; }
  // nullptr for an index outside the slots.
  CDeckEntry* GetDeckSlot(int i);
  // nullptr for an index outside the roster and for an enemy deck without a
  // ruler, which cannot be played.
  CDeckEntry* GetEnemyDeck(int i);
  CDeckEntry* GetSelectedDeck() { return GetDeckSlot(selectedSlot_); }
  int GetDeckSlotCount() const { return static_cast<int>(deckSlots_.size()); }
  int GetEnemyCount() const { return static_cast<int>(enemyRoster_.size()); }
  CCardCollection& GetCollection() { return collection_; }
  const CCardCollection& GetCollection() const { return collection_; }
  const ConfigData& GetConfig() const { return options_; }
  int GetEdition() const { return edition_; }
  int GetRulesMode() const { return rulesMode_; }
  bool IsLoaded() const { return loaded_; }

 private:
  // One of the player's files: the save file, or a deck slot.
  struct PlayerFile {
    std::string path;
    // False while the file holds bytes this run did not read whole. It is then
    // not written over while the game has nothing new for it, and set aside
    // before anything else is written in its place.
    bool mayReplace = true;
    // What the game would write for it had nothing changed since the start.
    std::vector<std::uint8_t> unchanged;
  };

  void LoadPlayerFiles(int mode);
  void ReadRoster(std::int32_t count, int mode);
  void KeepSlotFiles();
  void ResetPlayerFiles(int mode);
  std::vector<std::uint8_t> BytesFor(std::size_t file) const;
  void SetAsideAtStart(PlayerFile& file, const char* where, const char* why);
  void KeepInPlace(PlayerFile& file, const char* note);
  bool SetAsideBeforeWrite(PlayerFile& file);

  bool loaded_ = false;
  std::int32_t edition_ = 0;
  std::int32_t rulesMode_ = 0;
  CCardCollection collection_;
  std::vector<CDeckEntry> deckSlots_;
  std::int32_t selectedSlot_ = 0;
  std::int32_t selectedEnemy_ = 0;
  std::vector<CDeckEntry> enemyRoster_;
  ConfigData options_;
  std::vector<PlayerFile> playerFiles_;  // the save file, then slots 0 to 19
  // One line for each file this start set aside, left alone or found damaged.
  std::vector<std::string> startNotes_;
};

// The holder over a battle field; the field remembers the decks of its match
// and hands the second one out with GetSecondDeck().
template <class BattleField>
class CGameDataOn : public BattleField, public CGameDataPart {
 public:
  explicit CGameDataOn(int edition) : CGameDataPart(edition) {}
  void GrantEnemyRewards() { CGameDataPart::GrantEnemyRewards(BattleField::GetSecondDeck()); }
};
