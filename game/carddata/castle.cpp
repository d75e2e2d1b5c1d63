/*
 * Copies a master castle for one side, with its territory cells reduced to 0 or 1.
 */
#include "game/carddata/castle.h"

bool CCastle::InitFromMaster(const CCastle& master, std::uint8_t sideValue) {
  CCard::InitFromMaster(master, sideValue);
  territoryPattern = NormalisedPattern(master.territoryPattern);
  return true;
}
