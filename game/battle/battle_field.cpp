/*
 * Keeps the 3 x 10 board in step with both sides. StartBattle clears the cells and sets up both
 * players. RecalcBoard rebuilds the grid of unit pointers from each side's living servants and
 * castles and its ruler, then recomputes territory and land sizes. Territory is a signed counter
 * per cell: ClaimCell adds one for a nonzero side value and subtracts one for zero, so overlapping
 * claims of both sides cancel. Placing a castle and summoning both require an on-board, owned,
 * empty cell, and both rebuild the board after a success. Order entries encode a cell as col * 3 +
 * row.
 */
#include "game/battle/battle_field.h"

namespace {

// Upper land size of each castle limit 1..11; 30 cells or more allow 12.
constexpr int kLandForLimit[] = {4, 6, 9, 13, 14, 15, 16, 19, 23, 25, 29};

}  // namespace

CBattleField::CBattleField() {
  // One order entry at most per cell, so 30 are reserved.
  order_.reserve(kBoardRows * kBoardCols);
  orderUnits_.reserve(kBoardRows * kBoardCols);
}

void CBattleField::StartBattle(const CDeck* firstDeck, const CDeck* secondDeck) {
  for (auto& row : cells_) {
    for (BoardCell& cell : row) cell.Clear();
  }
  firstPlayer_.Init(firstDeck, 1);
  secondPlayer_.Init(secondDeck, 0);
  firstDeck_ = firstDeck;
  secondDeck_ = secondDeck;
  // An attack cut off by the end of the last match must not go on in this one.
  attackScan_ = 0;
  userDeathCounted_ = false;
  RecalcBoard();
}

void CBattleField::RecalcBoard() {
  firstLand_ = secondLand_ = 0;
  firstPlayer_.Recount();
  secondPlayer_.Recount();
  // The grid is cleared before rebuilding because units may have moved or died, which would leave
  // stale unit pointers and old territory counts behind.
  for (auto& row : cells_) {
    for (BoardCell& cell : row) cell.Clear();
  }
  auto put = [this](CCard& unit) {
    if (IsOnBoard(unit.GetRow(), unit.GetCol())) cells_[unit.GetRow()][unit.GetCol()].SetUnit(&unit);
  };
  for (CPlayer* side : {&firstPlayer_, &secondPlayer_}) {
    for (CServant& s : side->servants) {
      if (s.HasFlag(CardFlag::Alive)) put(s);
    }
    for (CCastle& c : side->castles) {
      if (c.HasFlag(CardFlag::Alive)) put(c);
    }
    // The ruler is placed whether or not it is alive, so a dead ruler keeps its cell. A unit put
    // later into an occupied cell replaces the earlier one.
    put(*side->GetRuler());
  }
  ApplyTerritory();
  for (const auto& row : cells_) {
    for (const BoardCell& cell : row) {
      if (cell.GetTerritory() > 0) ++firstLand_;
      if (cell.GetTerritory() < 0) ++secondLand_;
    }
  }
  firstPlayer_.SetLandSize(firstLand_);
  secondPlayer_.SetLandSize(secondLand_);
  // The current unit is looked up again from the previous order entry because the cell pointers
  // were just rebuilt. A removed entry gives nullptr.
  if (orderIndex_ >= 1) currentUnit_ = UnitAtEntry(GetOrderEntry(orderIndex_ - 1));
}

void CBattleField::ApplyTerritory() {
  for (int r = 0; r < kBoardRows; ++r) {
    for (int c = 0; c < kBoardCols; ++c) {
      const CCard* unit = cells_[r][c].GetUnit();
      if (!unit) continue;
      const std::uint8_t side = unit->GetSide();
      // A ruler claims its own cell and the four cells next to it.
      if (unit->IsRuler()) {
        ClaimCell(r, c, side);
        ClaimCell(r - 1, c, side);
        ClaimCell(r + 1, c, side);
        ClaimCell(r, c + 1, side);
        ClaimCell(r, c - 1, side);
      } else if (unit->IsCastle() && unit != firstPlayer_.GetRuler() && unit != secondPlayer_.GetRuler()) {
        // Only castle-list units are castle records; a ruler record with a castle's kind is not.
        const CCastle& castle = static_cast<const CCastle&>(*unit);
        // The castle pattern is a 3 x 11 grid centred on (1, 5).
        for (int k = -1; k <= 1; ++k) {
          for (int l = -5; l <= 5; ++l) {
            // The first player lays the pattern turned by half a turn.
            const bool set =
                side == 0 ? castle.IsTerritoryCell(1 + k, 5 + l) : castle.IsTerritoryCell(1 - k, 5 - l);
            // With side 0, k = -1 and l = 2 read pattern cell (0, 7) and claim (r - 1, c + 2). The
            // other side reads (2, 3) for the same board cell.
            if (set) ClaimCell(r + k, c + l, side);
          }
        }
      }
    }
  }
}

void CBattleField::ClaimCell(int row, int col, std::uint8_t sideValue) {
  // Claims off the board are dropped, so a unit near an edge claims fewer cells.
  if (!IsOnBoard(row, col)) return;
  if (sideValue != 0) {
    cells_[row][col].IncTerritory();
  } else {
    cells_[row][col].DecTerritory();
  }
}

// Returns the first limit whose land bound covers landSize. Land 10 passes 4, 6 and 9 and stops at
// 13, giving limit 4. Land 0 gives 1, land 29 gives 11, and land 30 gives 12.
int CBattleField::CastleLimitForLand(int landSize) {
  for (int i = 0; i < static_cast<int>(std::size(kLandForLimit)); ++i) {
    if (landSize <= kLandForLimit[i]) return i + 1;
  }
  return 12;
}

bool CBattleField::IsOwnCell(bool side, int row, int col) const {
  const std::int16_t t = cells_[row][col].GetTerritory();
  return side ? t > 0 : t < 0;
}

bool CBattleField::HasEmptyOwnCell(bool side) const {
  for (int r = 0; r < kBoardRows; ++r) {
    for (int c = 0; c < kBoardCols; ++c) {
      if (IsOwnCell(side, r, c) && !cells_[r][c].GetUnit()) return true;
    }
  }
  return false;
}

bool CBattleField::CanPlaceCastle(bool side) const {
  const int land = side ? firstLand_ : secondLand_;
  const auto count = static_cast<unsigned>(SideOf(side).GetCastleCount());
  return count < static_cast<unsigned>(CastleLimitForLand(land)) && HasEmptyOwnCell(side);
}

bool CBattleField::PlaceCastleAt(bool side, int handIndex, int row, int col) {
  // IsOwnCell does not check bounds, so the IsOnBoard test must come first.
  if (!IsOnBoard(row, col) || !IsOwnCell(side, row, col) || cells_[row][col].GetUnit()) return false;
  // A hand index or card that is no castle is refused here rather than read past.
  if (!SideOf(side).PlaceCastle(handIndex, row, col)) return false;
  RecalcBoard();
  return true;
}

bool CBattleField::CanSummon(bool side, int handIndex) const {
  return SideOf(side).CanSummon(handIndex) == kSummonAllowed && HasEmptyOwnCell(side);
}

bool CBattleField::SummonAt(bool side, int handIndex, int row, int col) {
  if (!IsOnBoard(row, col) || !IsOwnCell(side, row, col) || cells_[row][col].GetUnit()) return false;
  if (!SideOf(side).SummonUnit(handIndex, row, col)) return false;
  RecalcBoard();
  return true;
}

// Entry 7 decodes to row 1, col 2. Entries 30 to 254 fall off the board and give nullptr, like
// kOrderRemoved.
CCard* CBattleField::UnitAtEntry(std::uint8_t entry) const {
  if (entry == kOrderRemoved) return nullptr;
  const int row = entry % 3, col = entry / 3;
  return IsOnBoard(row, col) ? cells_[row][col].GetUnit() : nullptr;
}
