/*
 * Copies a servant's own fields from its master record after the base copy, and sets the card's
 * action flags when it is summoned.
 */
#include "game/carddata/servant.h"

bool CServant::InitFromMaster(const CServant& master, std::uint8_t sideValue) {
  CCard::InitFromMaster(master, sideValue);
  extraValue = master.extraValue;
  movePattern = NormalisedPattern(master.movePattern);
  summonRequirement = master.summonRequirement;
  extraByte = master.extraByte;
  // MayAct and MayMove are cleared, so a fresh copy neither acts nor moves until ResetForSummon.
  flags = static_cast<std::uint16_t>(flags & ~(CardFlag::MayAct | CardFlag::MayMove));
  return true;
}

void CServant::ResetForSummon() {
  // Only a card with AbilityActsAtOnce may move and act on its summon turn; any other is only
  // Alive.
  flags = (currentAbilities & AbilityActsAtOnce) != 0
              ? static_cast<std::uint16_t>(CardFlag::Alive | CardFlag::MayMove | CardFlag::MayAct)
              : CardFlag::Alive;
}
