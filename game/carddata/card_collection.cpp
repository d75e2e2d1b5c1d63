/*
 * Keeps the player's owned cards as parallel lists of 16-bit ids and copy counts, writes and reads
 * them as a save file, and grants the cards won in battle by weighted random draws from the master
 * tables. The save format is a marker byte, the set, the progress and then five counted lists.
 * SaveBytes writes them in the same order ParseSave reads them, and a file is parsed whole before
 * anything in the collection changes. Reward draws need copy counts by master-table index;
 * ApplyBattleRewards builds these itself and clears them when done.
 */
#include "game/carddata/card_collection.h"

#include <algorithm>
#include <cstdint>

#include "game/carddata/deck_entry.h"
#include "game/carddata/file_part.h"
#include "game/carddata/player_file_names.h"
#include "game/carddata/player_files.h"
#include "game/carddata/record_bytes.h"
#include "game/engine/log_file.h"
#include "platform/files.h"
#include "platform/random.h"

namespace {

// Every save begins with this byte, and ParseSave rejects a file that does not.
constexpr std::uint8_t kSaveMarker = 0x40;
// GrantCopy stops counting at this number, and RewardWeight halves the weight of a card that has
// reached it.
constexpr std::uint8_t kMaxCopies = 4;
// A save holds five lists of 16-bit ids, each id once: about 512 KB with every id
// owned, within kPlayerFileCap, the most read of any player file.

std::ptrdiff_t FindId(const std::vector<std::int16_t>& ids, std::int32_t id) {
  const auto it = std::find(ids.begin(), ids.end(), id);
  return it == ids.end() ? -1 : it - ids.begin();
}

// Set 2 tests the expansion flag; any other set number tests the basic flag.
bool InSet(const CCard& card, int set) {
  return (card.GetSetFlags() & (set == 2 ? CardSetFlag::Expansion : CardSetFlag::Basic)) != 0;
}

int RewardWeight(const CCard& card, std::uint8_t copiesOwned) {
  // Rarity 1 or less weighs 1, rarity 2 weighs 4 and higher rarities weigh 10. At 4 copies these
  // halve to 0, 2 and 5, so a rarity-1 card held four times is never drawn.
  const int weight = card.GetRarity() <= 1 ? 1 : card.GetRarity() == 2 ? 4 : 10;
  return copiesOwned >= kMaxCopies ? weight / 2 : weight;
}

bool IsCandidate(const CCard& card, std::int32_t category) {
  auto hasElement = [&card](int e) { return card.GetElement(e) >= 1; };
  // Categories 1 to 5 need elements 0 to 4 at 1 or more, category 11 needs every element at 0,
  // category 12 matches no card and category 14 matches every card. Any other category falls back
  // to element 0.
  if (category >= 1 && category <= 5) return hasElement(category - 1);
  if (category == 11) {
    for (int e = 0; e < kCardElements; ++e)
      if (card.GetElement(e) != 0) return false;
    return true;
  }
  if (category == 12) return false;
  if (category == 14) return true;
  return hasElement(0);
}

// Table index of a weighted draw, or -1 when no card is a candidate.
template <class Table>
int DrawWeighted(const Table& table, const std::vector<std::uint8_t>& copiesByIndex, int set,
                 std::int32_t category, bool anyCandidate) {
  std::vector<int> draws;
  for (std::size_t i = 0; i < table.size(); ++i) {
    const auto& card = table[i];
    if (!InSet(card, set)) continue;
    if (!anyCandidate && !IsCandidate(card, category)) continue;
    const std::uint8_t owned = i < copiesByIndex.size() ? copiesByIndex[i] : 0;
    // Each card index goes in as many times as its weight, so the uniform pick below favours heavy
    // cards. For example, weights 1 and 10 fill 11 slots, and the second card wins 10 times in 11.
    draws.insert(draws.end(), static_cast<std::size_t>(RewardWeight(card, owned)), static_cast<int>(i));
  }
  if (draws.empty()) return -1;
  return draws[static_cast<unsigned>(plat::Rand()) % draws.size()];
}

template <class Table>
std::int32_t IdAt(const Table& table, int index) {
  // A failed draw of -1 becomes kNoCard.
  return index < 0 ? kNoCard : table[static_cast<std::size_t>(index)].cardId;
}

// One copy more of an owned card, or the card owned once; copies stop at 4.
// The save file keeps ids in 16 bits; a card whose id does not fit cannot be owned.
bool FitsSaveFile(std::int32_t id) { return id >= INT16_MIN && id <= INT16_MAX; }

void GrantCopy(std::vector<std::int16_t>& ids, std::vector<std::uint8_t>& copies, std::int32_t id) {
  // Ids are stored as 16 bits, so an id out of that range is dropped here rather than truncated
  // into another card's id.
  if (!FitsSaveFile(id)) return;
  const std::ptrdiff_t k = FindId(ids, id);
  if (k < 0) {
    ids.push_back(static_cast<std::int16_t>(id));
    copies.push_back(1);
  } else if (copies[static_cast<std::size_t>(k)] < kMaxCopies) {
    ++copies[static_cast<std::size_t>(k)];
  }
}

// A copy more as the new-game collection counts it: a rarity-1 card stays at one.
void AddStartingCopy(std::vector<std::int16_t>& ids, std::vector<std::uint8_t>& copies, const CCard* record) {
  // An id that names no master record adds nothing.
  if (!record) return;
  const std::ptrdiff_t k = FindId(ids, record->cardId);
  // An owned rarity-1 card is set back to one copy instead of gaining one; any other card gains a
  // copy, up to 4.
  if (k >= 0 && record->GetRarity() <= 1) {
    copies[static_cast<std::size_t>(k)] = 1;
    return;
  }
  GrantCopy(ids, copies, record->cardId);
}

void PutList16(std::vector<std::uint8_t>& out, const std::vector<std::int16_t>& ids) {
  std::uint8_t b[4];
  PutLe32(b, static_cast<std::int32_t>(ids.size()));
  out.insert(out.end(), b, b + 4);
  for (std::int16_t id : ids) {
    PutLe16(b, id);
    out.insert(out.end(), b, b + 2);
  }
}

void PutList8(std::vector<std::uint8_t>& out, const std::vector<std::uint8_t>& values) {
  std::uint8_t b[4];
  PutLe32(b, static_cast<std::int32_t>(values.size()));
  out.insert(out.end(), b, b + 4);
  out.insert(out.end(), values.begin(), values.end());
}

// A list as the save file holds it: a count, then that many items, all present.
bool GetList16(CByteReader& r, std::vector<std::int16_t>& ids) {
  std::int32_t n = 0;
  // The count is checked against the bytes left before resizing. A damaged count therefore cannot
  // make a huge list, and every Read16 below has its two bytes.
  if (!r.Read32(n) || n < 0 || static_cast<std::size_t>(n) > r.Remaining() / 2) return false;
  ids.resize(static_cast<std::size_t>(n));
  for (std::int16_t& id : ids) r.Read16(id);
  return true;
}

bool GetList8(CByteReader& r, std::vector<std::uint8_t>& values) {
  std::int32_t n = 0;
  // The same check, with one byte per value.
  if (!r.Read32(n) || n < 0 || static_cast<std::size_t>(n) > r.Remaining()) return false;
  values.resize(static_cast<std::size_t>(n));
  for (std::uint8_t& v : values) r.Read8(v);
  return true;
}

// The lists of a save file's bytes, checked whole; false when they are no save.
struct SaveContents {
  std::int32_t progress = 0;
  std::vector<std::int16_t> rulers, servants, castles;
  std::vector<std::uint8_t> servantCopies, castleCopies;
};

bool ParseSave(const std::vector<std::uint8_t>& bytes, SaveContents& s) {
  CByteReader r(bytes.data(), bytes.size());
  std::uint8_t marker = 0;
  std::int32_t fileSet = 0;
  if (!r.Read8(marker) || marker != kSaveMarker) return false;
  // Fields are read in the order SaveBytes writes them, and any short read or bad count fails the
  // whole parse.
  return r.Read32(fileSet) && r.Read32(s.progress) && GetList16(r, s.rulers) && GetList16(r, s.servants) &&
         GetList8(r, s.servantCopies) && GetList16(r, s.castles) && GetList8(r, s.castleCopies);
}

}  // namespace

CCardCollection::CCardCollection() { ResetBrowseSettings(); }

bool CCardCollection::Init(int edition) {
  InitMasterData(edition);
  ResetCollection();
  // Mark bits are cleared here but not by ResetCollection.
  markBits_ = {};
  return true;
}

void CCardCollection::ResetCollection() {
  // Progress restarts at 1, the lowest value ReadSaveBytes accepts.
  basicProgress_ = 1;
  ownedRulers_.clear();
  ownedCastles_.clear();
  ownedServants_.clear();
  castleCopies_.clear();
  servantCopies_.clear();
}

void CCardCollection::SetMarkBit(int n) {
  if (n < 0 || n >= 80) return;
  // 80 bits are held in 10 bytes, low bit first, so n 13 sets bit 5 of byte 1. Numbers outside 0
  // to 79 are ignored.
  markBits_[static_cast<std::size_t>(n / 8)] |= static_cast<std::uint8_t>(1u << (n % 8));
}

void CCardCollection::AddServant(std::int32_t id) {
  AddStartingCopy(ownedServants_, servantCopies_, ServantById(id));
}

void CCardCollection::AddCastle(std::int32_t id) {
  AddStartingCopy(ownedCastles_, castleCopies_, CastleById(id));
}

void CCardCollection::AddRuler(std::int32_t id) {
  // A ruler is owned once, with no copy count, and only if its id fits the save file.
  if (FitsSaveFile(id) && FindId(ownedRulers_, id) < 0) ownedRulers_.push_back(static_cast<std::int16_t>(id));
}

bool CCardCollection::OwnsRuler(std::int32_t id) const { return FindId(ownedRulers_, id) >= 0; }

int CCardCollection::ServantCopiesOf(std::int32_t id) const {
  const std::ptrdiff_t k = FindId(ownedServants_, id);
  return k < 0 ? 0 : servantCopies_[static_cast<std::size_t>(k)];
}

int CCardCollection::CastleCopiesOf(std::int32_t id) const {
  const std::ptrdiff_t k = FindId(ownedCastles_, id);
  return k < 0 ? 0 : castleCopies_[static_cast<std::size_t>(k)];
}

std::vector<std::uint8_t> CCardCollection::SaveBytes(int set) const {
  std::vector<std::uint8_t> out;
  // The 29 fixed bytes are the marker, set, progress and five 4-byte counts. Each ruler adds a
  // 2-byte id, and each servant or castle a 2-byte id plus a copy byte.
  out.reserve(29 + 2 * ownedRulers_.size() + 3 * (ownedServants_.size() + ownedCastles_.size()));
  out.push_back(kSaveMarker);
  std::uint8_t b[4];
  PutLe32(b, set);
  out.insert(out.end(), b, b + 4);
  // Only the progress of the set being saved is written.
  PutLe32(b, set == 2 ? expansionProgress_ : basicProgress_);
  out.insert(out.end(), b, b + 4);
  PutList16(out, ownedRulers_);
  PutList16(out, ownedServants_);
  PutList8(out, servantCopies_);
  PutList16(out, ownedCastles_);
  PutList8(out, castleCopies_);
  return out;
}

bool CCardCollection::WriteSaveData(int set) const {
  const std::string path = SaveFileName(set);
  // The folder is made first so the write has somewhere to go; either failure is logged and
  // returns false.
  if (!plat::GetFiles().MakeFolder(kSaveFolder)) {
    LogEntry("ERROR!! WriteSaveData.", kSaveFolder, " could not be made");
    return false;
  }
  if (!CPlayerFiles::WriteOne(path, SaveBytes(set), PlayerFilePaths(set, set))) {
    LogEntry("ERROR!! WriteSaveData.", path, " could not be written");
    return false;
  }
  return true;
}

bool CCardCollection::LoadSaveData(int set) {
  std::vector<std::uint8_t> bytes;
  std::int64_t size = 0;
  if (!ReadFilePart(SaveFileName(set), 0, kPlayerFileCap, bytes, &size)) return false;
  // Bytes past what a save holds are not the game's; the holder sees the file was not read whole.
  if (size > static_cast<std::int64_t>(bytes.size()))
    LogEntry("ERROR!! LoadSaveData.", SaveFileName(set), " is ", size, " bytes; only the first ",
             bytes.size(), " are read");
  return ReadSaveBytes(bytes, set);
}

bool CCardCollection::ReadOwnedIds(int set, OwnedIds& out) {
  std::vector<std::uint8_t> bytes;
  SaveContents saved;
  // Uses the same ParseSave as loading but keeps only the id lists. Copy counts and progress are
  // dropped and the collection is not touched, which lets this method be static.
  if (!ReadFilePart(SaveFileName(set), 0, kPlayerFileCap, bytes) || !ParseSave(bytes, saved)) return false;
  out.rulers = std::move(saved.rulers);
  out.servants = std::move(saved.servants);
  out.castles = std::move(saved.castles);
  return true;
}

// The whole file is checked before the collection changes. An id that names no
// card is kept with its copies: it may be a card of a master file that is damaged
// this time, and the next save writes it back as it was.
bool CCardCollection::ReadSaveBytes(const std::vector<std::uint8_t>& bytes, int set) {
  SaveContents saved;
  if (!ParseSave(bytes, saved)) return false;
  std::int32_t progress = saved.progress;
  const std::vector<std::int16_t>&rulers = saved.rulers, &servants = saved.servants, &castles = saved.castles;
  const std::vector<std::uint8_t>&servantCopies = saved.servantCopies, &castleCopies = saved.castleCopies;
  if (progress < 1) {
    // No enemy would ever be open again.
    LogEntry("ERROR!! LoadSaveData. progress ", progress, " taken as 1");
    progress = 1;
  }
  (set == 2 ? expansionProgress_ : basicProgress_) = progress;
  // Rulers are merged without duplicates, and an unknown id is logged but still kept.
  for (std::int16_t id : rulers) {
    if (!RulerById(id)) LogEntry("ERROR!! LoadSaveData. ruler ", id, " names no ruler");
    if (!OwnsRuler(id)) ownedRulers_.push_back(id);
  }
  auto takeCards = [](const char* what, const std::vector<std::int16_t>& ids,
                      const std::vector<std::uint8_t>& copies, auto known,
                      std::vector<std::int16_t>& ownedIds, std::vector<std::uint8_t>& ownedCopies) {
    // Unequal lists are logged, and only pairs up to the length of the shorter list are taken, so
    // ids and copies stay in step.
    if (ids.size() != copies.size())
      LogEntry("ERROR!! LoadSaveData. ", ids.size(), " ", what, " ids but ", copies.size(), " copy counts");
    for (std::size_t i = 0; i < ids.size() && i < copies.size(); ++i) {
      if (!known(ids[i])) LogEntry("ERROR!! LoadSaveData. ", what, " ", ids[i], " names no card");
      ownedIds.push_back(ids[i]);
      ownedCopies.push_back(copies[i]);
    }
  };
  takeCards(
      "servant", servants, servantCopies, [this](std::int32_t id) { return ServantById(id) != nullptr; },
      ownedServants_, servantCopies_);
  takeCards(
      "castle", castles, castleCopies, [this](std::int32_t id) { return CastleById(id) != nullptr; },
      ownedCastles_, castleCopies_);
  return true;
}

void CCardCollection::BuildCopiesByIndex() {
  servantCopiesByIndex_.clear();
  castleCopiesByIndex_.clear();
  // Copies are listed by master-table position, so a draw's index can read its count without
  // searching the owned ids.
  for (const CServant& s : servants_)
    servantCopiesByIndex_.push_back(static_cast<std::uint8_t>(ServantCopiesOf(s.cardId)));
  for (const CCastle& c : castles_)
    castleCopiesByIndex_.push_back(static_cast<std::uint8_t>(CastleCopiesOf(c.cardId)));
}

std::int32_t CCardCollection::DrawServantReward(std::int32_t category, int set) const {
  // Reads servantCopiesByIndex_ as last built. Outside ApplyBattleRewards it is empty unless
  // BuildCopiesByIndex has run, so every card then counts as unowned and weighs in full.
  return IdAt(servants_, DrawWeighted(servants_, servantCopiesByIndex_, set, category, false));
}

std::int32_t CCardCollection::DrawCastleReward(int set) const {
  return IdAt(castles_, DrawWeighted(castles_, castleCopiesByIndex_, set, 0, true));
}

const CServant* CCardCollection::GetRewardServant(int i) const {
  return i >= 0 && i < GetRewardServantCount() ? rewardServants_[static_cast<std::size_t>(i)] : nullptr;
}

const CCastle* CCardCollection::GetRewardCastle(int i) const {
  return i >= 0 && i < GetRewardCastleCount() ? rewardCastles_[static_cast<std::size_t>(i)] : nullptr;
}

void CCardCollection::ApplyBattleRewards(const CDeckEntry& enemy, int enemyNumber, int set, int /*rulesMode*/,
                                         int rosterSize) {
  // Progress moves only in the basic set, only when the beaten enemy is the current one, and stops
  // at the roster size. At progress 3 of 10, beating enemy 3 gives 4, while beating enemy 2 leaves
  // 3.
  if (set == 1 && enemyNumber == basicProgress_ && basicProgress_ < rosterSize) ++basicProgress_;
  const std::int32_t rewardRuler = enemy.GetRewardRuler();
  if (rewardRuler != 0 && !OwnsRuler(rewardRuler))
    ownedRulers_.push_back(static_cast<std::int16_t>(rewardRuler));
  rewardServants_.clear();
  rewardCastles_.clear();
  // Counts are taken once before the draws, so a copy won earlier in this loop does not lower the
  // weight of a later draw.
  BuildCopiesByIndex();
  for (int j = 0; j < kRewardEntries; ++j) {
    const std::int32_t entry = enemy.GetRewardEntry(j);
    // Entry 0 draws nothing and kCastleReward draws a castle; every other entry is a servant
    // category for IsCandidate.
    if (entry == 0) continue;
    if (entry == kCastleReward) {
      const int i = DrawWeighted(castles_, castleCopiesByIndex_, set, 0, true);
      if (i < 0) continue;
      const CCastle& card = castles_[static_cast<std::size_t>(i)];
      GrantCopy(ownedCastles_, castleCopies_, card.cardId);
      // The reward lists point at master-table entries and hold them until ClearRewards or the
      // next call clears them.
      rewardCastles_.push_back(&card);
    } else {
      const int i = DrawWeighted(servants_, servantCopiesByIndex_, set, entry, false);
      if (i < 0) continue;
      const CServant& card = servants_[static_cast<std::size_t>(i)];
      GrantCopy(ownedServants_, servantCopies_, card.cardId);
      rewardServants_.push_back(&card);
    }
  }
  servantCopiesByIndex_.clear();
  castleCopiesByIndex_.clear();
}
