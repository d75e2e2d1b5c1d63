#include "game/carddata/starting_cards.h"

#include <algorithm>

#include "game/carddata/deck_entry.h"
#include "game/carddata/deck_records.h"
#include "game/engine/log_file.h"

namespace {
// The starting deck as its file holds it, ids the tables lack included.
bool ReadStartingRecord(DeckFileRecord& record) {
  std::vector<std::uint8_t> bytes;
  if (!ReadFilePart(kFirstDeckPath, 0, DeckFileRecord::kSize, bytes)) return false;
  record = DeckFileRecord::FromBytes(bytes.data(), bytes.size());
  return true;
}

bool NamesEveryCard(const CMasterData& master, const DeckFileRecord& r) {
  for (std::int32_t id : r.mainIds)
    if (id != -1 && !master.ServantById(id)) return false;
  for (std::int32_t id : r.subIds)
    if (id != -1 && !master.CastleById(id)) return false;
  return r.rulerId == -1 || master.RulerById(r.rulerId);
}
}  // namespace

// Cards the tables lack can be neither in the deck nor in the collection. Slot 0
// is filed as the starting deck's own record, which a start with the tables whole
// reads complete, and that start adds the cards to the collection.
void CStartingCards::AtNewGame(const CCardCollection& collection, bool deckRead, int edition, int mode) {
  Reset();
  DeckFileRecord record;
  if (!deckRead || collection.GetDamagedFiles().empty() || !ReadStartingRecord(record) ||
      NamesEveryCard(collection, record))
    return;
  LogEntry("ERROR!! ResetDecksForNewGame.", kFirstDeckPath,
           " names cards the card tables lack; they are added when the tables have them");
  owed_ = true;
  record.edition = edition;
  record.rulesMode = static_cast<std::uint8_t>(mode);
  const auto bytes = record.ToBytes();
  record_.assign(bytes.begin(), bytes.end());
}

// Each starting card that the tables now name and the collection does not own at
// all is added as the new game adds it: nothing takes a card from the collection,
// so a card it owns it has had since the new game, or won.
bool CStartingCards::TopUp(CCardCollection& collection, int edition, int mode,
                           const std::vector<std::uint8_t>& unchanged) {
  CDeckEntry first;
  first.Clear();
  if (first.ReadDecFile(collection, kFirstDeckPath, edition, mode)) {
    const std::vector<std::int16_t> servants = collection.GetOwnedServants();
    const std::vector<std::int16_t> castles = collection.GetOwnedCastles();
    auto owned = [](const std::vector<std::int16_t>& ids, std::int32_t id) {
      return std::find(ids.begin(), ids.end(), id) != ids.end();
    };
    for (const CServant* card : first.mainList)
      if (!owned(servants, card->cardId)) {
        collection.AddServant(card->cardId);
        toppedUp_.servants.push_back(static_cast<std::int16_t>(card->cardId));
      }
    for (const CCastle* card : first.subList)
      if (!owned(castles, card->cardId)) {
        collection.AddCastle(card->cardId);
        toppedUp_.castles.push_back(static_cast<std::int16_t>(card->cardId));
      }
    if (first.ruler && !collection.OwnsRuler(first.ruler->cardId)) {
      collection.AddRuler(first.ruler->cardId);
      toppedUp_.rulers.push_back(static_cast<std::int16_t>(first.ruler->cardId));
    }
  }
  DeckFileRecord record;
  // With the tables whole, an id none names is the starting deck's own fault.
  owed_ = !collection.GetDamagedFiles().empty() &&
          (!ReadStartingRecord(record) || !NamesEveryCard(collection, record));
  const bool added = collection.SaveBytes(mode) != unchanged;
  if (added) {
    LogEntry("--- LoadForMode. starting cards the card tables lacked at the new game are added");
    toppedUpBytes_ = collection.SaveBytes(mode);
  }
  // Once they are on disk, the next save forgets the debt.
  return !owed_ && !added;
}

std::optional<FileLook> CStartingCards::ToppedUpLook() const {
  if (toppedUpBytes_.empty()) return std::nullopt;
  return LookOfBytes(toppedUpBytes_);
}

bool CStartingCards::SavedByAnother(const std::vector<std::uint8_t>& game, const FileLook& seen,
                                    const std::string& path, int mode) const {
  if (toppedUpBytes_.empty() || game != toppedUpBytes_ || LookAtFile(path) == seen) return false;
  CCardCollection::OwnedIds disk;
  if (!CCardCollection::ReadOwnedIds(mode, disk)) return false;
  auto holds = [](const std::vector<std::int16_t>& all, const std::vector<std::int16_t>& some) {
    return std::all_of(some.begin(), some.end(),
                       [&](std::int16_t id) { return std::find(all.begin(), all.end(), id) != all.end(); });
  };
  return holds(disk.servants, toppedUp_.servants) && holds(disk.castles, toppedUp_.castles) &&
         holds(disk.rulers, toppedUp_.rulers);
}
