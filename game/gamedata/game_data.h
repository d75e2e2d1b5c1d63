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
#include "game/carddata/player_files.h"
#include "game/carddata/starting_cards.h"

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
  // Writes the save file and the slots that have new bytes or are missing;
  // false, after a box naming the files, when any of them was not written.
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
  void LoadPlayerFiles(int mode);
  void LoadSlots(int mode);
  void ReadRoster(std::int32_t count, int mode);
  std::vector<std::string> PlayerFilePaths() const;
  // The game's bytes for each player file, in PlayerFilePaths' order.
  std::vector<std::uint8_t> BytesFor(std::size_t file) const;
  void TopUpStartingCards();

  bool loaded_ = false;
  std::int32_t edition_ = 0;
  std::int32_t rulesMode_ = 0;
  CCardCollection collection_;
  std::vector<CDeckEntry> deckSlots_;
  std::int32_t selectedSlot_ = 0;
  std::int32_t selectedEnemy_ = 0;
  std::vector<CDeckEntry> enemyRoster_;
  ConfigData options_;
  // The player files, in PlayerFilePaths' order, and every rule of writing them.
  CPlayerFiles playerFiles_;
  CStartingCards startingCards_;
  // One line for each file this start could not read whole or set aside: the
  // card tables, the player's files, the roster.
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
