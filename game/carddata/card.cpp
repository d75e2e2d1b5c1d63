/*
 * Builds battle copies of cards from master records, carries out the changes battle rules make to
 * a copy's HP, flags, stats and skill uses, and looks up the class name of a kind. The HP and stat
 * mutators keep their values inside set bounds instead of failing.
 */
#include "game/carddata/card.h"

#include <algorithm>

#include "game/carddata/counter_range.h"

namespace {

const char* const kClassNames[16] = {"重歩兵", "軽歩兵",    "暗兵",   "弓兵",   "魔道兵", "騎兵",
                                     "鱗族",   "弓騎兵",    "海王族", "ロード", "神官",   "都市",
                                     "砦",     "城門/城壁", "神殿",   "塔"};

}  // namespace

const char* CardClassName(std::uint8_t kind) {
  if (kind == CardKind::Ruler) return "支配者";
  // Servant kinds 10 to 20 take table entries 0 to 10 (kind 12 gives entry 2); castle kinds 100 to
  // 104 take entries 11 to 15 (kind 100 minus 89 gives 11).
  if (kind >= CardKind::FirstServant && kind <= CardKind::LastServant) return kClassNames[kind - 10];
  if (kind >= CardKind::FirstCastle && kind <= CardKind::LastCastle) return kClassNames[kind - 89];
  return "";
}

bool CCard::InitFromMaster(const CCard& master, std::uint8_t sideValue) {
  name = master.name;
  text = master.text;
  sameCardKey = master.sameCardKey;
  cardId = master.cardId;
  imageNo = master.imageNo;
  kind = master.kind;
  setFlags = master.setFlags;
  rarity = master.rarity;
  manaValue = master.manaValue;
  holdPoints = master.holdPoints;
  deathPoints = master.deathPoints;
  baseElements = master.baseElements;
  baseStats = master.baseStats;
  // A copy starts at full HP. The value is read from the master's base stats, since this copy's
  // own stats are set only further down.
  hp = static_cast<std::uint16_t>(master.baseStats[StatMaxHp]);
  flags = CardFlag::Alive | CardFlag::MayMove | CardFlag::MayAct;
  row = col = 255;
  side = sideValue;
  abilities = master.abilities;
  natures = master.natures;
  skills = master.skills;
  // Must follow the skills copy, since the uses are read from the skills just copied.
  RefillSkillUses();
  selectedSkill = nullptr;
  target = nullptr;
  elements = baseElements;
  stats = baseStats;
  currentAbilities = abilities;
  return true;
}

void CCard::ClearSelection() {
  selectedSkill = nullptr;
  target = nullptr;
}

void CCard::SetSelection(const CSkill* skill, CCard* targetCard) {
  selectedSkill = skill;
  target = targetCard;
}

void CCard::RecoverHp(std::int32_t n) {
  const std::int32_t maxHp = GetBaseStat(StatMaxHp);
  // An HP already above the maximum, as RaiseHp can leave it, is kept rather than pulled down.
  if (hp > maxHp) return;
  hp = ClampToInt32(std::min<std::int64_t>(std::int64_t{hp} + n, maxHp));
}

// Unlike RecoverHp, this ignores max HP and stops at 255 instead.
void CCard::RaiseHp(std::int32_t n) { hp = ClampToInt32(std::min<std::int64_t>(std::int64_t{hp} + n, 255)); }

void CCard::ReduceHp(std::int32_t n) {
  const std::int64_t left = std::int64_t{hp} - n;
  // Damage that brings HP to 0 or below goes through Die, so HP ends at exactly 0 and Alive is
  // cleared.
  if (left <= 0) {
    Die();
    return;
  }
  hp = ClampToInt32(left);
}

void CCard::Die() {
  hp = 0;
  flags = static_cast<std::uint16_t>(flags & ~CardFlag::Alive);
}

void CCard::Withdraw() {
  Die();
  flags = static_cast<std::uint16_t>(flags | CardFlag::Withdrawn);
}

void CCard::SpendSkillUse() {
  for (std::size_t i = 0; i < skills.size(); ++i) {
    // Only the first slot holding the selected skill is spent; when no slot matches the selection,
    // nothing changes.
    if (skills[i] == selectedSkill) {
      --usesLeft[i];
      return;
    }
  }
}

void CCard::AddStat(int i, int delta) {
  if (!InSix(i)) return;
  // A stat is read as 16 bits unsigned: it stops at 0 and at the top of that range.
  const std::int64_t v = std::clamp<std::int64_t>(std::int64_t{GetStat(i)} + delta, 0, 0xFFFF);
  stats[Six(i)] = static_cast<std::int16_t>(static_cast<std::uint16_t>(v));
}

void CCard::SetPosition(std::uint8_t r, std::uint8_t c) {
  row = r;
  col = c;
}

void CCard::RefillSkillUses() {
  for (std::size_t i = 0; i < skills.size(); ++i) usesLeft[i] = skills[i] ? skills[i]->maxUses : 0;
}
