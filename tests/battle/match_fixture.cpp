/*
 * Provides shared card data and a scripted full match for tests. TestMasterData keeps its records
 * in tables whose pointers stay fixed, and MatchCards fills it and deals two 60-card decks.
 * PatternOf builds range and territory patterns, and BoardViolation checks a field's invariants.
 * HeadlessMatch plays the first side by simple rules and the second by the field's computer
 * routines, recording the first broken invariant with the name of its step.
 */
#include "tests/battle/match_fixture.h"

#include <set>
#include <utility>

#include "tests/battle/hit_fixture.h"

namespace kvrtest {

namespace {

// Each table is reserved to this capacity once, so it holds at most 64 records.
constexpr std::size_t kRoom = 64;

template <class T>
const T* Keep(std::vector<T>& table, const T& record) {
  // Pointers into the tables must never move.
  if (table.size() >= table.capacity()) std::abort();
  table.push_back(record);
  return &table.back();
}

CServant Servant(std::int32_t id, std::uint8_t kind, std::array<std::int16_t, 6> stats, std::int32_t mana,
                 CardPattern move, const CSkill* s0, const CSkill* s1, const CSkill* nature) {
  CServant s = MakeServant(id, stats, kind);
  s.name = "servant" + std::to_string(id);
  s.manaValue = mana;
  s.movePattern = move;
  // The second nature slot is always null.
  s.skills = {s0, s1};
  s.natures = {nature, nullptr};
  return s;
}

CCastle Castle(std::int32_t id, std::uint8_t kind, std::array<std::int16_t, 6> stats, std::int32_t mana,
               int element, CardPattern territory, const CSkill* skill) {
  CCastle c;
  c.cardId = id;
  c.name = "castle" + std::to_string(id);
  c.kind = kind;
  c.baseStats = stats;
  c.hp = stats[0];
  c.holdPoints = static_cast<std::uint8_t>(stats[4]);
  c.deathPoints = static_cast<std::uint8_t>(stats[5]);
  c.manaValue = mana;
  // One element slot, chosen by element, is set to 1.
  c.baseElements[static_cast<std::size_t>(element)] = 1;
  c.territoryPattern = territory;
  c.skills = {skill, nullptr};
  return c;
}

CSkill RangedSkill(const char* name, const Program& effect, const Program& cost, const Program& target,
                   CardPattern range, std::uint8_t maxUses = 0) {
  // Attribute is fixed to 1.
  CSkill s = MakeSkill(effect, cost, target, 1, maxUses, name);
  s.rangePattern = range;
  return s;
}

}  // namespace

TestMasterData::TestMasterData() {
  servants_.reserve(kRoom);
  skills_.reserve(kRoom);
  natures_.reserve(kRoom);
  castles_.reserve(kRoom);
  rulers_.reserve(kRoom);
}

const CSkill* TestMasterData::AddSkill(const CSkill& s) { return Keep(skills_, s); }
const CSkill* TestMasterData::AddNature(const CSkill& s) { return Keep(natures_, s); }
const CServant* TestMasterData::AddServant(const CServant& s) { return Keep(servants_, s); }
const CServant* TestMasterData::AddRuler(const CServant& s) { return Keep(rulers_, s); }
const CCastle* TestMasterData::AddCastle(const CCastle& s) { return Keep(castles_, s); }

CardPattern PatternOf(std::initializer_list<std::pair<int, int>> cells) {
  CardPattern p{};
  // Index r * kPatternCols + c; a cell listed twice is set again, and unlisted cells stay 0.
  for (const auto& [r, c] : cells) p[static_cast<std::size_t>(r * kPatternCols + c)] = 1;
  return p;
}

MatchCards::MatchCards() {
  // Shared target program of melee, ranged, drain, cannon and charge.
  const Program enemy = {1, 11, 0};
  const CSkill* melee =
      master.AddSkill(RangedSkill("melee", {253, 0, 0}, {}, enemy, PatternOf({{0, 4}, {1, 4}, {2, 4}})));
  const CSkill* ranged = master.AddSkill(RangedSkill("ranged", {253, 0, 16, 2, 0, 50, 85}, {4, 11, 1}, enemy,
                                                     PatternOf({{1, 1}, {1, 2}, {1, 3}, {0, 3}, {2, 3}})));
  const CSkill* area = master.AddSkill(
      RangedSkill("area", {253, 0, 11, 6, 0}, {4, 11, 3}, {2, 11, 0},
                  PatternOf({{0, 2}, {1, 2}, {2, 2}, {0, 3}, {1, 3}, {2, 3}, {0, 4}, {1, 4}}), 2));
  const CSkill* heal =
      master.AddSkill(RangedSkill("heal", {253, 105, 11, 8, 0}, {4, 11, 2}, {1, 10, 13},
                                  PatternOf({{0, 4}, {2, 4}, {0, 5}, {2, 5}, {1, 4}, {1, 6}})));
  const CSkill* drain = master.AddSkill(RangedSkill("drain", {253, 103, 0}, {}, enemy, PatternOf({{1, 4}})));
  const CSkill* cannon = master.AddSkill(RangedSkill("cannon", {253, 0, 11, 4, 0}, {}, enemy,
                                                     PatternOf({{0, 2}, {1, 1}, {1, 2}, {1, 3}, {2, 2}})));
  const CSkill* charge = master.AddSkill(RangedSkill("charge", {253, 0, 15, 2, 0, 30, 6, 7, 16, 5}, {}, enemy,
                                                     PatternOf({{1, 3}, {1, 4}, {0, 4}, {2, 4}})));
  const CSkill* guard = master.AddNature(MakeSkill({31, 7, 11, 2}, {}, {}, 1, 0, "guard"));
  const CSkill* dodge = master.AddNature(MakeSkill({53, 30}, {}, {}, 1, 0, "dodge"));
  const CSkill* ward = master.AddNature(MakeSkill({250, 1, 2, 2, 0, 31, 7, 12, 50}, {}, {}, 1, 0, "ward"));
  const CSkill* bounty = master.AddNature(MakeSkill({55, 59, 2}, {}, {}, 1, 0, "bounty"));

  const CardPattern step = PatternOf({{1, 4}, {0, 5}, {2, 5}, {0, 4}, {2, 4}});
  const CardPattern gallop = PatternOf({{1, 3}, {1, 4}, {0, 4}, {2, 4}, {0, 3}, {2, 3}, {1, 6}});
  std::vector<const CServant*> servants;
  // Arguments: id, kind, stats {HP, attack, defence, speed, hold, death}, mana value, move
  // pattern, two skills and a nature.
  servants.push_back(master.AddServant(Servant(1, 10, {30, 10, 5, 5, 0, 1}, 2, step, melee, nullptr, guard)));
  servants.push_back(master.AddServant(
      Servant(2, 13, {20, 8, 2, 6, 0, 1}, 3, PatternOf({{1, 4}, {0, 5}, {2, 5}}), melee, ranged, dodge)));
  CServant mage = Servant(3, 14, {18, 6, 2, 4, 0, 2}, 4, step, area, melee, ward);
  mage.baseElements[0] = 1;
  servants.push_back(master.AddServant(mage));
  servants.push_back(master.AddServant(Servant(4, 20, {22, 4, 3, 3, 0, 1}, 3, step, heal, melee, nullptr)));
  CServant rider = Servant(5, 15, {28, 11, 4, 8, 0, 2}, 4, gallop, charge, nullptr, bounty);
  rider.abilities = AbilityActsAtOnce;
  servants.push_back(master.AddServant(rider));
  CServant scale = Servant(6, 16, {35, 9, 6, 2, 0, 2}, 5, step, drain, melee, nullptr);
  scale.summonRequirement = 1;
  servants.push_back(master.AddServant(scale));

  std::vector<const CCastle*> castles;
  castles.push_back(master.AddCastle(Castle(1, 100, {40, 0, 8, 1, 1, 1}, 2, 0,
                                            PatternOf({{1, 4}, {1, 3}, {0, 4}, {2, 4}, {1, 6}}), nullptr)));
  castles.push_back(
      master.AddCastle(Castle(2, 101, {50, 0, 10, 1, 1, 1}, 1, 1,
                              PatternOf({{0, 3}, {1, 3}, {2, 3}, {0, 4}, {1, 4}, {2, 4}}), nullptr)));
  castles.push_back(master.AddCastle(
      Castle(3, 104, {30, 6, 4, 3, 1, 1}, 1, 2, PatternOf({{1, 4}, {1, 6}, {0, 5}, {2, 5}}), cannon)));

  // One ruler record serves both decks.
  CServant ruler = Servant(901, CardKind::Ruler, {50, 8, 6, 4, 1, 5}, 5, step, melee, area, guard);
  ruler.baseElements[0] = 2;
  const CServant* rulerRecord = master.AddRuler(ruler);

  for (CDeck* deck : {&first, &second}) {
    deck->ruler = rulerRecord;
    // 40 servant cards cycle ids 1 to 6 (ids 1 to 4 seven times, 5 and 6 six times); 20 castle
    // cards cycle ids 1 to 3 (7, 7 and 6 times).
    for (int i = 0; i < 40; ++i) deck->mainList.push_back(servants[static_cast<std::size_t>(i % 6)]);
    for (int i = 0; i < 20; ++i) deck->subList.push_back(castles[static_cast<std::size_t>(i % 3)]);
  }
  // The second deck now starts with servant id 4 (index 39 % 6 = 3) and ends with id 1.
  std::swap(second.mainList[0], second.mainList[39]);
}

// Returns empty when every check passes; otherwise the message of the last failed check, since
// later findings overwrite out.
std::string BoardViolation(const CBattleField& field, const int discarded[2], bool countCards) {
  std::set<std::pair<int, int>> taken;
  std::string out;
  auto occupy = [&](const CCard& unit) {
    // A second unit in a cell is reported, as is an on-board unit whose cell does not point back
    // to it; off-board coordinates skip the cell lookup.
    if (!taken.insert({unit.GetRow(), unit.GetCol()}).second) {
      out = "two units in cell " + std::to_string(unit.GetRow()) + "," + std::to_string(unit.GetCol());
    }
    if (unit.GetRow() < kBoardRows && unit.GetCol() < kBoardCols &&
        field.GetCell(unit.GetRow(), unit.GetCol()).GetUnit() != &unit) {
      out = "a living unit is not in its cell";
    }
  };
  for (const CPlayer* side : {&field.GetFirstPlayer(), &field.GetSecondPlayer()}) {
    for (int i = 0; i < side->GetServantListSize(); ++i) {
      if (side->GetServant(i)->HasFlag(CardFlag::Alive)) occupy(*side->GetServant(i));
    }
    for (int i = 0; i < side->GetCastleListSize(); ++i) {
      if (side->GetCastle(i)->HasFlag(CardFlag::Alive)) occupy(*side->GetCastle(i));
    }
    // The ruler is checked whether alive or not, since a dead ruler keeps its cell.
    occupy(*side->GetRuler());
    if (side->GetHandSize() > kHandLimit) out = "a hand holds more than 8";
    for (int e = 0; e < kElementSlots; ++e) {
      if (side->GetElementResource(e) < 0) out = "an element count below zero";
    }
  }
  // Index 1 counts first-side cells (positive) and index 0 second-side cells, matching side
  // values.
  int land[2] = {0, 0};
  for (int r = 0; r < kBoardRows; ++r) {
    for (int c = 0; c < kBoardCols; ++c) {
      const int t = field.GetCell(r, c).GetTerritory();
      if (t > 0) ++land[1];
      if (t < 0) ++land[0];
    }
  }
  if (land[1] != field.GetFirstLandSize() || land[0] != field.GetSecondLandSize() ||
      land[1] != field.GetFirstPlayer().GetLandSize() || land[0] != field.GetSecondPlayer().GetLandSize()) {
    out = "land sizes differ from the cells";
  }
  // Index 0 is the second side and 1 the first, as in discarded.
  const CDeck* decks[2] = {field.GetSecondDeck(), field.GetFirstDeck()};
  const CPlayer* sides[2] = {&field.GetSecondPlayer(), &field.GetFirstPlayer()};
  for (int s = 0; countCards && s < 2; ++s) {
    const CPlayer& p = *sides[s];
    const int held = p.GetPileSize() + p.GetHandSize() + p.GetServantListSize() + p.GetCastleListSize();
    // Pile, hand and both board lists plus the discarded cards must equal the deck's pile size; a
    // side without a deck is skipped.
    if (decks[s] && held + discarded[s] != decks[s]->GetPileSize()) out = "cards not conserved";
  }
  return out;
}

HeadlessMatch::HeadlessMatch(CBattleField& field, const CDeck& first, const CDeck& second)
    : field_(field), firstDeck_(first), secondDeck_(second) {}

bool HeadlessMatch::Over() const {
  return field_.GetFirstPlayer().GetScore() >= 10 || field_.GetSecondPlayer().GetScore() >= 10;
}

void HeadlessMatch::Check(const char* step) {
  // Only the first violation is kept, prefixed with its step; afterStep still runs on every check.
  if (violation_.empty()) {
    const std::string v = BoardViolation(field_, discarded_, countCards);
    if (!v.empty()) violation_ = std::string(step) + ": " + v;
  }
  if (afterStep) afterStep(step);
}

void HeadlessMatch::OpeningDraw() {
  // Up to 10 deals of kHandLimit cards. While CheckFirstHandCastle returns true, the dealt hand,
  // sized before that call, is counted as the first side's discards and dealt again.
  for (int attempt = 0; attempt < 10; ++attempt) {
    for (int i = 0; i < kHandLimit; ++i) field_.FirstPlayerDraw();
    const int size = field_.GetFirstPlayer().GetHandSize();
    if (!field_.CheckFirstHandCastle()) break;
    discarded_[1] += size;
  }
  // The computer draws only after the first side's hand is settled.
  field_.CpuDrawOpeningHand();
}

void HeadlessMatch::FirstPlaceCastle() {
  CPlayer& p = field_.GetFirstPlayer();
  if (!field_.CanPlaceCastle(true)) return;
  for (int i = 0; i < p.GetHandSize(); ++i) {
    if (!p.GetHandCard(i)->IsCastle()) continue;
    // One castle per call: the first castle card goes to the first cell PlaceCastleAt accepts,
    // scanning columns from 9 down and rows 0 to 2.
    for (int c = kBoardCols - 1; c >= 0; --c) {
      for (int r = 0; r < kBoardRows; ++r) {
        if (field_.PlaceCastleAt(true, i, r, c)) return;
      }
    }
  }
}

void HeadlessMatch::FirstSummon() {
  CPlayer& p = field_.GetFirstPlayer();
  for (int i = 0; i < p.GetHandSize();) {
    bool done = false;
    for (int c = kBoardCols - 1; c >= 0 && !done && field_.CanSummon(true, i); --c) {
      for (int r = 0; r < kBoardRows && !done; ++r) done = field_.SummonAt(true, i, r, c);
    }
    // After a successful summon i stays put, so the same index is tried again. i advances only
    // when no cell takes the card or CanSummon refuses it.
    if (!done) ++i;
  }
}

void HeadlessMatch::RunAttack() {
  // Each false return is one hit and gets a Check; after the 42nd such return the attack is
  // reported as endless and abandoned.
  for (int hits = 0; !field_.AttackStep(); ++hits) {
    Check("hit");
    if (hits > 40 && violation_.empty()) violation_ = "an attack that does not end";
    if (hits > 40) break;
  }
}

void HeadlessMatch::FirstActUnit(CCard& unit) {
  CPlayer& p = field_.GetFirstPlayer();
  const int ur = unit.GetRow(), uc = unit.GetCol();
  bool attacked = false;
  // Scans from column 9 down and attacks the first hittable unit that some slot can reach, afford
  // and target, trying slot 1 before slot 0.
  for (int c = kBoardCols - 1; c >= 0 && !attacked && unit.HasFlag(CardFlag::MayAct); --c) {
    for (int r = 0; r < kBoardRows && !attacked; ++r) {
      CCard* other = field_.GetCell(r, c).GetUnit();
      if (!other || !field_.CanBeHit(*other)) continue;
      // First-side pattern coordinates: a unit at (1,4) and a target at (1,3) give pr 1, pc 6;
      // anything outside 0..2 by 0..10 is out of reach.
      const int pr = r - ur + 1, pc = 5 - (c - uc);
      if (pr < 0 || pr > 2 || pc < 0 || pc > 10) continue;
      for (const int slot : {1, 0}) {
        const CSkill* skill = unit.GetSkill(slot);
        if (!skill || !skill->IsInRange(pr, pc) || !field_.CheckSkillCost(&unit, slot, &p) ||
            !field_.CheckSkillTarget(&unit, slot, other)) {
          continue;
        }
        field_.SelectAttack(slot, other);
        RunAttack();
        attacked = true;
        break;
      }
    }
  }
  // RecalcBoard runs after the attack so a dead unit is seen; for a living unit, CalcMoveReach
  // must fill reach before IsReachable is read.
  field_.RecalcBoard();
  if (!unit.HasFlag(CardFlag::Alive)) return;
  field_.CalcMoveReach();
  if (!unit.HasFlag(CardFlag::MayMove)) return;
  // Moves to the first reachable cell, again scanning from column 9 down.
  for (int c = kBoardCols - 1; c >= 0; --c) {
    for (int r = 0; r < kBoardRows; ++r) {
      if (!field_.IsReachable(r, c)) continue;
      field_.MoveUnit(unit.GetRow(), unit.GetCol(), r, c);
      return;
    }
  }
}

void HeadlessMatch::CpuStep(const char* step, void (CBattleField::*op)()) {
  CPlayer& cpu = field_.GetSecondPlayer();
  // Counts and list sizes are taken before op runs, so only what it adds is inspected. A new
  // castle is reported when the count was already at the limit for the land before the call, and
  // any new castle or servant in column 9 is reported.
  const int castlesBefore = cpu.GetCastleCount();
  const int limitBefore = CBattleField::CastleLimitForLand(field_.GetSecondLandSize());
  const int castleList = cpu.GetCastleListSize(), servantList = cpu.GetServantListSize();
  (field_.*op)();
  if (cpu.GetCastleCount() > castlesBefore && castlesBefore >= limitBefore && violation_.empty()) {
    violation_ = std::string(step) + ": a castle at the limit";
  }
  for (int i = castleList; i < cpu.GetCastleListSize(); ++i) {
    if (cpu.GetCastle(i)->GetCol() == 9 && violation_.empty()) violation_ = std::string(step) + ": column 9";
  }
  for (int i = servantList; i < cpu.GetServantListSize(); ++i) {
    if (cpu.GetServant(i)->GetCol() == 9 && violation_.empty()) violation_ = std::string(step) + ": column 9";
  }
  Check(step);
}

void HeadlessMatch::UnitActions() {
  field_.BuildActionOrder();
  Check("order");
  while (!Over()) {
    CCard* unit = field_.NextActingUnit();
    if (!unit) return;
    // Units of side 0 are the computer's. CpuActUnit returns true only when it chose an attack,
    // which RunAttack then resolves.
    if (unit->GetSide() != 0) {
      FirstActUnit(*unit);
    } else if (field_.CpuActUnit()) {
      RunAttack();
      field_.RecalcBoard();
      // Move reach is recalculated only for a unit that is still alive.
      if (unit->HasFlag(CardFlag::Alive)) field_.CalcMoveReach();
    }
    Check("unit");
  }
}

MatchResult HeadlessMatch::Play(int turnCap) {
  MatchResult result;
  field_.StartBattle(&firstDeck_, &secondDeck_);
  Check("start");
  OpeningDraw();
  Check("opening draw");
  // A turn runs castles, upkeep, summons, unit actions, end of turn and draws, testing Over
  // between phases. turns counts completed turns, since a break skips the increment.
  for (; result.turns < turnCap && violation_.empty(); ++result.turns) {
    if (Over()) break;
    FirstPlaceCastle();
    Check("castles");
    CpuStep("computer castles", &CBattleField::CpuPlaceCastles);
    if (Over()) break;
    field_.FirstPlayerUpkeep();
    field_.SecondPlayerUpkeep();
    Check("upkeep");
    if (Over()) break;
    FirstSummon();
    Check("summon");
    CpuStep("computer summon", &CBattleField::CpuSummonServants);
    if (Over()) break;
    UnitActions();
    if (Over()) break;
    field_.EndTurn();
    Check("end of turn");
    field_.FirstPlayerDraw();
    field_.CpuDraw();
    Check("draw");
  }
  // winner is 1 for the first side and 0 for the second; with neither at 10 it keeps its default.
  if (field_.GetFirstPlayer().GetScore() >= 10) {
    result.winner = 1;
  } else if (field_.GetSecondPlayer().GetScore() >= 10) {
    result.winner = 0;
  }
  result.violation = violation_;
  return result;
}

}  // namespace kvrtest
