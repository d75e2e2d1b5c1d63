// Turn steps of the battle field: draws, the end of a turn, the action order of
// the unit-action step, movement reach, moves and attack orders.
#include <utility>

#include "game/battle/battle_field.h"

namespace {

// Packs a cell into one order byte as col * 3 + row, so row 2, col 4 gives 14; UnitAtEntry and
// kOrderRemoved work on these bytes.
std::uint8_t CellEntry(int row, int col) { return static_cast<std::uint8_t>(col * 3 + row); }

bool HasAnySkill(const CCard& unit) { return unit.GetSkill(0) || unit.GetSkill(1); }

}  // namespace

void CBattleField::CpuDrawOpeningHand() {
  for (int i = 0; i < kHandLimit; ++i) secondPlayer_.DrawCard();
}

void CBattleField::EndTurn() {
  firstPlayer_.EndTurnReset();
  secondPlayer_.EndTurnReset();
  RecalcBoard();
}

// Keeps the three parallel vectors sorted fastest first: the new unit is appended and swapped
// forward while strictly faster than the one before it, so equal speeds keep the order of adding.
// Speeds 9, 5 plus a new 7 become 9, 7, 5.
void CBattleField::AddUnitToOrder(CCard* unit, int row, int col, std::vector<std::uint16_t>& speeds) {
  speeds.push_back(unit->GetStat(StatSpeed));
  order_.push_back(CellEntry(row, col));
  orderUnits_.push_back(unit);
  for (std::size_t k = order_.size() - 1; k >= 1; --k) {
    if (speeds[k] > speeds[k - 1]) {
      std::swap(speeds[k], speeds[k - 1]);
      std::swap(order_[k], order_[k - 1]);
      std::swap(orderUnits_[k], orderUnits_[k - 1]);
    }
  }
}

void CBattleField::BuildActionOrder() {
  order_.clear();
  orderUnits_.clear();
  std::vector<std::uint16_t> speeds;
  speeds.reserve(kBoardRows * kBoardCols);
  // Side 1 goes first on odd turns and side 0 on even ones; within a side, units are added row by
  // row.
  const std::uint8_t firstGoing = turnNumber_ % 2 == 1 ? 1 : 0;
  for (const std::uint8_t side : {firstGoing, static_cast<std::uint8_t>(firstGoing == 1 ? 0 : 1)}) {
    for (int r = 0; r < kBoardRows; ++r) {
      for (int c = 0; c < kBoardCols; ++c) {
        CCard* unit = cells_[r][c].GetUnit();
        if (!unit || unit->GetSide() != side) continue;
        // A castle takes a place in the order only when skill slot 0 or 1 holds a skill.
        if (unit->IsCastle() && !HasAnySkill(*unit)) continue;
        // A dead ruler keeps its cell but no longer acts.
        if (!unit->HasFlag(CardFlag::Alive)) continue;
        AddUnitToOrder(unit, r, c, speeds);
      }
    }
  }
  // 0 means no unit has acted yet, because NextActingUnit increments before it reads.
  orderIndex_ = 0;
  currentUnit_ = nullptr;
}

CCard* CBattleField::NextActingUnit() {
  for (;;) {
    ++orderIndex_;
    // orderIndex_ is one-based; past the end it returns null and keeps growing, so later calls
    // also return null.
    if (orderIndex_ > order_.size()) {
      currentUnit_ = nullptr;
      return nullptr;
    }
    const std::uint8_t entry = order_[orderIndex_ - 1u];
    if (entry == kOrderRemoved) continue;
    currentUnit_ = UnitAtEntry(entry);
    if (!currentUnit_ || !currentUnit_->HasFlag(CardFlag::Alive)) continue;
    if (!currentUnit_->HasFlag(CardFlag::MayAct | CardFlag::MayMove)) continue;
    // reach_ is refreshed here so that it belongs to the unit returned.
    CalcMoveReach();
    return currentUnit_;
  }
}

void CBattleField::CalcMoveReach() {
  for (auto& row : reach_) {
    for (std::uint8_t& cell : row) cell = 0;
  }
  // With no unit picked yet, or with a castle or an off-board unit, reach_ stays all zero.
  if (orderIndex_ < 1) return;
  const CCard* unit = UnitAtEntry(GetOrderEntry(orderIndex_ - 1));
  if (!unit || unit->IsCastle() || !IsOnBoard(unit->GetRow(), unit->GetCol())) return;
  // Castles are excluded above; every other unit on the board is a servant or a ruler record.
  const CServant& mover = static_cast<const CServant&>(*unit);
  const int ur = mover.GetRow(), uc = mover.GetCol();
  const bool first = mover.GetSide() != 0;
  auto allowed = [&](int r, int c) {
    // Maps a board cell onto the unit's move pattern, where row 1, column 5 is the unit's own
    // cell, and a nonzero side mirrors both axes. A side 0 unit at (1,2) testing (2,3) checks
    // pattern (2,6); a side 1 unit checks (0,4).
    const int pr = first ? ur - r + 1 : r - ur + 1;
    const int pc = first ? uc - c + 5 : c - uc + 5;
    return pr >= 0 && pr <= 2 && pc >= 0 && pc <= 9 && mover.IsMoveCell(pr, pc);
  };
  reach_[ur][uc] = 1;
  // A cell is marked before it is pushed, so it is pushed at most once and the stack never holds
  // more than the board has cells.
  int stack[kBoardRows * kBoardCols][2];
  int top = 0;
  auto visitNeighbours = [&](int r, int c) {
    for (int dr = -1; dr <= 1; ++dr) {
      for (int dc = -1; dc <= 1; ++dc) {
        const int nr = r + dr, nc = c + dc;
        // Steps go to any of the eight neighbours, but the fill never passes through an occupied
        // cell.
        if ((dr == 0 && dc == 0) || !IsOnBoard(nr, nc) || reach_[nr][nc] || cells_[nr][nc].GetUnit())
          continue;
        if (!allowed(nr, nc)) continue;
        reach_[nr][nc] = 1;
        stack[top][0] = nr;
        stack[top][1] = nc;
        ++top;
      }
    }
  };
  visitNeighbours(ur, uc);
  while (top > 0) {
    --top;
    visitNeighbours(stack[top][0], stack[top][1]);
  }
}

void CBattleField::MoveUnit(int row, int col, int newRow, int newCol) {
  CCard* unit = IsOnBoard(row, col) ? cells_[row][col].GetUnit() : nullptr;
  bool moved = false;
  if (unit && IsOnBoard(newRow, newCol)) {
    CPlayer& side = SideOfUnit(*unit);
    for (int i = 0; i < side.GetServantListSize(); ++i) {
      if (side.GetServant(i) != unit) continue;
      side.MoveServant(i, newRow, newCol);
      moved = true;
      break;
    }
  }
  // A ruler or castle stays put, and so does its order entry.
  if (moved && orderIndex_ >= 1 && orderIndex_ <= order_.size()) {
    order_[orderIndex_ - 1u] = CellEntry(newRow, newCol);
  }
  RecalcBoard();
}

void CBattleField::SelectAttack(int slot, CCard* target) {
  // Does nothing until NextActingUnit has picked a unit.
  if (currentUnit_) SideOfUnit(*currentUnit_).SetAttack(currentUnit_, slot, target);
}
