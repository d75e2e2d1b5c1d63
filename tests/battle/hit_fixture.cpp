/*
 * Builds skill and servant records and implements two fixtures. HitFixture gives each player one
 * servant. It resolves a hit by refilling the turn skill list from the attacker and defender and
 * handing that list to COneTurn. FieldFixture places rulers, servants and castles on a live
 * CBattleField, calling RecalcBoard after each change so that cells and territory follow the
 * sides' lists.
 */
#include "tests/battle/hit_fixture.h"

namespace kvrtest {

CSkill MakeSkill(const Program& effect, const Program& cost, const Program& target, std::uint8_t attribute,
                 std::uint8_t maxUses, const char* name) {
  CSkill s;
  s.name = name;
  s.effectProgram = effect;
  s.costSentence = cost;
  s.targetSentence = target;
  s.attribute = attribute;
  s.maxUses = maxUses;
  return s;
}

CServant MakeServant(std::int32_t id, std::array<std::int16_t, 6> stats, std::uint8_t kind) {
  CServant s;
  s.cardId = id;
  s.name = "servant";
  s.kind = kind;
  s.baseStats = stats;
  s.stats = stats;
  // HP starts full at stats[0]; hold and death points are stats[4] and stats[5], narrowed to one
  // byte.
  s.hp = stats[0];
  s.holdPoints = static_cast<std::uint8_t>(stats[4]);
  s.deathPoints = static_cast<std::uint8_t>(stats[5]);
  // Only Alive is set, so callers add MayMove or MayAct themselves.
  s.flags = CardFlag::Alive;
  return s;
}

// Side values are 1 for the first player and 0 for the second, as in FieldFixture.
HitFixture::HitFixture() {
  first.rulerUnit.side = 1;
  second.rulerUnit.side = 0;
  attacker = &first.servants.emplace_back(MakeServant(1, {30, 12, 5, 7, 2, 3}));
  attacker->side = 1;
  defender = &second.servants.emplace_back(MakeServant(2, {25, 9, 4, 6, 1, 2}));
  defender->side = 0;
}

// A deque keeps earlier skills in place as more are added, so the returned pointers stay valid.
CSkill* HitFixture::Add(const CSkill& skill) { return &skills.emplace_back(skill); }

void HitFixture::Hit(bool previewOnly) {
  // The list is cleared and rebuilt for the attacker's side on every hit before StartOneTurn reads
  // it.
  list.Clear();
  list.SetAttacker(*attacker);
  list.SetDefender(*defender);
  list.BuildTurnSkills(attacker->GetSide());
  turn.SetPlayers(&first, &second, &first, &second);
  turn.StartOneTurn(attacker, defender, list, previewOnly);
}

}  // namespace kvrtest

#include "tests/battle/field_fixture.h"

namespace kvrtest {

void FieldFixture::MakeRulers() {
  for (bool first : {true, false}) {
    CServant& r = *Side(first).GetRuler();
    r.kind = CardKind::Ruler;
    // Rulers get Alive and MayAct but not MayMove.
    r.flags = CardFlag::Alive | CardFlag::MayAct;
    r.baseStats = r.stats = {50, 8, 6, 4, 1, 5};
    r.hp = 50;
    r.deathPoints = 5;
  }
  // RecalcBoard enters the rulers into their start cells and claims their crosses.
  field.RecalcBoard();
}

CServant& FieldFixture::AddServant(bool first, int row, int col, CardPattern move, std::int16_t speed) {
  CServant& s = Side(first).servants.emplace_back(
      MakeServant(Side(first).GetServantListSize() + 1, {20, 8, 4, speed, 0, 2}));
  s.side = first ? 1 : 0;
  s.movePattern = move;
  s.flags = CardFlag::Alive | CardFlag::MayMove | CardFlag::MayAct;
  s.SetPosition(static_cast<std::uint8_t>(row), static_cast<std::uint8_t>(col));
  field.RecalcBoard();
  return s;
}

CCastle& FieldFixture::AddCastle(bool first, int row, int col, CardPattern territory) {
  CCastle& c = Side(first).castles.emplace_back();
  c.kind = 100;
  c.name = "castle";
  c.side = first ? 1 : 0;
  c.flags = CardFlag::Alive | CardFlag::MayMove | CardFlag::MayAct;
  c.baseStats = c.stats = {30, 0, 5, 1, 1, 1};
  c.hp = 30;
  c.deathPoints = 1;
  c.territoryPattern = territory;
  c.SetPosition(static_cast<std::uint8_t>(row), static_cast<std::uint8_t>(col));
  field.RecalcBoard();
  return c;
}

CCard* FieldFixture::MakeCurrent(const CCard* unit) {
  field.BuildActionOrder();
  // Each NextActingUnit call consumes an entry, so units ahead of the requested one lose their
  // turn; if the unit is absent, the whole order is used up.
  while (CCard* u = field.NextActingUnit()) {
    if (u == unit) return u;
  }
  return nullptr;
}

CSkill* FieldFixture::Skill(const Program& effect, const Program& target, CardPattern range,
                            const Program& cost) {
  // The cost comes last in Skill's parameters but second in MakeSkill's.
  CSkill& s = skills.emplace_back(MakeSkill(effect, cost, target));
  s.rangePattern = range;
  return &s;
}

}  // namespace kvrtest
