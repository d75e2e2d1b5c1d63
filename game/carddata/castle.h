#pragma once
// A castle card: a card with the territory pattern it claims for its side.
#include <cstdint>

#include "game/carddata/card.h"

class CCastle : public CCard {
 public:
  CardPattern territoryPattern{};

  bool InitFromMaster(const CCastle& master, std::uint8_t sideValue);

  bool IsTerritoryCell(int r, int c) const { return IsPatternCellSet(territoryPattern, r, c); }
};
