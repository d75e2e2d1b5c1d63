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
  s.hp = stats[0];
  s.holdPoints = static_cast<std::uint8_t>(stats[4]);
  s.deathPoints = static_cast<std::uint8_t>(stats[5]);
  s.flags = CardFlag::Alive;
  return s;
}

HitFixture::HitFixture() {
  first.rulerUnit.side = 1;
  second.rulerUnit.side = 0;
  attacker = &first.servants.emplace_back(MakeServant(1, {30, 12, 5, 7, 2, 3}));
  attacker->side = 1;
  defender = &second.servants.emplace_back(MakeServant(2, {25, 9, 4, 6, 1, 2}));
  defender->side = 0;
}

CSkill* HitFixture::Add(const CSkill& skill) { return &skills.emplace_back(skill); }

void HitFixture::Hit(bool previewOnly) {
  list.Clear();
  list.SetAttacker(*attacker);
  list.SetDefender(*defender);
  list.BuildTurnSkills(attacker->GetSide());
  turn.SetPlayers(&first, &second, &first, &second);
  turn.StartOneTurn(attacker, defender, list, previewOnly);
}

}  // namespace kvrtest
