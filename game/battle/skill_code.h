#pragma once
// Byte values of the three skill programs: the cost sentence, the target sentence
// and the effect program.
#include <cstdint>
#include <iterator>

namespace skillcode {

// Operand forms.
constexpr std::uint8_t kCounted = 7;
constexpr std::uint8_t kFixed = 11;
constexpr std::uint8_t kPercent = 12;
constexpr std::uint8_t kAtLeast = 13;
constexpr std::uint8_t kAtMost = 14;
constexpr std::uint8_t kAttackPlusN = 15;
constexpr std::uint8_t kAttackMinusN = 16;

// Unit selectors of the effect program.
constexpr std::uint8_t kAttackerUnit = 6;
constexpr std::uint8_t kDefenderUnit = 7;

// Cost codes.
constexpr std::uint8_t kCostHp = 1;
constexpr std::uint8_t kCostStop2 = 2;
constexpr std::uint8_t kCostStop3 = 3;
constexpr std::uint8_t kCostMana = 4;
constexpr std::uint8_t kCostLand = 5;
constexpr std::uint8_t kCostLosses = 6;
constexpr std::uint8_t kCostHand = 7;
constexpr std::uint8_t kCostPile = 8;
constexpr std::uint8_t kCostElements = 81;
// Each element of a cost's element set is written as this byte and the element.
constexpr std::uint8_t kCostElementPair = 1;

// Target sentence.
constexpr std::uint8_t kTargetAny = 0;
constexpr std::uint8_t kTargetOne = 1;
constexpr std::uint8_t kTargetArea = 2;
constexpr std::uint8_t kTargetAnyToo = 3;
constexpr std::uint8_t kSideOwn = 10;
constexpr std::uint8_t kSideOther = 11;
constexpr std::uint8_t kSideEither = 12;
constexpr std::uint8_t kKindServant = 13;
constexpr std::uint8_t kKindCastle = 14;
constexpr std::uint8_t kKindEvery = 0;  // any byte but the two above

// Condition block: its opcode, its combiners and its conditions.
constexpr std::uint8_t kCondition = 250;
constexpr std::uint8_t kCombineAll = 1;
constexpr std::uint8_t kCombineAny = 2;
constexpr std::uint8_t kCombineNone = 3;
constexpr std::uint8_t kCondElement = 1;
constexpr std::uint8_t kCondAttribute = 2;
constexpr std::uint8_t kCondStat = 5;

// Stat statements and their optional side test.
constexpr std::uint8_t kStatRaise = 40;
constexpr std::uint8_t kStatLower = 41;
constexpr std::uint8_t kSideSame = 4;
constexpr std::uint8_t kSideDiffers = 5;

// The byte written after a condition block or a base damage; none is read as a code.
constexpr std::uint8_t kEnd = 0;

// Base damage and its kinds; any kind not named is a plain hit.
constexpr std::uint8_t kBaseDamage = 253;
constexpr std::uint8_t kDamagePlain = 0;
constexpr std::uint8_t kDamageOrdinary = 1;  // what the sample programs write for a plain hit
constexpr std::uint8_t kDamagePiercing = 102;
constexpr std::uint8_t kDamageDrain = 103;
constexpr std::uint8_t kDamageDrainToo = 104;
constexpr std::uint8_t kDamageHeal = 105;

// Damage changes.
constexpr std::uint8_t kDamageRaise = 30;
constexpr std::uint8_t kDamageLower = 31;

// Specials: the first sweep runs the nullify, the second the others.
constexpr std::uint8_t kNullify = 32;
constexpr std::uint8_t kEndure = 33;
constexpr std::uint8_t kRaiseHp = 34;
constexpr std::uint8_t kBothTake = 35;
constexpr std::uint8_t kBothTakeHalf = 36;

// Hit rates 2 to 5 of the miss roll.
constexpr std::uint8_t kRate2 = 50;
constexpr std::uint8_t kRate3 = 51;
constexpr std::uint8_t kRate4 = 52;
constexpr std::uint8_t kRate5 = 53;

// Post-hit statements: the op names the mode and the acting unit.
constexpr std::uint8_t kOnKillAttacker = 55;
constexpr std::uint8_t kOnKillDefender = 56;
constexpr std::uint8_t kOnDamageAttacker = 61;
constexpr std::uint8_t kOnDamageDefender = 62;
constexpr std::uint8_t kAlwaysAttacker = 83;
constexpr std::uint8_t kAlwaysDefender = 84;

// Counters of counted forms.
constexpr std::uint8_t kCountElement = 1;
constexpr std::uint8_t kCountStat = 5;
constexpr std::uint8_t kCountServants = 15;
constexpr std::uint8_t kCountCastles = 16;
constexpr std::uint8_t kCountMana = 17;
constexpr std::uint8_t kCountHand = 18;
constexpr std::uint8_t kCountResources = 19;
constexpr std::uint8_t kCountSpecial = 20;

// What a post-hit statement leaves on a unit for the hit's popups: the battle
// effect image shown is the code less one. 0 leaves the unit without one.
enum class EffectCode : std::int32_t {
  None = 0,
  ManaGained = 1,
  ManaLost = 2,
  ElementGained = 3,
  ElementLost = 4,
  CardsDrawn = 5,
  CardsDiscarded = 6,
  HpRestored = 7,
  SentBack = 8,
  KilledOutright = 9,
  StatRaised = 11,
  StatLowered = 12,
  PointsGained = 14,
  HpLost = 16,
};

// Sub-ops of the post-hit statements.
enum class PostHit : std::uint8_t {
  RaiseOwnStat = 40,
  LowerOwnStat = 41,
  RaiseOtherStat = 42,
  LowerOtherStat = 43,
  RaiseOwnHp = 57,
  SendOwnBack = 58,
  GainMana = 59,
  LoseMana = 60,
  GainElement = 63,
  LoseElement = 64,
  DrawCards = 65,
  DiscardCards = 66,
  OtherDraws = 67,
  OtherDiscards = 68,
  SendOtherBack = 69,
  RecoverHp = 70,
  LoseHp = 71,
  OtherLosesHp = 72,
  ChanceKill = 82,
  GainPoints = 85,
  AddLosses = 86,
  RemoveLosses = 87,
};

// What a post-hit statement does, on the unit or side its row names.
enum class PostHitAction : std::uint8_t {
  AddStat,       // x s n: card stat s +/- n
  RaiseHp,       // n: + n up to 255, when the unit is not at 0
  SendBack,      // a living servant goes back to the hand
  AddMana,       // n
  AddElement,    // e n
  DrawCards,     // n
  DiscardCards,  // n random hand cards
  RecoverHp,     // n, not above the maximum
  ReduceHp,      // n
  ChanceKill,    // p: dies when the draw mod 100 is below p
  AddPoints,     // n to the attack points of the acting unit's side
  AddLosses,     // n
};

enum class PostHitOn : std::uint8_t { Acting, Other };

// One post-hit statement: its name (the word the card source writes), its operand
// bytes after the sub-op, what it does and on whom, the sign of its amount and the
// effect code it leaves.
struct PostHitStatement {
  PostHit subOp;
  const char* name;
  std::uint8_t operands;
  PostHitAction action;
  PostHitOn on;
  std::int8_t sign;
  EffectCode code;
};

inline constexpr PostHitStatement kPostHitStatements[] = {
    {PostHit::RaiseOwnStat, "raise-own-stat", 3, PostHitAction::AddStat, PostHitOn::Acting, 1,
     EffectCode::StatRaised},
    {PostHit::LowerOwnStat, "lower-own-stat", 3, PostHitAction::AddStat, PostHitOn::Acting, -1,
     EffectCode::StatLowered},
    {PostHit::RaiseOtherStat, "raise-other-stat", 3, PostHitAction::AddStat, PostHitOn::Other, 1,
     EffectCode::StatRaised},
    {PostHit::LowerOtherStat, "lower-other-stat", 3, PostHitAction::AddStat, PostHitOn::Other, -1,
     EffectCode::StatLowered},
    {PostHit::RaiseOwnHp, "raise-own-hp", 1, PostHitAction::RaiseHp, PostHitOn::Acting, 1,
     EffectCode::HpRestored},
    {PostHit::SendOwnBack, "send-own-back", 0, PostHitAction::SendBack, PostHitOn::Acting, 1,
     EffectCode::SentBack},
    {PostHit::GainMana, "gain-mana", 1, PostHitAction::AddMana, PostHitOn::Acting, 1, EffectCode::ManaGained},
    {PostHit::LoseMana, "lose-mana", 1, PostHitAction::AddMana, PostHitOn::Acting, -1, EffectCode::ManaLost},
    {PostHit::GainElement, "gain-element", 2, PostHitAction::AddElement, PostHitOn::Acting, 1,
     EffectCode::ElementGained},
    {PostHit::LoseElement, "lose-element", 2, PostHitAction::AddElement, PostHitOn::Acting, -1,
     EffectCode::ElementLost},
    {PostHit::DrawCards, "draw-cards", 1, PostHitAction::DrawCards, PostHitOn::Acting, 1,
     EffectCode::CardsDrawn},
    {PostHit::DiscardCards, "discard-cards", 1, PostHitAction::DiscardCards, PostHitOn::Acting, 1,
     EffectCode::CardsDiscarded},
    {PostHit::OtherDraws, "other-draws", 1, PostHitAction::DrawCards, PostHitOn::Other, 1,
     EffectCode::CardsDrawn},
    {PostHit::OtherDiscards, "other-discards", 1, PostHitAction::DiscardCards, PostHitOn::Other, 1,
     EffectCode::CardsDiscarded},
    {PostHit::SendOtherBack, "send-other-back", 0, PostHitAction::SendBack, PostHitOn::Other, 1,
     EffectCode::SentBack},
    {PostHit::RecoverHp, "recover-hp", 1, PostHitAction::RecoverHp, PostHitOn::Acting, 1,
     EffectCode::HpRestored},
    {PostHit::LoseHp, "lose-hp", 1, PostHitAction::ReduceHp, PostHitOn::Acting, 1, EffectCode::HpLost},
    {PostHit::OtherLosesHp, "other-loses-hp", 1, PostHitAction::ReduceHp, PostHitOn::Other, 1,
     EffectCode::HpLost},
    {PostHit::ChanceKill, "chance-kill", 1, PostHitAction::ChanceKill, PostHitOn::Other, 1,
     EffectCode::KilledOutright},
    {PostHit::GainPoints, "gain-points", 1, PostHitAction::AddPoints, PostHitOn::Acting, 1,
     EffectCode::PointsGained},
    {PostHit::AddLosses, "add-losses", 1, PostHitAction::AddLosses, PostHitOn::Acting, 1, EffectCode::None},
    {PostHit::RemoveLosses, "remove-losses", 1, PostHitAction::AddLosses, PostHitOn::Acting, -1,
     EffectCode::None},
};

// The place in the table of a sub-op byte; -1 for a byte no statement has.
constexpr int PostHitRow(std::uint8_t subOp) {
  for (int i = 0; i < static_cast<int>(std::size(kPostHitStatements)); ++i)
    if (static_cast<std::uint8_t>(kPostHitStatements[i].subOp) == subOp) return i;
  return -1;
}

// Bytes after the sub-op byte that a post-hit statement reads; -1 for a byte no
// statement has.
constexpr int PostHitOperands(std::uint8_t subOp) {
  const int row = PostHitRow(subOp);
  return row < 0 ? -1 : kPostHitStatements[row].operands;
}

}  // namespace skillcode
