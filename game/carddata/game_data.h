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
    // The bytes seen are not the game's own (the file was not read whole, or a new
    // game found it): they are kept aside before anything replaces them.
    bool keep = false;
    // Written even while unchanged: it was absent, or a new game replaces it.
    bool make = false;
  };
  // What a save does with one player file, and the name the old file is kept under.
  struct Outcome {
    enum class Kind {
      Nothing,             // nothing new for it
      OnDisk,              // its new bytes are on disk already
      Write,               // replaced by the new bytes
      KeepAsideThenWrite,  // the file on disk is kept under `aside`, then replaced
      LeaveTheirs,         // another's save that this copy has nothing to add to
      NamesFull,           // to be kept aside, but every kept name is taken
    };
    Kind kind = Kind::Nothing;
    std::vector<std::uint8_t> game;   // the game's bytes for the file
    std::vector<std::uint8_t> bytes;  // what is written
    std::string aside;
  };
  // How a file the save replaces ended.
  enum class Replaced { Yes, OldInPlace, OldKeptAside };
  // What a save's box says: failed files whose old file stays, failed files that
  // are not there, those of them whose kept names are all taken, and the lines
  // naming files kept aside.
  struct SaveReport {
    std::vector<std::string> stayed, notMade, namesFull, keptAside;
  };

  void LoadPlayerFiles(int mode);
  void LoadSlots(int mode);
  void ReadRoster(std::int32_t count, int mode);
  void MarkSlotFiles();
  void ResetPlayerFiles(int mode);
  std::vector<std::uint8_t> BytesFor(std::size_t file) const;
  void ReplaceAtFirstSave(PlayerFile& file, const char* where, const char* why);
  void KeepInPlace(PlayerFile& file, const char* note);
  void ReadJournal(std::vector<std::string>& notes);
  void RemoveSecondNames();
  std::vector<std::string> KeptFiles() const;
  void NameLeftAsides();
  void ForgetAsides();
  void TopUpStartingCards();
  bool TopUpOnDisk(const PlayerFile& save) const;
  Outcome Decide(std::size_t file) const;
  void CarryOut(std::size_t file, const Outcome& outcome, bool noting, SaveReport& report);
  Replaced Replace(std::size_t file, const Outcome& outcome);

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
  // written, as another copy may be adding to it.
  bool journalWritable_ = true;
  // What slot 0 is written as while the game's deck is unchanged, when that is
  // not the deck: a new game's starting deck that names cards the tables lack.
  std::vector<std::uint8_t> startingRecord_;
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
