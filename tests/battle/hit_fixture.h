#pragma once
// One hit between two servants of two sides, with the resolver, the turn skill
// list, a scripted random generator, recorded boxes and the log.
#include <cstdint>
#include <deque>
#include <vector>

#include "game/battle/one_turn.h"
#include "tests/carddata/card_env.h"

namespace kvrtest {

using Program = std::vector<std::uint8_t>;

// A skill or nature with the given programs.
CSkill MakeSkill(const Program& effect, const Program& cost = {}, const Program& target = {},
                 std::uint8_t attribute = 1, std::uint8_t maxUses = 0, const char* name = "skill");

// A servant record: stats {max HP, attack, defence, speed, hold, death}.
CServant MakeServant(std::int32_t id, std::array<std::int16_t, 6> stats, std::uint8_t kind = 10);

struct HitFixture {
  CardEnv env;
  CPlayer first, second;  // side values 1 and 0
  COneTurn turn;
  CTurnSkillList list;
  std::deque<CSkill> skills;
  CServant* attacker = nullptr;  // the first player's servant 0
  CServant* defender = nullptr;  // the second player's servant 0

  HitFixture();
  CSkill* Add(const CSkill& skill);
  // Resolves one hit of the attacker's selected skill on the defender.
  void Hit(bool previewOnly = false);
};

}  // namespace kvrtest
