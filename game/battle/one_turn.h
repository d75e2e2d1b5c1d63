#pragma once
// The one-hit resolver: the two units of a hit, their working stats, the damage,
// the result kind, the effect codes and the hit-rate accumulators. Its statement
// handlers interpret the skills' effect programs pass by pass.
#include <array>
#include <cstdint>
#include <vector>

#include "game/battle/player.h"
#include "game/battle/skill_code.h"
#include "game/battle/turn_skill_list.h"

// Outcome of the last hit.
struct ResultKind {
  static constexpr std::int32_t Hit = 1;
  static constexpr std::int32_t Miss = 2;
  static constexpr std::int32_t Heal = 5;
  static constexpr std::int32_t Nullified = 6;
  static constexpr std::int32_t Drain = 7;
  static constexpr std::int32_t Critical = 8;
  static constexpr std::int32_t Raise = 9;
  static constexpr std::int32_t Both = 10;
  static constexpr std::int32_t BothHalf = 11;
};

// Kinds of the change record.
struct ChangeKind {
  static constexpr std::uint8_t Base = 1;
  static constexpr std::uint8_t Amount = 2;
  static constexpr std::uint8_t Percent = 3;
  static constexpr std::uint8_t Nullify = 4;
};

enum class AttackMode { Attacker, Defender };
enum class SpecialSweep { First, Second };
enum class IfDamMode { OnKill, OnDamage, Always };

constexpr int kWorkingStats = 4;
constexpr std::int32_t kRateUnset = -1;

class COneTurn {
 public:
  COneTurn();

  void StartOneTurn(CCard* attacker, CCard* defender, CTurnSkillList& list, bool previewOnly);

  // Sentence operations.
  bool CheckSkillCost(const CCard* unit, int slot, const CPlayer* player) const;
  void PaySkillCost(CCard* unit, const CSkill* skill, CPlayer* player);
  bool CheckSkillTarget(const CCard* unit, int slot, const CCard* candidate);
  bool NeedsBoardTarget(const CCard* unit, int slot) const;

  // Statement handlers, one statement of the current entry each.
  void LexingCondition(CTurnSkillList& list);
  void LexingStatMod(CTurnSkillList& list);
  void LexingAttack(CTurnSkillList& list, AttackMode mode);
  void LexingDamageMod(CTurnSkillList& list);
  void LexingSpecial(CTurnSkillList& list, SpecialSweep sweep);
  void LexingHitRate(CTurnSkillList& list);
  void LexingIfDam(CTurnSkillList& list, IfDamMode mode);

  // Spends one use of the skill in the slot; a slot with no use left stays at 0.
  static void SpendSkillUse(CCard& unit, int slot);

  // The sides of the next hit.
  void SetPlayers(CPlayer* attackerSide, CPlayer* defenderSide, CPlayer* first, CPlayer* second);

  std::int32_t GetResultKind() const { return resultKind_; }
  std::int32_t GetDamage() const { return damage_; }
  skillcode::EffectCode GetDefenderEffect() const { return defenderEffect_; }
  skillcode::EffectCode GetAttackerEffect() const { return attackerEffect_; }
  const CSkill* GetAttackerSkill() const { return attacker_ ? attacker_->GetSelectedSkill() : nullptr; }
  // Hit-rate accumulator 2..5; -1 unset.
  std::int32_t GetHitRate(int n) const {
    return n >= 2 && n <= 5 ? rates_[static_cast<std::size_t>(n - 2)] : -1;
  }
  std::int32_t GetFirstAttackPoints() const { return firstAttackPoints_; }
  const CDeck* GetFirstDeck() const { return firstDeck_; }
  const CDeck* GetSecondDeck() const { return secondDeck_; }

 protected:
  CCard* attacker_ = nullptr;
  CCard* defender_ = nullptr;
  CPlayer* attackerPlayer_ = nullptr;
  CPlayer* defenderPlayer_ = nullptr;
  CPlayer* firstPlayer_ = nullptr;
  CPlayer* secondPlayer_ = nullptr;
  std::vector<std::uint16_t> attackerStats_;
  std::vector<std::uint16_t> defenderStats_;
  std::vector<std::int16_t> changeAmounts_;
  std::vector<std::uint8_t> changeKinds_;
  // Nothing sets it, so conditions on the attacker's speed compare 0.
  std::int16_t conditionPassSpeed_ = 0;
  std::int32_t resultKind_ = 0;
  skillcode::EffectCode attackerEffect_ = skillcode::EffectCode::None;
  skillcode::EffectCode defenderEffect_ = skillcode::EffectCode::None;
  std::int32_t damage_ = 0;
  std::int32_t rates_[4] = {kRateUnset, kRateUnset, kRateUnset, kRateUnset};
  std::int32_t firstAttackPoints_ = 0;
  std::int32_t secondAttackPoints_ = 0;
  const CDeck* firstDeck_ = nullptr;
  const CDeck* secondDeck_ = nullptr;

 private:
  void RunPass(CTurnSkillList& list, void (COneTurn::*handler)(CTurnSkillList&));
  bool MissRoll();
  void ApplyDamage();
  void Record(std::int32_t amount, std::uint8_t kind);

  // Readers shared by the statements (skill_code.cpp).
  std::int32_t ElementResourcesOfBoth(int element) const;
  std::int32_t ServantsWithElement(int element) const;
  std::int32_t ServantsOfBoth() const;
  std::int32_t LivingCastlesOfBoth() const;
  CPlayer* EntrySide(const CTurnSkillList& list) const;
  std::uint16_t* WorkingStat(std::vector<std::uint16_t>& stats, int number);

  // Pieces of the statement handlers.
  using PostHitOperandBytes = std::array<std::uint8_t, 3>;
  bool ReadCondition(const CTurnSkillList& list, std::int32_t& p, int& group, bool& holds);
  bool StatAmount(const CTurnSkillList& list, std::int32_t& p, std::vector<std::uint16_t>& stats,
                  const std::uint16_t* stat, std::int64_t& amount);
  std::int32_t CountedBaseDamage(const CTurnSkillList& list, std::int32_t pc, std::int64_t& damage) const;
  bool RunPostHit(const skillcode::PostHitStatement& s, CCard& unit, CPlayer& side,
                  const PostHitOperandBytes& operand);

  // Skills whose malformed target sentence has been reported: the box comes once
  // per skill, however often the sentence is read.
  std::vector<const CSkill*> reportedTargets_;
};
