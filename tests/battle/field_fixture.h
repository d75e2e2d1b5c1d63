#pragma once
// A battle field with units put on the board by hand: rulers that claim nothing
// unless asked for, servants and castles placed directly in the sides' lists.
#include <deque>
#include <memory>

#include "game/battle/battle_field.h"
#include "tests/battle/hit_fixture.h"
#include "tests/carddata/card_env.h"

namespace kvrtest {

struct FieldFixture {
  CardEnv env;
  std::unique_ptr<CBattleField> owner = std::make_unique<CBattleField>();
  CBattleField& field = *owner;
  std::deque<CSkill> skills;

  FieldFixture() { field.StartBattle(nullptr, nullptr); }
  CPlayer& Side(bool first) { return first ? field.GetFirstPlayer() : field.GetSecondPlayer(); }
  // Rulers of kind 1 at their start cells, claiming their crosses.
  void MakeRulers();
  CServant& AddServant(bool first, int row, int col, CardPattern move = {}, std::int16_t speed = 5);
  CCastle& AddCastle(bool first, int row, int col, CardPattern territory = {});
  // Builds the action order and advances it to the unit; nullptr when it does not act.
  CCard* MakeCurrent(const CCard* unit);
  CSkill* Skill(const Program& effect, const Program& target, CardPattern range, const Program& cost = {});
};

}  // namespace kvrtest
