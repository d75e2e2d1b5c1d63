/*
 * Keeps the state of one side of a match and the operations that change it. Init zeroes every
 * counter and list, then builds the ruler. Recount, followed by RecalcIncome, rebuilds hold
 * points, castle income and element levels from the living units, and EndTurnReset calls Recount
 * after re-enabling those units. The hand is two parallel vectors that AppendToHand and
 * RemoveFromHand keep the same length, so each card's pile-of-origin flag stays beside it. Placing
 * a castle adds to castle income and production at once, but income and element levels only follow
 * at the next RecalcIncome.
 */
#include "game/battle/player.h"

#include <algorithm>

#include "game/carddata/master_data.h"
#include "platform/random.h"

namespace {
// Only the first six of the element slots are summed from castles and the ruler; RecalcIncome
// copies the other slots from elementProduction unchanged.
constexpr int kSixElements = 6;
}  // namespace

// Every counter, list and element array is reset, so calling Init again on the same side keeps
// nothing from the previous match.
void CPlayer::Init(const CDeck* deck, std::uint8_t side) {
  if (deck) {
    CopyCards(*deck);
  } else {
    mainList.clear();
    subList.clear();
    ruler = nullptr;
  }
  mana = holdPoints = pointsWon = income = castleIncome = deadUnitCount = livingCastleCount = 0;
  specialCounter = 0;
  castles.clear();
  servants.clear();
  hand_.clear();
  handFromSub_.clear();
  elementResources = {};
  elementProduction = {};
  elementBonus = {};
  rulerUnit = CServant();
  // With no ruler record the unit stays default-built, but its side, position and the starting
  // mana below are still set from it.
  if (const CServant* record = CDeck::GetRuler()) rulerUnit.InitFromMaster(*record, side);
  rulerUnit.side = side;
  // Side 0 starts at column 9 and any other side at column 0, both in row 1.
  rulerUnit.SetPosition(1, side != 0 ? 0 : 9);
  mana = rulerUnit.GetCost();
}

// Dead servants and castles stay in the deques but add nothing to hold points, castle count,
// income or production.
void CPlayer::Recount() {
  holdPoints = rulerUnit.GetHoldPoints();
  for (const CServant& s : servants) {
    if (s.HasFlag(CardFlag::Alive)) holdPoints += s.GetHoldPoints();
  }
  livingCastleCount = 0;
  castleIncome = 0;
  std::fill(elementProduction.begin(), elementProduction.begin() + kSixElements, 0);
  for (const CCastle& c : castles) {
    if (!c.HasFlag(CardFlag::Alive)) continue;
    holdPoints += c.GetHoldPoints();
    ++livingCastleCount;
    castleIncome += c.GetCost();
    // Each living castle adds its value for each element, e.g. two castles with 1 and 2 in element
    // 0 give production 3.
    for (int i = 0; i < kSixElements; ++i) elementProduction[Slot(i)] += c.GetElement(i);
  }
  RecalcIncome();
}

// Element levels are production, plus the bonus that AddElement accumulates, plus the ruler's
// share; income is exactly castleIncome.
void CPlayer::RecalcIncome() {
  income = castleIncome;
  elementResources = elementProduction;
  for (int i = 0; i < kSixElements; ++i) {
    elementResources[Slot(i)] = SaturatingAdd(elementResources[Slot(i)], elementBonus[Slot(i)]);
    const int rulerValue = rulerUnit.GetElement(i);
    // The ruler adds its value minus one only from 2 up: a value of 3 adds 2, and a value of 1
    // adds nothing.
    if (rulerValue >= 2) elementResources[Slot(i)] = SaturatingAdd(elementResources[Slot(i)], rulerValue - 1);
    // A castle lost after a skill took the element must not leave the level below zero.
    elementResources[Slot(i)] = std::max(elementResources[Slot(i)], 0);
  }
}

// Dead units keep their selection and flags; the ruler regains MayAct but not MayMove.
void CPlayer::EndTurnReset() {
  for (CServant& s : servants) {
    if (!s.HasFlag(CardFlag::Alive)) continue;
    s.ClearSelection();
    s.SetFlags(CardFlag::MayMove | CardFlag::MayAct);
  }
  for (CCastle& c : castles) {
    if (!c.HasFlag(CardFlag::Alive)) continue;
    c.ClearSelection();
    c.SetFlags(CardFlag::MayMove | CardFlag::MayAct);
  }
  rulerUnit.SetFlags(CardFlag::MayAct);
  Recount();
}

void CPlayer::AppendToHand(const CCard* card, bool castleRecord) {
  hand_.push_back(card);
  handFromSub_.push_back(castleRecord);
}

void CPlayer::RemoveFromHand(std::size_t i) {
  hand_.erase(hand_.begin() + static_cast<std::ptrdiff_t>(i));
  handFromSub_.erase(handFromSub_.begin() + static_cast<std::ptrdiff_t>(i));
}

const CServant* CPlayer::HandServant(int i) const {
  if (!InHand(i) || handFromSub_[Slot(i)] || !hand_[Slot(i)]->IsServant()) return nullptr;
  return static_cast<const CServant*>(hand_[Slot(i)]);
}

const CCastle* CPlayer::HandCastle(int i) const {
  if (!InHand(i) || !handFromSub_[Slot(i)] || !hand_[Slot(i)]->IsCastle()) return nullptr;
  return static_cast<const CCastle*>(hand_[Slot(i)]);
}

// The origin pile is inferred from the sub pile's count: if it shrank, the card came from the
// castle pile. A full hand or a failed draw leaves the hand unchanged and gives nullptr.
const CCard* CPlayer::DrawCard() {
  if (GetHandSize() >= kHandLimit) return nullptr;
  const int subBefore = GetSubCount();
  const CCard* card = DrawRandomCard();
  if (!card) return nullptr;
  AppendToHand(card, GetSubCount() < subBefore);
  return card;
}

CCastle* CPlayer::PlaceCastle(int handIndex, int row, int col) {
  const CCastle* record = HandCastle(handIndex);
  if (!record) return nullptr;
  CCastle& castle = castles.emplace_back();
  castle.InitFromMaster(*record, rulerUnit.GetSide());
  castle.SetPosition(static_cast<std::uint8_t>(row), static_cast<std::uint8_t>(col));
  castleIncome += castle.GetCost();
  for (int i = 0; i < kSixElements; ++i) elementProduction[Slot(i)] += castle.GetElement(i);
  RemoveFromHand(Slot(handIndex));
  ++livingCastleCount;
  return &castle;
}

// The checks run in a fixed order that decides the code: an index outside the hand, then mana
// (read for any card kind), then the losses requirement, then not being a servant, then element
// needs. A need of 0 is never compared; a need of 2 with level 1 gives kSummonNoElement.
int CPlayer::CanSummon(int handIndex) const {
  if (!InHand(handIndex)) return kSummonNoCard;
  const CCard& card = *hand_[Slot(handIndex)];
  if (mana < card.GetCost()) return kSummonRefused;
  const CServant* servant = HandServant(handIndex);
  if (servant && deadUnitCount < servant->GetSummonRequirement()) return kSummonRefused;
  if (!servant) return kSummonRefused;
  for (int i = 0; i < kSixElements; ++i) {
    const int need = card.GetElement(i);
    if (need != 0 && need > elementResources[Slot(i)]) return kSummonNoElement;
  }
  return kSummonAllowed;
}

// Summoning spends mana and consumes losses equal to the summon requirement; the hand entry is
// removed only after the unit is built from its record.
CServant* CPlayer::SummonUnit(int handIndex, int row, int col) {
  if (CanSummon(handIndex) != kSummonAllowed) return nullptr;
  const CServant& record = *HandServant(handIndex);
  mana -= record.GetCost();
  deadUnitCount -= record.GetSummonRequirement();
  CServant& unit = servants.emplace_back();
  unit.InitFromMaster(record, rulerUnit.GetSide());
  unit.ResetForSummon();
  unit.SetPosition(static_cast<std::uint8_t>(row), static_cast<std::uint8_t>(col));
  RemoveFromHand(Slot(handIndex));
  return &unit;
}

void CPlayer::MoveServant(int i, int row, int col) {
  CServant* s = GetServant(i);
  if (!s) return;
  s->SetPosition(static_cast<std::uint8_t>(row), static_cast<std::uint8_t>(col));
  s->ToggleFlags(CardFlag::MayMove);
}

// The unit is matched by address among the servants, then the castles, then the ruler; an address
// that matches none of them selects nothing.
void CPlayer::SetAttack(CCard* unit, int slot, CCard* target) {
  auto select = [&](CCard& u) {
    u.SetSelection(u.GetSkill(slot), target);
    u.ToggleFlags(CardFlag::MayAct);
  };
  for (CServant& s : servants) {
    if (&s == unit) return select(s);
  }
  for (CCastle& c : castles) {
    if (&c == unit) return select(c);
  }
  if (unit == &rulerUnit) select(rulerUnit);
}

// The card comes back as a fresh master record looked up by cardId and marked as drawn from the
// main pile, so changes made on the board are not carried into the hand.
bool CPlayer::ReturnToHand(const CCard* card) {
  if (GetHandSize() >= kHandLimit) return false;
  if (card && card->IsServant() && CMasterData::Instance) {
    if (const CServant* record = CMasterData::Instance->ServantById(card->cardId))
      AppendToHand(record, false);
  }
  return true;
}

void CPlayer::DiscardCard(const CCard* card) {
  const auto it = std::find(hand_.begin(), hand_.end(), card);
  if (it != hand_.end()) RemoveFromHand(static_cast<std::size_t>(it - hand_.begin()));
}

void CPlayer::RemoveFromMainPile(const CCard* card) {
  const auto it = std::find(mainList.begin(), mainList.end(), card);
  if (it != mainList.end()) mainList.erase(it);
}

void CPlayer::RemoveFromSubPile(const CCard* card) {
  const auto it = std::find(subList.begin(), subList.end(), card);
  if (it != subList.end()) subList.erase(it);
}

// The discard adds kHandLimit losses, whatever the hand's size.
bool CPlayer::DiscardHandWithoutCastle() {
  const bool anyCastle =
      std::any_of(hand_.begin(), hand_.end(), [](const CCard* c) { return c->IsCastle(); });
  if (anyCastle) return false;
  AddLosses(kHandLimit);
  hand_.clear();
  handFromSub_.clear();
  return true;
}

void CPlayer::AddElement(int i, std::int32_t n) {
  if (!InElements(i)) return;
  // A level is never below zero: a loss takes what the side has and no more.
  n = std::max(n, -std::max(elementResources[Slot(i)], 0));
  elementBonus[Slot(i)] = SaturatingAdd(elementBonus[Slot(i)], n);
  elementResources[Slot(i)] = SaturatingAdd(elementResources[Slot(i)], n);
}

// Only the current level changes, not the bonus, so the next RecalcIncome drops this amount.
void CPlayer::AddElementResource(int i, std::int32_t n) {
  if (InElements(i)) elementResources[Slot(i)] = SaturatingAdd(elementResources[Slot(i)], n);
}

void CPlayer::ClearCastles() {
  castles.clear();
  castleIncome = 0;
  std::fill(elementProduction.begin(), elementProduction.begin() + kSixElements, 0);
}

void CPlayer::RefreshUnits(std::int32_t n) {
  Recount();
  for (CServant& s : servants) s.NoOp(n);
  rulerUnit.NoOp(n);
}

// Picks uniformly among the main-pile cards whose value in element e is positive, and moves that
// card into the hand.
void CPlayer::DrawCardOfElement(int e) {
  if (GetHandSize() >= kHandLimit) return;
  std::vector<std::size_t> fitting;
  for (std::size_t i = 0; i < mainList.size(); ++i) {
    if (mainList[i]->GetElement(e) > 0) fitting.push_back(i);
  }
  if (fitting.empty()) return;
  const std::size_t pick = fitting[static_cast<unsigned>(plat::Rand()) % fitting.size()];
  AppendToHand(mainList[pick], false);
  mainList.erase(mainList.begin() + static_cast<std::ptrdiff_t>(pick));
}

// Only rarities 1 and 2 are limited to one living copy per side, matched by cardId.
bool CPlayer::UniqueRarityTaken(const CCard& card) const {
  if (card.GetRarity() != 1 && card.GetRarity() != 2) return false;
  return std::any_of(servants.begin(), servants.end(), [&](const CServant& s) {
    return s.HasFlag(CardFlag::Alive) && s.cardId == card.cardId;
  });
}

bool CPlayer::AddServantById(std::int32_t id) {
  const CServant* record = CMasterData::Instance ? CMasterData::Instance->ServantById(id) : nullptr;
  if (!record || !record->IsServant() || UniqueRarityTaken(*record)) return false;
  servants.emplace_back().InitFromMaster(*record, rulerUnit.GetSide());
  return true;
}

// Stores a copy of the given card itself rather than a fresh master record.
bool CPlayer::AddServantCard(const CServant& card) {
  // The board takes a unit of a castle kind for a castle record.
  if (!card.IsServant() || UniqueRarityTaken(card)) return false;
  servants.push_back(card);
  return true;
}

// Only the first servant in hand whose cardId matches is placed, and no mana or losses are paid
// for it.
bool CPlayer::SummonFreeFromHand(const CCard& card, std::uint8_t side) {
  for (int i = 0; i < GetHandSize(); ++i) {
    const CServant* record = HandServant(i);
    if (!record || record->cardId != card.cardId) continue;
    CServant& unit = servants.emplace_back();
    unit.InitFromMaster(*record, side);
    unit.ResetForSummon();
    RemoveFromHand(Slot(i));
    break;
  }
  return true;
}
