// The attack of the current unit, one hit per call.
#include "game/battle/battle_field.h"
#include "game/carddata/counter_range.h"
#include "game/engine/log_file.h"

namespace {
// 30 board positions, numbered pos = col * 3 + row, as decoded below.
constexpr int kCellPositions = kBoardRows * kBoardCols;
}  // namespace

// Resumes the scan at attackScan_ and moves attackScan_ past each position it looks at, so the
// next call continues after the target it returned. Once the board is exhausted it returns nullptr
// with attackScan_ at 30.
CCard* CBattleField::NextAreaTarget(CCard& unit, const CSkill& skill, int slot) {
  const int ur = unit.GetRow(), uc = unit.GetCol();
  const bool first = unit.GetSide() != 0;
  for (int pos = attackScan_; pos < kCellPositions; ++pos) {
    attackScan_ = pos + 1;
    const int r = pos % 3, c = pos / 3;
    CCard* candidate = cells_[r][c].GetUnit();
    if (!candidate || !CanBeHit(*candidate)) continue;
    // Maps the candidate into the skill's 3 x 11 range grid centred on (1, 5), mirrored by side.
    // For a unit at (1, 4) and a candidate at (0, 6), the first side gets (0, 3) and the second
    // side gets (2, 7).
    const int pr = first ? r - ur + 1 : 1 - (r - ur);
    const int pc = first ? 5 - (c - uc) : 5 + (c - uc);
    if (pr < 0 || pr > 2 || pc < 0 || pc > 10 || !skill.IsInRange(pr, pc)) continue;
    if (!CheckSkillTarget(&unit, slot, candidate)) continue;
    LogEntry("Attack::", "x/", r, "y/", c, "px/", pr, "py/", pc, "Tar/", candidate->name);
    unit.SetSelection(&skill, candidate);
    return candidate;
  }
  return nullptr;
}

bool CBattleField::CanBeHit(const CCard& unit) const {
  return unit.HasFlag(CardFlag::Alive) || &unit == firstPlayer_.GetRuler() ||
         &unit == secondPlayer_.GetRuler();
}

void CBattleField::CountDeath(CCard& unit) {
  std::int32_t& points = unit.GetSide() != 0 ? secondAttackPoints_ : firstAttackPoints_;
  points = SaturatingAdd(points, unit.GetDeathPoints());
  SideOfUnit(unit).AddLosses(1);
}

// Returns false after one hit, so the caller calls again. Returns true when the attack is over,
// with attackScan_ back at 0 and the side points paid out.
bool CBattleField::AttackStep() {
  CCard* user = currentUnit_;
  const CSkill* skill = user ? user->GetSelectedSkill() : nullptr;
  target_ = nullptr;
  if (!skill) {
    attackScan_ = 0;
    return true;
  }
  LogEntry(user->name, "[", skill->name, "]");
  const int slot = user->GetSkill(1) == skill ? 1 : 0;
  CPlayer& userSide = SideOfUnit(*user);
  // Only the first call of an attack spends the use, pays the cost and zeroes the point tallies.
  if (attackScan_ == 0) {
    SpendSkillUse(*user, slot);
    PaySkillCost(user, skill, &userSide);
    firstAttackPoints_ = secondAttackPoints_ = 0;
    userDeathCounted_ = false;
  }

  CCard* target = nullptr;
  if (NeedsBoardTarget(user, slot)) {
    target = NextAreaTarget(*user, *skill, slot);
  } else {
    // A single-target attack takes its target only on the first call. The increment makes the
    // second call find none and finish.
    if (attackScan_ == 0) target = user->GetTarget();
    ++attackScan_;
    if (target && !CanBeHit(*target)) target = nullptr;
  }

  if (!target) {
    // The user's own death is counted here only if it was not already counted when it struck
    // itself down.
    if (!user->HasFlag(CardFlag::Alive | CardFlag::Withdrawn) && !userDeathCounted_) CountDeath(*user);
    firstPlayer_.AddPoints(firstAttackPoints_);
    secondPlayer_.AddPoints(secondAttackPoints_);
    attackScan_ = 0;
    return true;
  }

  target_ = target;
  skillList_.Clear();
  skillList_.SetAttacker(*user);
  skillList_.SetDefender(*target);
  skillList_.BuildTurnSkills(user->GetSide());
  SetPlayers(&userSide, &SideOfUnit(*target), &firstPlayer_, &secondPlayer_);
  StartOneTurn(user, target, skillList_, false);
  // A target still alive leaves the attack running without a death or order change.
  if (target->HasFlag(CardFlag::Alive)) return false;

  if (!target->HasFlag(CardFlag::Withdrawn)) {
    CountDeath(*target);
    if (target == user) userDeathCounted_ = true;
  }
  // Only the first live entry of the killed unit is marked removed.
  for (std::size_t i = 0; i < order_.size() && i < orderUnits_.size(); ++i) {
    if (orderUnits_[i] == target && order_[i] != kOrderRemoved) {
      order_[i] = kOrderRemoved;
      break;
    }
  }
  return false;
}
