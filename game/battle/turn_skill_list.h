#pragma once
// The skills taking part in one hit, in processing order, each with the place in
// its effect program where the next pass goes on reading.
#include <cstdint>
#include <vector>

#include "game/carddata/card.h"

// Whose skill an entry is.
constexpr std::int32_t kRoleAttacker = 1;
constexpr std::int32_t kRoleDefender = 2;

class CTurnSkillList {
 public:
  CTurnSkillList();

  void Clear();
  void SetAttacker(const CCard& unit);
  void SetDefender(const CCard& unit);
  bool BuildTurnSkills(std::uint8_t attackerSide);

  bool Next();
  bool Prev();
  // Everything about the current entry reads as 0 (or nothing) while the cursor is idle.
  std::uint8_t ReadByte(std::int32_t position) const;
  std::int32_t GetPc() const;
  void SetPc(std::int32_t pc);
  std::int32_t GetRole() const;
  bool GetSide() const;
  void RemoveCurrentSkill();

  const CSkill* GetAttackerAttackSkill() const { return attackerSkill_; }
  const CSkill* GetDefenderAttackSkill() const { return defenderSkill_; }
  std::int32_t GetCursor() const { return cursor_; }
  std::size_t GetSize() const { return entries_.size(); }
  const CSkill* GetEntry(std::size_t i) const { return i < entries_.size() ? entries_[i] : nullptr; }
  void LogSkills() const;

 private:
  bool HasCurrent() const { return cursor_ >= 0 && static_cast<std::size_t>(cursor_) < entries_.size(); }
  std::size_t Current() const { return static_cast<std::size_t>(cursor_); }
  void Append(const CSkill* skill, std::int32_t role, bool side);

  std::vector<const CSkill*> entries_;
  std::vector<std::int32_t> pcs_;
  std::vector<std::int32_t> roles_;
  std::vector<bool> sides_;
  std::int32_t cursor_ = -1;
  const CSkill* attackerSkill_ = nullptr;
  const CSkill* defenderSkill_ = nullptr;
  std::vector<const CSkill*> attackerExtras_;
  std::vector<const CSkill*> defenderExtras_;
};
