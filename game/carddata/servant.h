#pragma once
// A servant or ruler card: a card with a movement pattern and a summon requirement.
#include <cstdint>

#include "game/carddata/card.h"

class CServant : public CCard {
 public:
  std::int32_t extraValue = 0;
  CardPattern movePattern{};
  std::uint8_t summonRequirement = 0;
  std::uint8_t extraByte = 0;

  bool InitFromMaster(const CServant& master, std::uint8_t sideValue);
  void ResetForSummon();
  void NoOp(std::int32_t) {}

  std::uint8_t GetSummonRequirement() const { return summonRequirement; }
  bool IsMoveCell(int r, int c) const { return IsPatternCellSet(movePattern, r, c); }
};
