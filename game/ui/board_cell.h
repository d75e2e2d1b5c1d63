#pragma once
// One cell of the 3 x 10 board: its territory, the unit on it with its values and
// hit-point gauge, the marks of reach, range and patterns, and the clicks that place,
// summon, move and attack.
#include <cstdint>

#include "game/ui/widget.h"

// Segments of the 12-segment hit-point gauge lit for `hp` of `maxHp`: one more than its
// whole twelfths of the maximum, all twelve from eleven twelfths on; none below one twelfth
// or without a maximum.
int LitGaugeSegments(std::int32_t hp, std::uint16_t maxHp);

class CBoardCellWidget : public CCardWidget {
 public:
  // The cell hovered last, shared by all cells; kept when the mouse leaves the board.
  static inline std::int32_t HoveredCellId = 0;

  void Refresh() override;
  std::int32_t OnLeftClick() override;
  std::int32_t OnRightClick() override;
  std::int32_t OnHover() override;
  void DrawOverlay(std::uint8_t alpha) override;

  // The id is column x 3 + row.
  int Row() const { return GetId() % 3; }
  int Col() const { return GetId() / 3; }
  // The board mark over this cell (a map image), or -1: a skill's range, a unit's
  // movement or territory, or the land a held castle would claim.
  std::int32_t MarkImage() const;

 private:
  // An id that names no cell leaves the widget with nothing to show or do.
  bool OnBoardCell() const;
  void DrawUnit(const CCard& unit, float px, float py, std::uint8_t alpha) const;
};
