#pragma once
// A new game made while a card table lacked some of the starting deck's cards
// owes them to the collection, and a later start with the tables whole adds
// them. What this means for the player files (slot 0 filed as the starting
// deck's own record, the save noted as owing, another copy's save of the same
// top-up counted as this copy's own) is answered here, once.
#include <cstdint>
#include <optional>
#include <vector>

#include "game/carddata/card_collection.h"
#include "game/carddata/file_part.h"

// The starting deck of a new game.
inline constexpr char kFirstDeckPath[] = "data\\basic\\firstdeck.dat";

class CStartingCards {
 public:
  // After a new game made from `deckRead` (whether the starting deck was read).
  void AtNewGame(const CCardCollection& collection, bool deckRead, int edition, int mode);
  // At a start whose save is noted as owing: adds the starting cards the tables
  // now name and the collection lacks. True when nothing is owed any more.
  bool TopUp(CCardCollection& collection, int edition, int mode, const std::vector<std::uint8_t>& unchanged);
  // Before a new start.
  void Reset() { *this = CStartingCards(); }

  // The collection still lacks starting cards.
  bool Owed() const { return owed_; }
  // What slot 0 is written as while the game's deck is unchanged; empty: the deck.
  const std::vector<std::uint8_t>& SlotRecord() const { return record_; }
  // The save's look right after this start's top-up, which counts as this copy's own.
  std::optional<FileLook> ToppedUpLook() const;
  // The game's save bytes are this start's top-up, and the save on disk, changed
  // since `seen`, already owns every card it added: another copy saved the same
  // top-up, which is then no change of this copy's own.
  bool SavedByAnother(const std::vector<std::uint8_t>& game, const FileLook& seen, const std::string& path,
                      int mode) const;

 private:
  std::vector<std::uint8_t> record_;
  bool owed_ = false;
  // The cards this start's top-up added, and the save's bytes right after it.
  CCardCollection::OwnedIds toppedUp_;
  std::vector<std::uint8_t> toppedUpBytes_;
};
