#pragma once
// One side of a match: its draw piles (the deck part), hand, units, mana, income,
// element levels and points.
#include <array>
#include <cstdint>
#include <deque>
#include <vector>

#include "game/carddata/castle.h"
#include "game/carddata/counter_range.h"
#include "game/carddata/deck.h"
#include "game/carddata/servant.h"

constexpr int kHandLimit = 8;
constexpr int kElementSlots = 10;

// Results of CPlayer::CanSummon.
constexpr int kSummonAllowed = 2;
constexpr int kSummonRefused = 100;
constexpr int kSummonNoElement = 103;
constexpr int kSummonNoCard = 106;

class CPlayer : public CDeck {
 public:
  CPlayer() = default;

  std::int32_t mana = 0;
  std::int32_t holdPoints = 0;
  std::int32_t pointsWon = 0;
  std::int32_t deadUnitCount = 0;
  std::int32_t income = 0;
  std::array<std::int32_t, kElementSlots> elementResources{};
  std::int32_t castleIncome = 0;
  std::array<std::int32_t, kElementSlots> elementProduction{};
  std::array<std::int32_t, kElementSlots> elementBonus{};
  std::int32_t livingCastleCount = 0;
  std::int32_t landSize = 0;
  // Deques: adding a unit never moves the units already there, so board cells,
  // the action order and the current unit may keep pointing at them.
  std::deque<CCastle> castles;
  std::deque<CServant> servants;
  CServant rulerUnit;
  std::int32_t specialCounter = 0;

  // A null deck gives empty piles and a ruler made of nothing.
  void Init(const CDeck* deck, std::uint8_t side);
  void Recount();
  void RecalcIncome();
  void AddIncomeToMana() { mana = SaturatingAdd(mana, income); }
  void EndTurnReset();
  void SetLandSize(std::int32_t n) { landSize = n; }

  const CCard* DrawCard();
  CCastle* PlaceCastle(int handIndex, int row, int col);
  int CanSummon(int handIndex) const;
  CServant* SummonUnit(int handIndex, int row, int col);
  void MoveServant(int i, int row, int col);
  void SetAttack(CCard* unit, int slot, CCard* target);
  bool ReturnToHand(const CCard* card);
  void DiscardCard(const CCard* card);
  void RemoveFromMainPile(const CCard* card);
  void RemoveFromSubPile(const CCard* card);
  bool DiscardHandWithoutCastle();

  // The counters that skills and turns add to stop at the ends of their range (n may be
  // negative).
  void AddMana(std::int32_t n) { mana = SaturatingAdd(mana, n); }
  void AddPoints(std::int32_t n) { pointsWon = SaturatingAdd(pointsWon, n); }
  void AddLosses(std::int32_t n) { deadUnitCount = SaturatingAdd(deadUnitCount, n); }
  // An element outside the ten slots does nothing; a loss stops at level zero.
  void AddElement(int i, std::int32_t n);
  void AddElementResource(int i, std::int32_t n);

  std::int32_t GetMana() const { return mana; }
  std::int32_t GetIncome() const { return income; }
  std::int32_t GetElementResource(int i) const { return InElements(i) ? elementResources[Slot(i)] : 0; }
  std::int32_t GetScore() const { return SaturatingAdd(holdPoints, pointsWon); }
  std::int32_t GetCastleCount() const { return livingCastleCount; }
  std::int32_t GetLandSize() const { return landSize; }
  std::int32_t GetSpecialCounter() const { return specialCounter; }
  std::int32_t GetDeadUnitCount() const { return deadUnitCount; }
  int GetHandSize() const { return static_cast<int>(hand_.size()); }
  const CCard* GetHandCard(int i) const { return InHand(i) ? hand_[Slot(i)] : nullptr; }
  CCastle* GetCastle(int i) { return i >= 0 && i < GetCastleListSize() ? &castles[Slot(i)] : nullptr; }
  CServant* GetServant(int i) { return i >= 0 && i < GetServantListSize() ? &servants[Slot(i)] : nullptr; }
  const CCastle* GetCastle(int i) const { return const_cast<CPlayer*>(this)->GetCastle(i); }
  const CServant* GetServant(int i) const { return const_cast<CPlayer*>(this)->GetServant(i); }
  CServant* GetRuler() { return &rulerUnit; }
  const CServant* GetRuler() const { return &rulerUnit; }
  int GetCastleListSize() const { return static_cast<int>(castles.size()); }
  int GetServantListSize() const { return static_cast<int>(servants.size()); }

  // Operations that no match path reaches.
  void ClearServants() { servants.clear(); }
  void ClearCastles();
  void RefreshUnits(std::int32_t n);
  void DrawCardOfElement(int e);
  bool AddServantById(std::int32_t id);
  bool AddServantCard(const CServant& card);
  bool SummonFreeFromHand(const CCard& card, std::uint8_t side);
  void EmptyHook() {}

 private:
  static bool InElements(int i) { return i >= 0 && i < kElementSlots; }
  bool InHand(int i) const { return i >= 0 && i < GetHandSize(); }
  static std::size_t Slot(int i) { return static_cast<std::size_t>(i); }
  void AppendToHand(const CCard* card, bool castleRecord);
  void RemoveFromHand(std::size_t i);
  bool UniqueRarityTaken(const CCard& card) const;
  // The hand card's record as a servant or castle of the master tables; nullptr when
  // it is not one (a hand entry remembers which pile it came from, so a record whose
  // kind byte disagrees with its table is never taken for the other type).
  const CServant* HandServant(int i) const;
  const CCastle* HandCastle(int i) const;

  // Master records; handFromSub_[i]: hand_[i] came from the castle pile.
  std::vector<const CCard*> hand_;
  std::vector<bool> handFromSub_;
};
