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
#include "game/carddata/file_part.h"
#include "game/carddata/save_journal.h"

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
    // The game's bytes for the file when this copy last read or wrote it; a save
    // writes the file only when they have changed since.
    std::vector<std::uint8_t> unchanged;
    // What was on disk then. A save that finds anything else there has met bytes
    // this copy never read, and keeps them aside before it writes.
    FileLook seen;
    // False while the bytes seen are not the game's own (the file was not read
    // whole, or holds `pending`): they are kept aside before anything replaces them.
    bool mayReplace = true;
    // Written even while unchanged: it was absent, or its bytes are already kept
    // aside for a new game.
    bool make = false;
    // What is written while the game's bytes are unchanged, when that is not
    // them: a new game's starting deck that names cards the tables lack.
    std::vector<std::uint8_t> pending;
  };

  void LoadPlayerFiles(int mode);
  void LoadSlots(int mode);
  void ReadRoster(std::int32_t count, int mode);
  void KeepSlotFiles();
  void ResetPlayerFiles(int mode);
  std::vector<std::uint8_t> BytesFor(std::size_t file) const;
  void SetAsideAtStart(PlayerFile& file, const char* where, const char* why);
  void KeepInPlace(PlayerFile& file, const char* note);
  // What became of a file KeepFilesAside was to keep.
  enum class Kept {
    New,        // under a name of its own, new in the journal
    Held,       // an earlier name holds the same bytes: named, or in the journal, already
    NamesFull,  // every name is taken by other files kept aside
    Not,        // it could not be kept
  };
  std::vector<std::string> KeepFilesAside(const std::vector<std::string>& paths,
                                          std::vector<Kept>* kept = nullptr, bool mayLink = false);
  void ReadJournal(std::vector<std::string>& notes);
  void NameLeftAsides();
  void ForgetAsides();
  bool StartingCardsOwed() const;
  void TopUpStartingCards();
  bool TopUpOnDisk(const PlayerFile& save) const;
  bool WritePlayerFile(std::size_t file, const std::vector<std::uint8_t>& bytes);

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
  CSaveJournal journal_;
  // False while the save folder could not be locked: the journal is then not
  // written, as another copy may have added to it since it was read.
  bool journalWritable_ = true;
  // The collection lacks cards of the new game's starting deck that the card
  // tables could not name; a later start with the tables whole adds them.
  bool startingCardsOwed_ = false;
  // The cards this start's top-up added, and the save's bytes right after it.
  CCardCollection::OwnedIds toppedUp_;
  std::vector<std::uint8_t> toppedUpBytes_;
  // One line for each file this start set aside, left alone or found damaged.
  std::vector<std::string> startNotes_;
  // One line for each file an earlier run kept aside and named in no box.
  std::vector<std::string> leftAsideNotes_;
  // The files kept aside whose names the next box shows; the journal forgets them after.
  std::vector<std::string> namedAsides_;
};

// The holder over a battle field; the field remembers the decks of its match
// and hands the second one out with GetSecondDeck().
template <class BattleField>
class CGameDataOn : public BattleField, public CGameDataPart {
 public:
  explicit CGameDataOn(int edition) : CGameDataPart(edition) {}
  void GrantEnemyRewards() { CGameDataPart::GrantEnemyRewards(BattleField::GetSecondDeck()); }
};
