#pragma once
// The player's collection: owned rulers, servants and castles with their copies,
// the progress through the enemy roster, the cards won in the last battle, the
// save file, and the deck editor's browse lists. It is also the master data.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "game/carddata/master_data.h"

class CDeckEntry;

// A reward draw that found no candidate.
constexpr std::int32_t kNoCard = 0;
// The reward entry that draws a castle; any other non-zero entry is a servant category.
constexpr std::int32_t kCastleReward = 13;

class CCardCollection : public CMasterData {
 public:
  CCardCollection();

  bool Init(int edition);
  void ResetCollection();
  // False, with the collection unchanged, when there is no save file or it
  // cannot be read; the game-data holder decides what becomes of such a file.
  bool LoadSaveData(int set);
  // Through the player files' rule: what is on disk is kept aside first.
  bool WriteSaveData(int set) const;
  // The bytes WriteSaveData files.
  std::vector<std::uint8_t> SaveBytes(int set) const;
  // Card ids by kind, as a save file lists them.
  struct OwnedIds {
    std::vector<std::int16_t> rulers, servants, castles;
  };
  // The cards the save file of the set owns as it is on disk now, read as
  // LoadSaveData reads it; false when it cannot be read.
  static bool ReadOwnedIds(int set, OwnedIds& out);

  void AddServant(std::int32_t id);
  void AddCastle(std::int32_t id);
  void AddRuler(std::int32_t id);
  void ApplyBattleRewards(const CDeckEntry& enemy, int enemyNumber, int set, int rulesMode, int rosterSize);
  std::int32_t DrawServantReward(std::int32_t category, int set) const;
  std::int32_t DrawCastleReward(int set) const;
  void BuildCopiesByIndex();
  void SetMarkBit(int n);

  std::int32_t GetProgress() const { return basicProgress_; }
  std::int32_t GetExpansionProgress() const { return expansionProgress_; }
  int GetRewardServantCount() const { return static_cast<int>(rewardServants_.size()); }
  int GetRewardCastleCount() const { return static_cast<int>(rewardCastles_.size()); }
  const CServant* GetRewardServant(int i) const;
  const CCastle* GetRewardCastle(int i) const;
  void ClearRewards() {
    rewardServants_.clear();
    rewardCastles_.clear();
  }

  const std::vector<std::int16_t>& GetOwnedRulers() const { return ownedRulers_; }
  const std::vector<std::int16_t>& GetOwnedServants() const { return ownedServants_; }
  const std::vector<std::int16_t>& GetOwnedCastles() const { return ownedCastles_; }
  const std::vector<std::uint8_t>& GetServantCopies() const { return servantCopies_; }
  const std::vector<std::uint8_t>& GetCastleCopies() const { return castleCopies_; }
  // Copies owned of a card id; 0 when not owned.
  int ServantCopiesOf(std::int32_t id) const;
  int CastleCopiesOf(std::int32_t id) const;
  bool OwnsRuler(std::int32_t id) const;
  const std::array<std::uint8_t, 10>& GetMarkBits() const { return markBits_; }

  // Deck-editor browse lists.
  void BuildCardLists(const CDeckEntry& deck, int edition, int rulesMode);
  void SubtractDeckCards(const CDeckEntry& deck, int edition, int rulesMode);
  void ResetBrowseSettings();
  void SetSortKey(std::int16_t key) { sortKey_ = key; }
  std::int16_t GetSortKey() const { return sortKey_; }
  void SetFilterFlags(std::uint16_t mask) { filterFlags_ = static_cast<std::uint16_t>(filterFlags_ | mask); }
  void ToggleFilterFlags(std::uint16_t mask) {
    filterFlags_ = static_cast<std::uint16_t>(filterFlags_ ^ mask);
  }
  std::uint16_t GetFilterFlags() const { return filterFlags_; }
  void SetSecondFlags(std::uint16_t mask) { secondFlags_ = static_cast<std::uint16_t>(secondFlags_ | mask); }
  void ToggleSecondFlags(std::uint16_t mask) {
    secondFlags_ = static_cast<std::uint16_t>(secondFlags_ ^ mask);
  }
  int GetBrowseServantCount() const { return static_cast<int>(browseServants_.size()); }
  int GetBrowseCastleCount() const { return static_cast<int>(browseCastles_.size()); }
  int GetBrowseRulerCount() const { return static_cast<int>(browseRulers_.size()); }
  // nullptr (or 0 available) for an index outside the list.
  const CServant* GetBrowseServant(int i) const;
  const CCastle* GetBrowseCastle(int i) const;
  const CServant* GetBrowseRuler(int i) const;
  std::uint8_t GetBrowseServantAvailable(int i) const;
  std::uint8_t GetBrowseCastleAvailable(int i) const;
  void TakeBrowseServant(int i);
  void TakeBrowseCastle(int i);
  void ReturnBrowseServant(std::int32_t cardId);
  void ReturnBrowseCastle(std::int32_t cardId);
  int FindBrowseServant(std::int32_t cardId) const;

 private:
  bool ReadSaveBytes(const std::vector<std::uint8_t>& bytes, int set);

  std::vector<std::int16_t> browseServants_;
  std::vector<std::int16_t> browseCastles_;
  std::vector<std::int16_t> browseRulers_;
  std::vector<std::uint8_t> browseServantsAvailable_;
  std::vector<std::uint8_t> browseCastlesAvailable_;
  std::int16_t sortKey_ = 1;
  std::uint16_t filterFlags_ = 0xFFFF;
  std::uint16_t secondFlags_ = 0;
  std::int32_t basicProgress_ = 0;
  std::int32_t expansionProgress_ = 0;
  std::array<std::uint8_t, 10> markBits_{};
  std::vector<std::int16_t> ownedRulers_;
  std::vector<std::int16_t> ownedCastles_;
  std::vector<std::int16_t> ownedServants_;
  std::vector<std::uint8_t> castleCopies_;
  std::vector<std::uint8_t> servantCopies_;
  std::vector<std::uint8_t> servantCopiesByIndex_;
  std::vector<std::uint8_t> castleCopiesByIndex_;
  std::vector<const CServant*> rewardServants_;
  std::vector<const CCastle*> rewardCastles_;
};
