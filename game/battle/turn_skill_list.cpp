/*
 * Gathers the skills taking part in one hit and steps through them with a cursor. SetAttacker and
 * SetDefender stage each unit's selected skill and natures. BuildTurnSkills then lays these out as
 * entries, each with its own program counter, role and side in parallel vectors. The byte,
 * counter, role and side accessors work on the entry under the cursor and return 0 or false while
 * it is -1. Clear must run between hits, since staging and building only append.
 */
#include "game/battle/turn_skill_list.h"

#include <cstdio>
#include <string>

#include "game/engine/log_file.h"

CTurnSkillList::CTurnSkillList() {
  entries_.reserve(8);
  pcs_.reserve(8);
  roles_.reserve(8);
  sides_.reserve(8);
}

void CTurnSkillList::Clear() {
  attackerSkill_ = nullptr;
  defenderSkill_ = nullptr;
  cursor_ = -1;
  entries_.clear();
  pcs_.clear();
  roles_.clear();
  sides_.clear();
  attackerExtras_.clear();
  defenderExtras_.clear();
}

namespace {
void TakeNatures(const CCard& unit, std::vector<const CSkill*>& extras) {
  for (int i = 0; i < kCardSkillSlots; ++i) {
    if (const CSkill* nature = unit.GetNature(i)) extras.push_back(nature);
  }
}
}  // namespace

void CTurnSkillList::SetAttacker(const CCard& unit) {
  attackerSkill_ = unit.GetSelectedSkill();
  TakeNatures(unit, attackerExtras_);
}

void CTurnSkillList::SetDefender(const CCard& unit) {
  defenderSkill_ = unit.GetSelectedSkill();
  TakeNatures(unit, defenderExtras_);
}

void CTurnSkillList::Append(const CSkill* skill, std::int32_t role, bool side) {
  entries_.push_back(skill);
  pcs_.push_back(0);
  roles_.push_back(role);
  sides_.push_back(side);
}

// Selected skills come before natures and the attacker before the defender; a nonzero attackerSide
// marks attacker entries true and defender entries false.
bool CTurnSkillList::BuildTurnSkills(std::uint8_t attackerSide) {
  const bool own = attackerSide != 0;
  if (attackerSkill_) Append(attackerSkill_, kRoleAttacker, own);
  if (defenderSkill_) Append(defenderSkill_, kRoleDefender, !own);
  for (const CSkill* s : attackerExtras_) Append(s, kRoleAttacker, own);
  for (const CSkill* s : defenderExtras_) Append(s, kRoleDefender, !own);
  return !entries_.empty();
}

bool CTurnSkillList::Next() {
  ++cursor_;
  // Running past the end resets the cursor to -1, so the next call starts again at the first
  // entry.
  if (static_cast<std::size_t>(cursor_) >= entries_.size()) {
    cursor_ = -1;
    return false;
  }
  return true;
}

bool CTurnSkillList::Prev() {
  if (cursor_ <= 0) return false;
  --cursor_;
  return true;
}

std::uint8_t CTurnSkillList::ReadByte(std::int32_t position) const {
  if (!HasCurrent() || position < 0) return 0;
  return entries_[Current()]->GetEffectByte(static_cast<std::size_t>(position));
}

std::int32_t CTurnSkillList::GetPc() const { return HasCurrent() ? pcs_[Current()] : 0; }

void CTurnSkillList::SetPc(std::int32_t pc) {
  if (HasCurrent()) pcs_[Current()] = pc;
}

std::int32_t CTurnSkillList::GetRole() const { return HasCurrent() ? roles_[Current()] : 0; }

bool CTurnSkillList::GetSide() const { return HasCurrent() && sides_[Current()]; }

void CTurnSkillList::RemoveCurrentSkill() {
  // The first entry cannot be removed, and a warning is printed instead; it is the attacker's
  // selected skill whenever one was set.
  if (cursor_ == 0) {
    std::puts("警告::AttackSkillはリストから消去できません！");
    return;
  }
  if (!HasCurrent()) return;
  const auto at = static_cast<std::ptrdiff_t>(Current());
  entries_.erase(entries_.begin() + at);
  pcs_.erase(pcs_.begin() + at);
  roles_.erase(roles_.begin() + at);
  sides_.erase(sides_.begin() + at);
  // Stepping back makes the next Next land on the entry that followed the removed one: removing at
  // 2 leaves the cursor at 1, and Next then reaches the old entry 3 at index 2.
  --cursor_;
}

void CTurnSkillList::LogSkills() const {
  std::string line;
  for (const CSkill* s : entries_) line += "[" + s->name + "]";
  LogEntry(line);
}
