/*
 * Turns each word of the card source's programs into its skill-code byte. ProgramWords joins the
 * fixed table below with the names of the resolver's post-hit statements into one list, built on
 * first use and kept for the program's life. ProgramWordByte searches that list in order. Several
 * words may share one byte, so the mapping only runs from word to byte; no byte leads back to a
 * single word.
 */
#include "tools/carddata_gen/program_words.h"

#include "game/battle/skill_code.h"

namespace cardgen {
namespace {

using namespace skillcode;

// The same byte has a word in each place it means something else.
constexpr ProgramWord kWords[] = {
    // Operand forms and unit selectors.
    {"counted", kCounted},
    {"fixed", kFixed},
    {"percent", kPercent},
    {"at-least", kAtLeast},
    {"at-most", kAtMost},
    {"attack-plus", kAttackPlusN},
    {"attack-minus", kAttackMinusN},
    {"attacker", kAttackerUnit},
    {"defender", kDefenderUnit},
    // Cost sentence.
    {"pay-hp", kCostHp},
    {"cost-stop-2", kCostStop2},
    {"cost-stop-3", kCostStop3},
    {"pay-mana", kCostMana},
    {"need-land", kCostLand},
    {"pay-losses", kCostLosses},
    {"pay-hand", kCostHand},
    {"pay-pile", kCostPile},
    {"element-set", kCostElements},
    {"element", kCostElementPair},
    // Target sentence.
    {"any", kTargetAny},
    {"one", kTargetOne},
    {"area", kTargetArea},
    {"any-too", kTargetAnyToo},
    {"own-side", kSideOwn},
    {"other-side", kSideOther},
    {"either-side", kSideEither},
    {"servants", kKindServant},
    {"castles", kKindCastle},
    {"every-kind", kKindEvery},
    // Condition block.
    {"condition", kCondition},
    {"all-hold", kCombineAll},
    {"one-holds", kCombineAny},
    {"none-holds", kCombineNone},
    {"if-element", kCondElement},
    {"if-attribute", kCondAttribute},
    {"if-stat", kCondStat},
    // Stat statements.
    {"raise-stat", kStatRaise},
    {"lower-stat", kStatLower},
    {"same-side", kSideSame},
    {"side-differs", kSideDiffers},
    // Base damage; "end" is the end byte of a statement.
    {"base-damage", kBaseDamage},
    {"plain", kDamagePlain},
    {"ordinary", kDamageOrdinary},
    {"piercing", kDamagePiercing},
    {"drain", kDamageDrain},
    {"drain-too", kDamageDrainToo},
    {"heal", kDamageHeal},
    {"end", kEnd},
    // Damage changes, specials and hit rates.
    {"raise-damage", kDamageRaise},
    {"lower-damage", kDamageLower},
    {"nullify", kNullify},
    {"endure", kEndure},
    {"raise-hp", kRaiseHp},
    {"both-take", kBothTake},
    {"both-take-half", kBothTakeHalf},
    {"rate-2", kRate2},
    {"rate-3", kRate3},
    {"rate-4", kRate4},
    {"rate-5", kRate5},
    // Post-hit statements: the mode and the acting unit.
    {"on-kill-attacker", kOnKillAttacker},
    {"on-kill-defender", kOnKillDefender},
    {"on-damage-attacker", kOnDamageAttacker},
    {"on-damage-defender", kOnDamageDefender},
    {"always-attacker", kAlwaysAttacker},
    {"always-defender", kAlwaysDefender},
    // Counters of counted forms.
    {"count-element", kCountElement},
    {"count-stat", kCountStat},
    {"count-servants", kCountServants},
    {"count-castles", kCountCastles},
    {"count-mana", kCountMana},
    {"count-hand", kCountHand},
    {"count-resources", kCountResources},
    {"count-special", kCountSpecial},
};

}  // namespace

// The list is built once, on the first call; later calls return the same vector. The fixed words
// come first and the post-hit statement names follow in kPostHitStatements' own order.
const std::vector<ProgramWord>& ProgramWords() {
  static const std::vector<ProgramWord> words = [] {
    std::vector<ProgramWord> all(std::begin(kWords), std::end(kWords));
    // Each post-hit statement adds its name as the word and its subOp, narrowed to one byte, as
    // the byte.
    for (const PostHitStatement& s : kPostHitStatements)
      all.push_back({s.name, static_cast<std::uint8_t>(s.subOp)});
    return all;
  }();
  return words;
}

// Linear search where the first match wins. If a name appeared in both the fixed table and
// kPostHitStatements, the fixed table's byte would be returned and the other entry never found.
std::optional<std::uint8_t> ProgramWordByte(std::string_view word) {
  for (const ProgramWord& w : ProgramWords())
    if (w.word == word) return w.byte;
  // A word that matches no entry, including one that differs only in case, gives no byte at all,
  // so the caller can report it.
  return std::nullopt;
}

}  // namespace cardgen
