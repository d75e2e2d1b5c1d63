// The computer player of the second side.
#include "game/battle/battle_field.h"

namespace {
// The computer never uses its own edge column.
constexpr int kCpuLastCol = 8;
}  // namespace

// Places at most one castle per call: the first castle card in the hand, at the first owned empty
// cell found row by row over columns 0 to 8.
void CBattleField::CpuPlaceCastles() {
  CPlayer& cpu = secondPlayer_;
  if (cpu.GetHandSize() == 0 || !CanPlaceCastle(false)) return;
  for (int i = 0; i < cpu.GetHandSize(); ++i) {
    if (!cpu.GetHandCard(i)->IsCastle()) continue;
    for (int r = 0; r < kBoardRows; ++r) {
      for (int c = 0; c <= kCpuLastCol; ++c) {
        if (PlaceCastleAt(false, i, r, c)) return;
      }
    }
  }
}

// Summons every card in the hand it can, each at the first owned empty cell found row by row.
void CBattleField::CpuSummonServants() {
  CPlayer& cpu = secondPlayer_;
  for (int i = 0; i < cpu.GetHandSize();) {
    bool summoned = false;
    if (CanSummon(false, i)) {
      for (int r = 0; r < kBoardRows && !summoned; ++r) {
        for (int c = 0; c <= kCpuLastCol && !summoned; ++c) summoned = SummonAt(false, i, r, c);
      }
    }
    // After a summon the same index holds the next card.
    if (!summoned) ++i;
  }
}

// Returns true only when an attack was chosen. Otherwise the unit moves to the first reachable
// cell, scanning column by column, and the call returns false.
bool CBattleField::CpuActUnit() {
  CCard* unit = currentUnit_;
  if (!unit || unit->GetSide() != 0) return false;
  CalcMoveReach();
  const int ur = unit->GetRow(), uc = unit->GetCol();
  if (unit->HasFlag(CardFlag::MayAct)) {
    for (int c = 0; c < kBoardCols; ++c) {
      for (int r = 0; r < kBoardRows; ++r) {
        CCard* other = cells_[r][c].GetUnit();
        if (!other || !CanBeHit(*other)) continue;
        // Uses the second side's mapping, as in NextAreaTarget: from (1, 4), a unit at (0, 6) is
        // read at (2, 7).
        const int pr = 1 - (r - ur), pc = 5 + (c - uc);
        if (pr < 0 || pr > 2 || pc < 0 || pc > 10) continue;
        // The skill in slot 1 is tried before the one in slot 0.
        for (const int slot : {1, 0}) {
          const CSkill* skill = unit->GetSkill(slot);
          if (!skill || !skill->IsInRange(pr, pc) || !CheckSkillCost(unit, slot, &secondPlayer_) ||
              !CheckSkillTarget(unit, slot, other)) {
            continue;
          }
          SelectAttack(slot, other);
          return true;
        }
      }
    }
  }
  if (unit->HasFlag(CardFlag::MayMove)) {
    bool moved = false;
    for (int c = 0; c < kBoardCols && !moved; ++c) {
      for (int r = 0; r < kBoardRows && !moved; ++r) {
        if (!reach_[r][c]) continue;
        MoveUnit(ur, uc, r, c);
        moved = true;
      }
    }
  }
  // The board is rebuilt after a move, or when no move was made.
  RecalcBoard();
  return false;
}
