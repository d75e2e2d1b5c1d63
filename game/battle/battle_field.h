#pragma once
// The state of one match on the 3 x 10 board: both sides, the cells with their
// territory counters, the land sizes, the action order of the unit-action step,
// the current unit, the target of the hit and the skills taking part in it.
#include <cstdint>
#include <vector>

#include "game/battle/one_turn.h"

constexpr int kBoardRows = 3;
constexpr int kBoardCols = 10;
constexpr std::uint8_t kOrderRemoved = 255;

inline bool IsOnBoard(int row, int col) {
  return row >= 0 && row < kBoardRows && col >= 0 && col < kBoardCols;
}

class BoardCell {
 public:
  void Clear() {
    unit_ = nullptr;
    territory_ = 0;
  }
  void SetUnit(CCard* unit) { unit_ = unit; }
  CCard* GetUnit() const { return unit_; }
  void IncTerritory() { ++territory_; }
  void DecTerritory() { --territory_; }
  std::int16_t GetTerritory() const { return territory_; }

 private:
  CCard* unit_ = nullptr;
  // > 0 the first player's land, < 0 the second player's, 0 nobody's.
  std::int16_t territory_ = 0;
};

class CBattleField : public COneTurn {
 public:
  CBattleField();

  CPlayer& GetFirstPlayer() { return firstPlayer_; }
  CPlayer& GetSecondPlayer() { return secondPlayer_; }
  const CPlayer& GetFirstPlayer() const { return firstPlayer_; }
  const CPlayer& GetSecondPlayer() const { return secondPlayer_; }
  BoardCell& GetCell(int row, int col) { return cells_[row][col]; }
  const BoardCell& GetCell(int row, int col) const { return cells_[row][col]; }
  bool IsReachable(int row, int col) const { return reach_[row][col] != 0; }
  int GetFirstLandSize() const { return firstLand_; }
  int GetSecondLandSize() const { return secondLand_; }
  CCard* GetCurrentUnit() const { return currentUnit_; }
  CCard* GetTarget() const { return target_; }
  int GetOrderSize() const { return static_cast<int>(order_.size()); }
  std::uint8_t GetOrderEntry(int i) const {
    return i >= 0 && i < GetOrderSize() ? order_[static_cast<std::size_t>(i)] : kOrderRemoved;
  }
  std::uint8_t GetOrderIndex() const { return orderIndex_; }

  // Board (side: true the first player, false the second).
  void StartBattle(const CDeck* firstDeck, const CDeck* secondDeck);
  void RecalcBoard();
  void ApplyTerritory();
  void ClaimCell(int row, int col, std::uint8_t sideValue);
  static int CastleLimitForLand(int landSize);
  bool CanPlaceCastle(bool side) const;
  bool PlaceCastleAt(bool side, int handIndex, int row, int col);
  bool CanSummon(bool side, int handIndex) const;
  bool SummonAt(bool side, int handIndex, int row, int col);
  bool CheckFirstHandCastle() { return firstPlayer_.DiscardHandWithoutCastle(); }

  // Turn steps.
  void FirstPlayerUpkeep() { Upkeep(firstPlayer_); }
  void SecondPlayerUpkeep() { Upkeep(secondPlayer_); }
  void FirstPlayerDraw() { firstPlayer_.DrawCard(); }
  void SecondPlayerDraw() { secondPlayer_.DrawCard(); }
  void CpuDrawOpeningHand();
  void CpuDraw() { secondPlayer_.DrawCard(); }
  void EndTurn();
  void BuildActionOrder();
  CCard* NextActingUnit();
  void CalcMoveReach();
  void MoveUnit(int row, int col, int newRow, int newCol);
  void SelectAttack(int slot, CCard* target);
  bool AttackStep();
  // A unit an attack may hit: a living one, or a side's ruler, which keeps its
  // cell when it dies and gives its death points again each time it is struck
  // down, so a side whose other units are gone can still be beaten.
  bool CanBeHit(const CCard& unit) const;

  // The computer player (the second side).
  void CpuPlaceCastles();
  void CpuSummonServants();
  bool CpuActUnit();

 private:
  static void Upkeep(CPlayer& side) {
    side.RecalcIncome();
    side.AddIncomeToMana();
  }
  CPlayer& SideOf(bool side) { return side ? firstPlayer_ : secondPlayer_; }
  const CPlayer& SideOf(bool side) const { return side ? firstPlayer_ : secondPlayer_; }
  CPlayer& SideOfUnit(const CCard& unit) { return SideOf(unit.GetSide() != 0); }
  bool IsOwnCell(bool side, int row, int col) const;
  bool HasEmptyOwnCell(bool side) const;
  CCard* UnitAtEntry(std::uint8_t entry) const;
  void AddUnitToOrder(CCard* unit, int row, int col, std::vector<std::uint16_t>& speeds);
  CCard* NextAreaTarget(CCard& unit, const CSkill& skill, int slot);
  void CountDeath(CCard& unit);

  CPlayer firstPlayer_;
  CPlayer secondPlayer_;
  BoardCell cells_[kBoardRows][kBoardCols];
  std::uint8_t reach_[kBoardRows][kBoardCols] = {};
  std::int32_t turnNumber_ = 0;
  std::int32_t firstLand_ = 0;
  std::int32_t secondLand_ = 0;
  CCard* currentUnit_ = nullptr;
  std::uint8_t orderIndex_ = 0;
  std::vector<std::uint8_t> order_;
  // The unit of each order entry, so a kill marks the killed unit's own entry.
  std::vector<const CCard*> orderUnits_;
  CCard* target_ = nullptr;
  CTurnSkillList skillList_;
  // Scan position of the attack step: 0 between attacks.
  int attackScan_ = 0;
  // The current unit's death in its own attack has been counted.
  bool userDeathCounted_ = false;
};
