// The interpreter of the skill programs: cost and target sentences, and the
// statement handlers of the effect program.
#include "game/battle/skill_code.h"

#include <algorithm>

#include "game/battle/one_turn.h"
#include "game/carddata/counter_range.h"
#include "game/engine/log_file.h"
#include "platform/dialog/message_box.h"
#include "platform/random.h"

using namespace skillcode;

namespace {

// Shown by CheckSkillTarget, at most once per skill.
const char kBadTarget[] = "対象文が異常です！";
// Logged by LexingIfDam when a unit or side of the hit is missing.
const char kIfDamNull[] = "ERROR!! COneTurn::LexingIfDam NULLポインタが検出されました。";

// Programs name six elements, an element clause holds at most ten pairs, and stat raises and hit
// rates stop at 255.
constexpr int kProgramElements = 6;
constexpr int kMaxClauseElements = 10;
constexpr std::int64_t kStatCeiling = 255;
constexpr std::int32_t kRateCeiling = 255;

// Element numbers of programs count from 1; anything else names no element.
int ElementIndex(int number) { return number >= 1 && number <= kProgramElements ? number - 1 : -1; }

// A statement on the attacker counts only in the attacker's role, and one on the defender only in
// the defender's role; any other unit byte counts in every role.
bool CountsFor(std::uint8_t unit, std::int32_t role) {
  if (unit == kAttackerUnit) return role == kRoleAttacker;
  if (unit == kDefenderUnit) return role == kRoleDefender;
  return true;
}

// Reads of one program through the current entry; positions past the end read 0.
struct Reader {
  const CTurnSkillList& list;
  std::uint8_t operator()(std::int32_t pos) const { return list.ReadByte(pos); }
};

// A count taken from the board, with the position after its bytes.
struct Count {
  // known is false for an unrecognised counter byte, which tells the caller that no multiplier
  // byte follows.
  std::int64_t value = 0;
  std::int32_t next = 0;
  bool known = true;
};

}  // namespace

// --- shared readers ---------------------------------------------------------

std::int32_t COneTurn::ElementResourcesOfBoth(int element) const {
  // Sums both sides' levels in 64 bits before clamping; element number 0 or above 6 gives 0.
  const int i = ElementIndex(element);
  if (i < 0) return 0;
  std::int64_t sum = 0;
  for (const CPlayer* p : {firstPlayer_, secondPlayer_}) {
    if (p) sum += p->GetElementResource(i);
  }
  return ClampToInt32(sum);
}

// Counts every servant in both lists, dead ones included, whose value in the element is nonzero.
std::int32_t COneTurn::ServantsWithElement(int element) const {
  const int i = ElementIndex(element);
  if (i < 0) return 0;
  std::int32_t n = 0;
  for (const CPlayer* p : {firstPlayer_, secondPlayer_}) {
    if (!p) continue;
    for (const CServant& s : p->servants) n += s.GetElement(i) != 0 ? 1 : 0;
  }
  return n;
}

// List sizes, so dead servants are counted too, while castles are counted only while alive.
std::int32_t COneTurn::ServantsOfBoth() const {
  std::int32_t n = 0;
  for (const CPlayer* p : {firstPlayer_, secondPlayer_}) n += p ? p->GetServantListSize() : 0;
  return n;
}

std::int32_t COneTurn::LivingCastlesOfBoth() const {
  std::int32_t n = 0;
  for (const CPlayer* p : {firstPlayer_, secondPlayer_}) n += p ? p->GetCastleCount() : 0;
  return n;
}

// A true side byte names the first player.
CPlayer* COneTurn::EntrySide(const CTurnSkillList& list) const {
  return list.GetSide() ? firstPlayer_ : secondPlayer_;
}

// Working stat numbers count from 1 to 4; another number names no stat.
std::uint16_t* COneTurn::WorkingStat(std::vector<std::uint16_t>& stats, int number) {
  // Also guards stats vectors that are shorter than the number, so an empty vector gives nullptr
  // for every number.
  if (number < 1 || number > kWorkingStats || static_cast<std::size_t>(number) > stats.size()) return nullptr;
  return &stats[static_cast<std::size_t>(number - 1)];
}

// --- cost sentence ----------------------------------------------------------

namespace {

// Position of the form byte of the cost item at pos.
std::size_t CostFormAt(const CSkill& skill, std::size_t pos) {
  // An element cost is followed by two-byte pairs, each led by kCostElementPair, and its form byte
  // comes after the last pair; with two pairs the form byte is at pos + 5.
  if (skill.GetCostByte(pos) != kCostElements) return pos + 1;
  std::size_t p = pos + 1;
  while (skill.GetCostByte(p) == kCostElementPair) p += 2;
  return p;
}

// Returns false on an empty hand, which ends the cost loops in PayCards.
bool DiscardRandomHandCard(CPlayer& player) {
  const int size = player.GetHandSize();
  if (size == 0) return false;
  player.DiscardCard(player.GetHandCard(plat::Rand() % size));
  return true;
}

// One draw over both piles together gives every card in either pile the same chance.
bool RemoveRandomPileCard(CPlayer& player) {
  const int mainCount = player.GetMainCount();
  const int total = mainCount + player.GetSubCount();
  if (total == 0) return false;
  const int i = plat::Rand() % total;
  if (i < mainCount) {
    player.RemoveFromMainPile(player.GetMainCard(i));
  } else {
    player.RemoveFromSubPile(player.GetSubCard(i - mainCount));
  }
  return true;
}

// Pays a card cost: n cards, or while the number taken is below size x 100 / n.
// Stops when nothing is left to take.
template <class Take, class Size>
void PayCards(CPlayer& player, std::uint8_t form, std::uint8_t n, Take take, Size size) {
  // Each card taken adds one loss. Because size is read again on every round, the percent bound
  // shrinks as cards go: a hand of 4 with n = 50 starts at a bound of 8, and the loop runs until
  // the hand is empty.
  if (form == kFixed) {
    for (int k = 0; k < n && take(player); ++k) player.AddLosses(1);
  } else if (form == kPercent && n != 0) {
    for (std::int64_t taken = 0; taken < std::int64_t{size(player)} * 100 / n && take(player); ++taken) {
      player.AddLosses(1);
    }
  }
}

// A counter cost: fixed n or value x 100 / n; a percentage of 0 pays nothing.
std::int64_t CostAmount(std::uint8_t form, std::uint8_t n, std::int64_t value) {
  // Percent n = 50 on a value of 30 gives 60; the fixed form gives n whatever the value.
  if (form == kFixed) return n;
  if (form == kPercent && n != 0) return value * 100 / n;
  return 0;
}

}  // namespace

// A skill with a use limit and no uses left fails before the sentence is read. HP, stop and
// element items are stepped over unchecked. Counter items compare the side's value with n, and a
// missing player reads 0. The first unknown code ends the sentence and accepts it.
bool COneTurn::CheckSkillCost(const CCard* unit, int slot, const CPlayer* player) const {
  const CSkill* skill = unit ? unit->GetSkill(slot) : nullptr;
  if (!skill) return false;
  if (skill->GetMaxUses() != 0 && unit->GetUsesLeft(slot) == 0) return false;
  std::size_t pos = 0;
  for (;;) {
    const std::uint8_t code = skill->GetCostByte(pos);
    std::int64_t value = 0;
    switch (code) {
      case kCostHp:
      case kCostStop2:
      case kCostStop3:
      // Skips to two bytes past the form byte, passing over the form and its operand.
      case kCostElements: pos = CostFormAt(*skill, pos) + 2; continue;
      case kCostMana: value = player ? player->GetMana() : 0; break;
      case kCostLand: value = player ? player->GetLandSize() : 0; break;
      case kCostLosses: value = player ? player->GetDeadUnitCount() : 0; break;
      case kCostHand: value = player ? player->GetHandSize() : 0; break;
      case kCostPile: value = player ? player->GetPileSize() : 0; break;
      default: return true;
    }
    const std::uint8_t form = skill->GetCostByte(pos + 1);
    const std::uint8_t n = skill->GetCostByte(pos + 2);
    // Fixed and kAtLeast fail below n and kAtMost fails above n; any other form is not compared.
    if ((form == kFixed || form == kAtLeast) && value < n) return false;
    if (form == kAtMost && value > n) return false;
    pos += 3;
  }
}

// Walks the same items as CheckSkillCost and pays each one. Land and element items cost nothing
// here. kCostStop2 and kCostStop3 reach the default case and end the payment, whereas
// CheckSkillCost steps over them.
void COneTurn::PaySkillCost(CCard* unit, const CSkill* skill, CPlayer* player) {
  if (!skill) return;
  std::size_t pos = 0;
  for (;;) {
    const std::uint8_t code = skill->GetCostByte(pos);
    const std::size_t formPos = CostFormAt(*skill, pos);
    const std::uint8_t form = skill->GetCostByte(formPos);
    const std::uint8_t n = skill->GetCostByte(formPos + 1);
    switch (code) {
      case kCostHp:
        // HP is paid through ReduceHp, while mana and losses are subtracted directly.
        if (unit) unit->ReduceHp(ClampToInt32(CostAmount(form, n, unit->GetHitPoints())));
        break;
      case kCostMana:
        if (player) player->mana = ClampToInt32(player->mana - CostAmount(form, n, player->mana));
        break;
      case kCostLosses:
        if (player)
          player->deadUnitCount =
              ClampToInt32(player->deadUnitCount - CostAmount(form, n, player->deadUnitCount));
        break;
      case kCostHand:
        if (player)
          PayCards(*player, form, n, DiscardRandomHandCard, [](CPlayer& p) { return p.GetHandSize(); });
        break;
      case kCostPile:
        if (player)
          PayCards(*player, form, n, RemoveRandomPileCard, [](CPlayer& p) { return p.GetPileSize(); });
        break;
      case kCostLand:
      case kCostElements: break;
      default: return;
    }
    pos = formPos + 2;
  }
}

// --- target sentence --------------------------------------------------------

bool COneTurn::CheckSkillTarget(const CCard* unit, int slot, const CCard* candidate) {
  // kTargetAny and kTargetAnyToo accept even without a candidate, and modes other than one or area
  // refuse.
  const CSkill* skill = unit ? unit->GetSkill(slot) : nullptr;
  if (!skill) return false;
  const std::uint8_t mode = skill->GetTargetByte(0);
  if (mode == kTargetAny || mode == kTargetAnyToo) return true;
  if (mode != kTargetOne && mode != kTargetArea) return false;
  if (!candidate) return false;
  std::uint8_t side = skill->GetTargetByte(1);
  std::uint8_t kind = skill->GetTargetByte(2);
  // An unknown side byte is taken as the kind byte with side either, so a side byte equal to
  // kKindCastle accepts any castle on either side; reportedTargets_ keeps the message box to once
  // per skill.
  if (side != kSideOwn && side != kSideOther && side != kSideEither) {
    if (std::find(reportedTargets_.begin(), reportedTargets_.end(), skill) == reportedTargets_.end()) {
      reportedTargets_.push_back(skill);
      plat::GetMessageBoxes().Show(kBadTarget, "", plat::BoxIcon::None, plat::BoxButtons::Ok);
    }
    kind = side;
    side = kSideEither;
  }
  if (side == kSideOwn && candidate->GetSide() != unit->GetSide()) return false;
  if (side == kSideOther && candidate->GetSide() == unit->GetSide()) return false;
  if (kind == kKindCastle) return candidate->IsCastle();
  if (kind == kKindServant) return candidate->IsServant();
  return true;
}

// Only area targeting asks for a board cell.
bool COneTurn::NeedsBoardTarget(const CCard* unit, int slot) const {
  const CSkill* skill = unit ? unit->GetSkill(slot) : nullptr;
  return skill && skill->GetTargetByte(0) == kTargetArea;
}

// --- effect program ---------------------------------------------------------

namespace {

// Conditions come in groups, each only before the later ones.
enum ConditionGroup { kAttributeGroup, kElementGroup, kStatGroup };

constexpr int kCriticalOdds = 20;  // one default hit in this many is critical
constexpr int kPercentDraw = 100;
constexpr std::int32_t kKillingBlow = 255;

// An unknown combiner always passes. With no conditions, all and none pass and any fails.
bool Combined(std::uint8_t combiner, int held, int total) {
  switch (combiner) {
    case kCombineAll: return held == total;
    case kCombineAny: return held > 0;
    case kCombineNone: return held == 0;
    default: return true;
  }
}

// A counted form's amount: the count scaled by a multiplier in tenths.
std::int64_t CountedAmount(std::int64_t multiplier, std::int64_t count) {
  // The product is taken before dividing, e.g. multiplier 15 and count 3 give 450 / 100 = 4.
  return multiplier * count * 10 / 100;
}

std::int32_t ResultOfDamageKind(std::uint8_t kind) {
  switch (kind) {
    case kDamageHeal: return ResultKind::Heal;
    case kDamageDrain:
    case kDamageDrainToo: return ResultKind::Drain;
    default: return ResultKind::Hit;
  }
}

}  // namespace

// One condition at p: whether it holds, with p moved past it; false when the
// byte at p ends the list.
bool COneTurn::ReadCondition(const CTurnSkillList& list, std::int32_t& p, int& group, bool& holds) {
  // Groups only move forward: once an element or stat condition has been read, an attribute code
  // ends the list, and after a stat condition an element code ends it. An attribute condition
  // holds when the attacker has no attack skill. An element condition on any other unit byte
  // holds.
  const Reader at{list};
  const std::uint8_t code = at(p);
  if (code == kCondAttribute && group <= kAttributeGroup) {
    const CSkill* skill = list.GetAttackerAttackSkill();
    holds = !skill || skill->GetAttribute() == at(p + 1);
    p += 2;
    return true;
  }
  if (code == kCondElement && group <= kElementGroup) {
    group = kElementGroup;
    const int e = ElementIndex(at(p + 1));
    const std::uint8_t unit = at(p + 2);
    if (unit == kAttackerUnit) {
      holds = attacker_ && attacker_->GetElement(e) != 0;
    } else if (unit == kDefenderUnit) {
      holds = defender_ && defender_->GetElement(e) != 0;
    } else {
      holds = true;
    }
    p += 3;
    return true;
  }
  if (code != kCondStat || group > kStatGroup) return false;
  group = kStatGroup;
  const int s = at(p + 1);
  const std::uint8_t unit = at(p + 2), compare = at(p + 3), v = at(p + 4);
  p += 5;
  const std::uint16_t* stat = nullptr;
  // A unit byte naming neither unit compares 0 against v when the stat number is in range, e.g. at
  // most v = 0 holds.
  std::uint16_t zero = 0;
  if (unit == kAttackerUnit) {
    stat = WorkingStat(attackerStats_, s);
  } else if (unit == kDefenderUnit) {
    stat = defender_ ? WorkingStat(defenderStats_, s) : nullptr;
  } else if (s >= 1 && s <= kWorkingStats) {
    stat = &zero;
  }
  holds = stat && (compare == kAtLeast ? *stat >= v : *stat <= v);
  return true;
}

// Acts only at a kCondition opcode. After the loop, p rests on the end byte, so a pass resumes one
// byte after it. A failing block removes the current skill from the list and steps it back one
// entry.
void COneTurn::LexingCondition(CTurnSkillList& list) {
  const Reader at{list};
  const std::int32_t pc = list.GetPc();
  if (at(pc) != kCondition) return;
  const std::uint8_t combiner = at(pc + 1);
  std::int32_t p = pc + 2;
  int group = kAttributeGroup;
  int total = 0, held = 0;
  for (bool holds = false; ReadCondition(list, p, group, holds);) {
    ++total;
    held += holds ? 1 : 0;
  }
  if (Combined(combiner, held, total)) {
    list.SetPc(p + 1);
    return;
  }
  list.RemoveCurrentSkill();
  list.Prev();
}

namespace {

// The counters of a stat statement, read at the counter byte.
Count StatCounter(const Reader& at, std::int32_t p, std::int32_t servantsWithElement, std::int32_t servants,
                  std::int32_t castles, const CPlayer* entrySide, const std::uint16_t* changedStat,
                  std::int32_t resources, std::int32_t resourcesNext) {
  // Counters with an operand byte advance by two and the others by one; the resources counter
  // resumes after all of its pairs, as found by StatAmount.
  Count c;
  switch (at(p)) {
    case kCountElement: c = {servantsWithElement, p + 2}; break;
    case kCountServants: c = {servants, p + 1}; break;
    case kCountCastles: c = {castles, p + 1}; break;
    case kCountMana: c = {entrySide ? entrySide->GetMana() : 0, p + 1}; break;
    case kCountHand: c = {entrySide ? entrySide->GetHandSize() : 0, p + 1}; break;
    case kCountStat: c = {changedStat ? *changedStat : 0, p + 2}; break;
    case kCountResources: c = {resources, resourcesNext}; break;
    default: c = {0, p + 1, false}; break;
  }
  return c;
}

}  // namespace

// Fixed gives the operand, and percent takes it from the current working stat, e.g. stat 40 at 25
// gives 10. The counted form scans consecutive resource pairs first, so one statement can sum
// several elements, and the multiplier byte follows the counter. The operand at p + 2 serves as
// the element number or as the stat number, whichever counter applies.
bool COneTurn::StatAmount(const CTurnSkillList& list, std::int32_t& p, std::vector<std::uint16_t>& stats,
                          const std::uint16_t* stat, std::int64_t& amount) {
  const Reader at{list};
  const std::uint8_t form = at(p);
  amount = 0;
  if (form == kFixed || form == kPercent) {
    amount = form == kFixed ? at(p + 1) : (stat ? *stat : 0) * std::int64_t{at(p + 1)} / 100;
    p += 2;
    return true;
  }
  if (form != kCounted) return false;
  std::int32_t resourcesNext = p + 1;
  std::int64_t resources = 0;
  while (at(resourcesNext) == kCountResources) {
    resources += ElementResourcesOfBoth(at(resourcesNext + 1));
    resourcesNext += 2;
  }
  const Count c =
      StatCounter(at, p + 1, ServantsWithElement(at(p + 2)), ServantsOfBoth(), LivingCastlesOfBoth(),
                  EntrySide(list), WorkingStat(stats, at(p + 2)), ClampToInt32(resources), resourcesNext);
  p = c.next;
  if (c.known) {
    amount = CountedAmount(at(p), c.value);
    ++p;
  }
  return true;
}

// Handles consecutive raise and lower statements in one call. The byte at pc + 2 is not read. A
// unit byte naming neither unit changes the attacker's stats in every role and is taken to be on
// side 1 for the side test.
void COneTurn::LexingStatMod(CTurnSkillList& list) {
  const Reader at{list};
  for (;;) {
    const std::int32_t pc = list.GetPc();
    const std::uint8_t op = at(pc);
    if (op != kStatRaise && op != kStatLower) return;
    const std::uint8_t unit = at(pc + 1);
    const int statNumber = at(pc + 3);
    std::int32_t p = pc + 4;
    const std::int32_t role = list.GetRole();

    std::vector<std::uint16_t>* stats = &attackerStats_;
    bool counts = true;
    int changedSide = 1;
    if (unit == kAttackerUnit) {
      counts = role == kRoleAttacker;
      changedSide = attacker_ ? attacker_->GetSide() : 0;
    } else if (unit == kDefenderUnit) {
      stats = &defenderStats_;
      counts = role == kRoleDefender && defender_;
      changedSide = defender_ ? defender_->GetSide() : 0;
    }
    const std::uint8_t sideTest = at(p);
    if (sideTest == kSideSame || sideTest == kSideDiffers) {
      // The test is the same when the entry's side matches whether the changed unit's side is
      // nonzero.
      const bool same = list.GetSide() == (changedSide != 0);
      counts = counts && (sideTest == kSideSame ? same : !same);
      ++p;
    }
    std::uint16_t* stat = WorkingStat(*stats, statNumber);
    std::int64_t amount = 0;
    // For an unreadable form, the form byte and the byte after it are skipped, and the loop goes
    // on.
    if (!StatAmount(list, p, *stats, stat, amount)) {
      list.SetPc(p + 1);
      continue;
    }
    if (counts && stat) {
      // Raise stops at 255 and lower at 0: 250 + 10 gives 255 and 5 - 8 gives 0. A stat above 255
      // drops to 255 even when it is raised by 1.
      const std::int64_t v = op == kStatRaise ? std::min<std::int64_t>(*stat + amount, kStatCeiling)
                                              : std::int64_t{*stat} - amount;
      *stat = static_cast<std::uint16_t>(std::clamp<std::int64_t>(v, 0, 0xFFFF));
    }
    list.SetPc(p);
  }
}

// Counted base damage at pc (the statement's opcode); the position of its end byte.
std::int32_t COneTurn::CountedBaseDamage(const CTurnSkillList& list, std::int32_t pc,
                                         std::int64_t& damage) const {
  // Uses the attacker's card stat, not its working stat. A counter byte that is neither stat nor
  // element is itself taken as the multiplier on a count of 0, giving 0 damage. With stat 30 and
  // multiplier 15 the damage is 45.
  const Reader at{list};
  const std::uint8_t counter = at(pc + 4);
  std::int64_t m = 0;
  std::int32_t end = pc + 6;
  damage = 0;
  if (counter == kCountStat) {
    damage = attacker_ ? attacker_->GetStat(at(pc + 5) - 1) : 0;
    m = at(pc + 6);
    end = pc + 8;
  } else if (counter == kCountElement) {
    std::int32_t q = pc + 4;
    while (at(q) == kCountElement) {
      damage += ElementResourcesOfBoth(at(q + 1));
      q += 2;
    }
    m = at(q);
    end = q + 2;
  } else {
    m = counter;
  }
  damage = m * damage / 10;
  return end;
}

// Both modes move pc the same way so the two passes stay in step. Only the attacker mode writes
// resultKind_, damage_ and the record, and only it rolls for a critical.
void COneTurn::LexingAttack(CTurnSkillList& list, AttackMode mode) {
  const Reader at{list};
  const std::int32_t pc = list.GetPc();
  if (at(pc) != kBaseDamage) return;
  const bool compute = mode == AttackMode::Attacker;
  const std::uint8_t kind = at(pc + 1);
  const std::uint8_t form = at(pc + 2);
  const std::int64_t attack = attackerStats_[StatAttack];
  std::int64_t defence = defenderStats_[StatDefence];
  if (compute) {
    if (kind == kDamagePiercing) defence = 0;
    resultKind_ = ResultOfDamageKind(kind);
  }
  std::int64_t damage = 0;
  std::int32_t end = pc + 3;  // the default: the form byte is the end byte
  switch (form) {
    case kFixed:
      damage = at(pc + 3);
      end = pc + 5;
      break;
    case kAttackPlusN:
      damage = attack + at(pc + 3) - defence;
      end = pc + 5;
      break;
    case kAttackMinusN:
      damage = attack - defence - at(pc + 3);
      end = pc + 5;
      break;
    case kCounted: end = CountedBaseDamage(list, pc, damage); break;
    default:
      // One default hit in 20 against a defender is critical: attack 30 and defence 10 give 20, or
      // 50 on a critical.
      damage = attack - defence;
      if (compute && defender_ && plat::Rand() % kCriticalOdds == 0) {
        damage = 2 * attack - defence;
        resultKind_ = ResultKind::Critical;
      }
      break;
  }
  list.SetPc(end);
  if (!compute) return;
  damage_ = ClampToInt32(damage);
  Record(damage_, ChangeKind::Base);
}

// Once the hit is critical nothing changes, but pc still moves. The fixed form records a signed
// amount, and percent records the bare n; lowering 50 by 20 percent leaves 40 and records 20. An
// unknown counter counts 0, and its byte is read as the multiplier.
void COneTurn::LexingDamageMod(CTurnSkillList& list) {
  const Reader at{list};
  const std::int32_t pc = list.GetPc();
  const std::uint8_t op = at(pc);
  if (op != kDamageRaise && op != kDamageLower) return;
  const std::int64_t sign = op == kDamageRaise ? 1 : -1;
  const bool counts = CountsFor(at(pc + 1), list.GetRole()) && resultKind_ != ResultKind::Critical;
  const std::uint8_t form = at(pc + 2);
  if (form == kFixed || form == kPercent) {
    const std::int64_t n = at(pc + 3);
    list.SetPc(pc + 4);
    if (!counts) return;
    const std::int64_t delta = form == kFixed ? n : n * damage_ / 100;
    damage_ = ClampToInt32(damage_ + sign * delta);
    Record(ClampToInt32(form == kFixed ? sign * n : n),
           form == kFixed ? ChangeKind::Amount : ChangeKind::Percent);
    return;
  }
  if (form != kCounted) {
    list.SetPc(pc + 3);
    return;
  }
  const std::int32_t p = pc + 3;
  const CPlayer* side = EntrySide(list);
  Count c{0, p + 1};
  switch (at(p)) {
    case kCountElement: c = {ServantsWithElement(at(p + 1)), p + 2}; break;
    case kCountServants: c = {ServantsOfBoth(), p + 1}; break;
    case kCountCastles: c = {LivingCastlesOfBoth(), p + 1}; break;
    case kCountMana:
    case kCountHand: c = {side ? side->GetCastleCount() : 0, p + 1}; break;
    case kCountResources: c = {ElementResourcesOfBoth(at(p + 1)), p + 2}; break;
    case kCountSpecial: c = {side ? side->GetSpecialCounter() : 0, p + 1}; break;
    default: break;
  }
  const std::int64_t m = at(c.next);
  list.SetPc(c.next + 1);
  if (!counts) return;
  const std::int64_t delta = sign * CountedAmount(m, c.value);
  damage_ = ClampToInt32(damage_ + delta);
  Record(ClampToInt32(delta), ChangeKind::Amount);
}

// The first sweep handles only nullify, and the second handles endure through kBothTakeHalf. An
// optional clause of up to ten element pairs, followed by a unit byte, makes the statement count
// only when that unit has a positive value in one of the listed elements. A critical hit ignores
// every special statement.
void COneTurn::LexingSpecial(CTurnSkillList& list, SpecialSweep sweep) {
  const Reader at{list};
  const std::int32_t pc = list.GetPc();
  const std::uint8_t op = at(pc);
  if (sweep == SpecialSweep::First ? op != kNullify : (op < kEndure || op > kBothTakeHalf)) return;
  bool counts = CountsFor(at(pc + 1), list.GetRole());
  std::int32_t p = pc + 2;
  if (at(p) == kCondElement) {
    int elements[kMaxClauseElements];
    int n = 0;
    while (at(p) == kCondElement && n < kMaxClauseElements) {
      elements[n++] = ElementIndex(at(p + 1));
      p += 2;
    }
    const std::uint8_t w = at(p++);
    const CCard* unit = w == kAttackerUnit ? attacker_ : w == kDefenderUnit ? defender_ : nullptr;
    bool has = false;
    for (int k = 0; unit && k < n; ++k) has = has || unit->GetElement(elements[k]) > 0;
    counts = counts && has;
  }
  list.SetPc(p);
  if (!counts || resultKind_ == ResultKind::Critical) return;
  switch (op) {
    case kNullify:
      damage_ = 0;
      resultKind_ = ResultKind::Nullified;
      Record(0, ChangeKind::Nullify);
      break;
    case kEndure:
      // Endure acts only when the damage equals the HP exactly, e.g. HP 12 and damage 12 leave
      // damage 11.
      if (defender_ && defender_->GetHitPoints() == damage_) {
        damage_ = defender_->GetHitPoints() - 1;
        resultKind_ = ResultKind::Nullified;
      }
      break;
    case kRaiseHp:
      if (defender_) resultKind_ = ResultKind::Raise;
      break;
    case kBothTake:
      if (defender_) resultKind_ = ResultKind::Both;
      break;
    case kBothTakeHalf:
      if (defender_) {
        // The damage is halved by integer division, so 7 becomes 3.
        damage_ /= 2;
        resultKind_ = ResultKind::BothHalf;
      }
      break;
    default: break;
  }
}

// Rates 2 and 4 belong to the attacker and 3 and 5 to the defender. The operand is consumed in
// either role. An unset accumulator starts from -1, so a first add of 10 gives 9, and the total
// stops at 255.
void COneTurn::LexingHitRate(CTurnSkillList& list) {
  const Reader at{list};
  const std::int32_t pc = list.GetPc();
  const std::uint8_t op = at(pc);
  if (op < kRate2 || op > kRate5) return;
  const std::int32_t n = at(pc + 1);
  list.SetPc(pc + 2);
  const std::int32_t role = op == kRate2 || op == kRate4 ? kRoleAttacker : kRoleDefender;
  if (list.GetRole() != role) return;
  std::int32_t& rate = rates_[op - kRate2];
  rate = std::min(rate + n, kRateCeiling);
}

namespace {

struct PostHitOp {
  IfDamMode mode;
  bool attackerActs;
};

bool PostHitOpOf(std::uint8_t op, PostHitOp& out) {
  switch (op) {
    case kOnKillAttacker: out = {IfDamMode::OnKill, true}; return true;
    case kOnKillDefender: out = {IfDamMode::OnKill, false}; return true;
    case kOnDamageAttacker: out = {IfDamMode::OnDamage, true}; return true;
    case kOnDamageDefender: out = {IfDamMode::OnDamage, false}; return true;
    case kAlwaysAttacker: out = {IfDamMode::Always, true}; return true;
    case kAlwaysDefender: out = {IfDamMode::Always, false}; return true;
    default: return false;
  }
}

// Stops early once the hand is empty.
void DiscardRandomCards(CPlayer& side, int n) {
  for (int k = 0; k < n && DiscardRandomHandCard(side); ++k) {
  }
}

// Sends a living servant back to its side's hand and off the board.
bool SendBack(CCard& unit, CPlayer& side) {
  // The unit is withdrawn even when ReturnToHand refuses it because the hand is full.
  if (!unit.IsServant() || !unit.HasFlag(CardFlag::Alive)) return false;
  side.ReturnToHand(&unit);
  unit.Withdraw();
  return true;
}

}  // namespace

bool COneTurn::RunPostHit(const PostHitStatement& s, CCard& unit, CPlayer& side,
                          const PostHitOperandBytes& operand) {
  // The meaning of a, b and c depends on the action. A false result means nothing took effect, and
  // LexingIfDam then sets no effect code.
  const std::uint8_t a = operand[0], b = operand[1], c = operand[2];
  switch (s.action) {
    case PostHitAction::AddStat:
      // Card stats count from 1 to 6.
      if (b < 1 || b > kCardStats) return false;
      unit.AddStat(b - 1, s.sign * c);
      return true;
    case PostHitAction::RaiseHp:
      if (unit.GetHitPoints() == 0) return false;
      unit.RaiseHp(a);
      return true;
    case PostHitAction::SendBack: return SendBack(unit, side);
    case PostHitAction::AddMana: side.AddMana(s.sign * a); return true;
    case PostHitAction::AddElement:
      if (ElementIndex(a) < 0) return false;
      side.AddElement(ElementIndex(a), s.sign * b);
      return true;
    case PostHitAction::DrawCards:
      for (int k = 0; k < a; ++k) side.DrawCard();
      return true;
    case PostHitAction::DiscardCards: DiscardRandomCards(side, a); return true;
    case PostHitAction::RecoverHp: unit.RecoverHp(a); return true;
    case PostHitAction::ReduceHp: unit.ReduceHp(a); return true;
    case PostHitAction::ChanceKill:
      // a is a percentage: with a = 30 the kill happens when the draw from 0 to 99 is below 30.
      if (plat::Rand() % kPercentDraw >= a) return false;
      unit.ReduceHp(kKillingBlow);
      return true;
    case PostHitAction::AddPoints: {
      // Points go to the first total when the unit's side is nonzero and to the second otherwise.
      std::int32_t& points = unit.GetSide() != 0 ? firstAttackPoints_ : secondAttackPoints_;
      points = SaturatingAdd(points, a);
      return true;
    }
    case PostHitAction::AddLosses: side.AddLosses(s.sign * a); return true;
  }
  return false;
}

// Acts only on the statement for the given mode. An unknown sub-op moves pc past the opcode alone,
// so its byte is read next as a statement. The operands are consumed before the role check, so the
// pass for the other role skips them.
void COneTurn::LexingIfDam(CTurnSkillList& list, IfDamMode mode) {
  const Reader at{list};
  const std::int32_t pc = list.GetPc();
  PostHitOp op{};
  if (!PostHitOpOf(at(pc), op) || op.mode != mode) return;
  CCard* acting = op.attackerActs ? attacker_ : defender_;
  CCard* other = op.attackerActs ? defender_ : attacker_;
  CPlayer* actingSide = op.attackerActs ? attackerPlayer_ : defenderPlayer_;
  CPlayer* otherSide = op.attackerActs ? defenderPlayer_ : attackerPlayer_;
  if (!acting || !other || !actingSide || !otherSide) {
    LogEntry(kIfDamNull);
    return;
  }
  const std::uint8_t subOp = at(pc + 1);
  const int operands = PostHitOperands(subOp);
  if (operands < 0) {
    list.SetPc(pc + 1);
    return;
  }
  list.SetPc(pc + 2 + operands);
  if (list.GetRole() != (op.attackerActs ? kRoleAttacker : kRoleDefender)) return;

  const PostHitStatement& s = kPostHitStatements[PostHitRow(subOp)];
  const bool onActing = s.on == PostHitOn::Acting;
  // Three operand bytes are always read, whatever the operand count.
  const PostHitOperandBytes operand = {at(pc + 2), at(pc + 3), at(pc + 4)};
  if (!RunPostHit(s, onActing ? *acting : *other, onActing ? *actingSide : *otherSide, operand)) return;
  // The effect code is set only when the action took effect and carries a code.
  if (s.code == EffectCode::None) return;
  EffectCode& actingCode = op.attackerActs ? attackerEffect_ : defenderEffect_;
  EffectCode& otherCode = op.attackerActs ? defenderEffect_ : attackerEffect_;
  (onActing ? actingCode : otherCode) = s.code;
}
