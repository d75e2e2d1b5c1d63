#pragma once
// A small card set built in code and a whole match played by calls alone: a
// scripted first player against the computer, in the order of the turn steps.
#include <cstdint>
#include <functional>
#include <string>

#include "game/battle/battle_field.h"
#include "game/carddata/master_data.h"

namespace kvrtest {

// Master data filled by code; records stay in place once added.
class TestMasterData : public CMasterData {
 public:
  TestMasterData();
  const CSkill* AddSkill(const CSkill& s);
  const CSkill* AddNature(const CSkill& s);
  const CServant* AddServant(const CServant& s);
  const CServant* AddRuler(const CServant& s);
  const CCastle* AddCastle(const CCastle& s);
};

// A pattern with every listed (row, column) set.
CardPattern PatternOf(std::initializer_list<std::pair<int, int>> cells);

// Six servants, three castles and a ruler with melee, ranged, area and castle
// skills, natures that guard, dodge and reward kills; decks of 40, 20 and a ruler.
struct MatchCards {
  TestMasterData master;
  CDeck first, second;
  MatchCards();
};

struct MatchResult {
  int winner = -1;  // side value of the winner; -1: the turn cap was reached
  int turns = 0;
  std::string violation;  // the first broken invariant, empty when none
};

class HeadlessMatch {
 public:
  HeadlessMatch(CBattleField& field, const CDeck& first, const CDeck& second);
  MatchResult Play(int turnCap);
  // Called after every step with the step's name.
  std::function<void(const char*)> afterStep;
  // Skills that discard, spend pile cards or send units back to the hand move
  // cards in and out of the count; such card sets turn it off.
  bool countCards = true;

 private:
  bool Over() const;
  void Check(const char* step);
  void OpeningDraw();
  void FirstPlaceCastle();
  void FirstSummon();
  void FirstActUnit(CCard& unit);
  void RunAttack();
  void CpuStep(const char* step, void (CBattleField::*op)());
  void UnitActions();

  CBattleField& field_;
  const CDeck& firstDeck_;
  const CDeck& secondDeck_;
  int discarded_[2] = {0, 0};
  std::string violation_;
};

// Empty when every invariant of the board and the sides holds.
std::string BoardViolation(const CBattleField& field, const int discarded[2], bool countCards = true);

}  // namespace kvrtest
