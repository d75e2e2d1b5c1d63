/*
 * Resolves one hit by running the turn skill list through a fixed series of passes: conditions,
 * stat modifiers, the attack skills, damage modifiers, two special sweeps, then hit rate, the miss
 * roll, damage and the after-damage passes. Each pass calls list.Next() until it returns false.
 * The passes edit working copies of both units' stats rather than the cards. With previewOnly set,
 * the turn stops before the hit rate, so nothing is rolled or applied.
 */
#include "game/battle/one_turn.h"

#include "game/engine/log_file.h"
#include "platform/random.h"

COneTurn::COneTurn() {
  attackerStats_.reserve(kWorkingStats);
  defenderStats_.reserve(kWorkingStats);
  changeAmounts_.reserve(16);
  changeKinds_.reserve(16);
}

void COneTurn::SetPlayers(CPlayer* attackerSide, CPlayer* defenderSide, CPlayer* first, CPlayer* second) {
  attackerPlayer_ = attackerSide;
  defenderPlayer_ = defenderSide;
  firstPlayer_ = first;
  secondPlayer_ = second;
}

void COneTurn::SpendSkillUse(CCard& unit, int slot) {
  if (slot < 0 || slot >= kCardSkillSlots) return;
  std::uint8_t& uses = unit.usesLeft[static_cast<std::size_t>(slot)];
  if (uses > 0) --uses;
}

void COneTurn::Record(std::int32_t amount, std::uint8_t kind) {
  // Amounts are narrowed to 16 bits.
  changeAmounts_.push_back(static_cast<std::int16_t>(amount));
  changeKinds_.push_back(kind);
}

void COneTurn::RunPass(CTurnSkillList& list, void (COneTurn::*handler)(CTurnSkillList&)) {
  while (list.Next()) (this->*handler)(list);
}

void COneTurn::StartOneTurn(CCard* attacker, CCard* defender, CTurnSkillList& list, bool previewOnly) {
  LogEntry("StartOneTurn");
  attacker_ = attacker;
  defender_ = defender;
  attackerStats_.clear();
  defenderStats_.clear();
  changeAmounts_.clear();
  changeKinds_.clear();
  attackerEffect_ = defenderEffect_ = skillcode::EffectCode::None;
  for (std::int32_t& r : rates_) r = kRateUnset;
  damage_ = 0;
  // A hit without a base-damage statement is an ordinary one, not whatever the last hit was.
  resultKind_ = ResultKind::Hit;
  for (int i = 0; i < kWorkingStats; ++i) {
    attackerStats_.push_back(attacker ? attacker->GetStat(i) : 0);
    defenderStats_.push_back(defender ? defender->GetStat(i) : 0);
  }

  // During the condition pass the attacker's speed is conditionPassSpeed_; the card's own speed is
  // restored right after.
  attackerStats_[StatSpeed] = static_cast<std::uint16_t>(conditionPassSpeed_);
  RunPass(list, &COneTurn::LexingCondition);
  attackerStats_[StatSpeed] = attacker ? attacker->GetStat(StatSpeed) : 0;

  RunPass(list, &COneTurn::LexingStatMod);
  // The first remaining entry is read as the attacker's attack. The next is read as the defender's
  // only when the list has a defender attack skill. The empty loop then drains the rest of this
  // pass.
  bool more = list.Next();
  if (more) {
    LexingAttack(list, AttackMode::Attacker);
    if (list.GetDefenderAttackSkill()) {
      more = list.Next();
      if (more) LexingAttack(list, AttackMode::Defender);
    }
  }
  while (more && list.Next()) {
  }
  RunPass(list, &COneTurn::LexingDamageMod);
  while (list.Next()) LexingSpecial(list, SpecialSweep::First);
  while (list.Next()) LexingSpecial(list, SpecialSweep::Second);
  if (previewOnly) return;

  RunPass(list, &COneTurn::LexingHitRate);
  // A critical hit never misses.
  if (resultKind_ != ResultKind::Critical && MissRoll()) {
    resultKind_ = ResultKind::Miss;
    LogPiece("MISS");
    return;
  }
  ApplyDamage();

  if (defender && defender->GetHitPoints() == 0) {
    while (list.Next()) LexingIfDam(list, IfDamMode::OnKill);
  }
  if (damage_ != 0) {
    while (list.Next()) LexingIfDam(list, IfDamMode::OnDamage);
  }
  while (list.Next()) LexingIfDam(list, IfDamMode::Always);

  LogEntry("StAt::", attackerStats_[0], attackerStats_[1], attackerStats_[2], attackerStats_[3],
           "\nStDf::", defenderStats_[0], defenderStats_[1], defenderStats_[2], defenderStats_[3]);
  LogEntry("DAM::[", damage_, "]");
  list.LogSkills();
}

namespace {
int Draw100() { return plat::Rand() % 100; }
}  // namespace

bool COneTurn::MissRoll() {
  const std::int32_t rate2 = rates_[0], rate3 = rates_[1], rate4 = rates_[2], rate5 = rates_[3];
  if (rate2 != kRateUnset) {
    // With rate2 set, a first draw above rate2 and a second below rate5 give a miss. For rate2 =
    // 70 and rate5 = 50, draws of 85 and 30 miss.
    if (Draw100() > rate2) return Draw100() < rate5;
    return false;
  }
  if (rate3 != kRateUnset) {
    // With only rate3 set, a draw below rate3 followed by one above rate4 misses.
    if (Draw100() < rate3) return Draw100() > rate4;
  }
  return false;
}

void COneTurn::ApplyDamage() {
  // Negative damage is clamped to 0, and a hit without a defender changes nothing.
  if (damage_ <= 0 || !defender_) {
    if (damage_ < 0) damage_ = 0;
    return;
  }
  switch (resultKind_) {
    case ResultKind::Heal: defender_->RecoverHp(damage_); break;
    case ResultKind::Raise: defender_->RaiseHp(damage_); break;
    // Both attacker and defender lose the full damage amount.
    case ResultKind::Both:
    case ResultKind::BothHalf:
      if (attacker_) attacker_->ReduceHp(damage_);
      defender_->ReduceHp(damage_);
      break;
    default:
      defender_->ReduceHp(damage_);
      if (resultKind_ == ResultKind::Drain && attacker_) attacker_->RecoverHp(damage_);
      break;
  }
}
