#pragma once
// Byte values of the three skill programs: the cost sentence, the target sentence
// and the effect program.
#include <cstdint>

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

// Statement opcodes, in the order of the resolver's passes.
constexpr std::uint8_t kCondition = 250;
constexpr std::uint8_t kCondElement = 1;
constexpr std::uint8_t kCondAttribute = 2;
constexpr std::uint8_t kCondStat = 5;
constexpr std::uint8_t kStatRaise = 40;
constexpr std::uint8_t kStatLower = 41;
constexpr std::uint8_t kBaseDamage = 253;
constexpr std::uint8_t kDamageRaise = 30;
constexpr std::uint8_t kDamageLower = 31;
constexpr std::uint8_t kNullify = 32;
constexpr std::uint8_t kEndure = 33;
constexpr std::uint8_t kRaiseHp = 34;
constexpr std::uint8_t kBothTake = 35;
constexpr std::uint8_t kBothTakeHalf = 36;
constexpr std::uint8_t kRate2 = 50;
constexpr std::uint8_t kRate5 = 53;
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

}  // namespace skillcode
