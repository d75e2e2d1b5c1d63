/*
 * Validates a CardSet and returns every problem found, as "place: message" text, instead of
 * stopping at the first. Checker::Run covers skill and nature tables, servant and ruler tables,
 * castles, the first deck, the collection a new game owns and each enemy deck. It then appends the
 * findings of CheckProgramsByBattleRules. Each check reports through Fail into errors_, so
 * messages follow the order of Run. An empty result means no check failed.
 */
#include "tools/carddata_gen/card_check.h"

#include <algorithm>
#include <limits>
#include <map>

#include "platform/text.h"
#include "tools/carddata_gen/program_check.h"

namespace cardgen {
namespace {

// The largest size each text field may take; Fits compares them with std::string::size, so they
// count bytes, not characters.
constexpr std::size_t kServantNameRoom = 29;
constexpr std::size_t kServantTextRoom = 301;
constexpr std::size_t kSkillNameRoom = 39;
constexpr std::size_t kSkillTextRoom = 299;
constexpr std::size_t kCastleNameRoom = 39;
constexpr std::size_t kCastleTextRoom = 199;
constexpr std::size_t kSentenceRoom = 50;
constexpr std::size_t kEffectRoom = 201;
constexpr std::size_t kShortTextRoom = 29;
constexpr std::size_t kLongTextRoom = 300;
constexpr std::size_t kEnemyTextRoom = 199;
// Any set flag outside these bits is reported by CheckSetFlags.
constexpr std::uint8_t kKnownSetFlags =
    CardSetFlag::Basic | CardSetFlag::Expansion | CardSetFlag::AlwaysListed;
// Reward codes the reward step gives a meaning to: none, elements 1 to 5, no
// element, nothing, a castle, any servant.
constexpr int kRewardCodes[] = {0, 1, 2, 3, 4, 5, 11, 12, 13, 14};

// Holds only a reference to the set, which must outlive the Checker; errors_ is moved out at the
// end of Run.
class Checker {
 public:
  explicit Checker(const CardSet& set) : set_(set) {}

  std::vector<std::string> Run() {
    CheckSkills(set_.skills, "skills", true);
    CheckSkills(set_.natures, "natures", false);
    CheckServants(set_.servants, "servants", false);
    CheckServants(set_.rulers, "rulers", true);
    CheckCastles();
    CheckDeck(set_.firstDeck, "first_deck");
    CheckNewCollection(set_.firstDeck);
    // An empty enemy list is reported, but the other checks still run.
    if (set_.enemyDecks.empty()) Fail("enemy_decks", "the roster holds no deck");
    for (std::size_t i = 0; i < set_.enemyDecks.size(); ++i)
      CheckEnemy(set_.enemyDecks[i], Place("enemy_decks", i));
    for (std::string& e : CheckProgramsByBattleRules(set_)) errors_.push_back(std::move(e));
    return std::move(errors_);
  }

 private:
  void Fail(const std::string& where, const std::string& what) { errors_.push_back(where + ": " + what); }

  // Place("servants", 3, name) gives "servants[3] " plus the name passed through
  // plat::Cp932ToUtf8; with an empty name it gives just "servants[3]".
  static std::string Place(const std::string& list, std::size_t i, const std::string& name = "") {
    std::string s = list + "[" + std::to_string(i) + "]";
    if (!name.empty()) {
      s += ' ';
      s += plat::Cp932ToUtf8(name);
    }
    return s;
  }

  // Both bounds are inclusive: a rarity of 0 against 1..3 reports "rarity 0 is not in 1..3".
  void Range(const std::string& where, const char* what, std::int64_t v, std::int64_t lo, std::int64_t hi) {
    if (v < lo || v > hi)
      Fail(where, std::string(what) + " " + std::to_string(v) + " is not in " + std::to_string(lo) + ".." +
                      std::to_string(hi));
  }

  // Emptiness is an error only when needed; length is checked independently, so one field can
  // yield two messages.
  void Fits(const std::string& where, const char* what, const std::string& text, std::size_t room,
            bool needed) {
    if (needed && text.empty()) Fail(where, std::string(what) + " is empty");
    if (text.size() > room)
      Fail(where, std::string(what) + " takes " + std::to_string(text.size()) + " bytes, the field holds " +
                      std::to_string(room));
  }

  // Reports a pattern once, at its first cell above 1.
  void ZeroOne(const std::string& where, const char* what, const CardPattern& p) {
    for (std::uint8_t b : p)
      if (b > 1) {
        Fail(where, std::string(what) + " holds a cell other than 0 or 1");
        return;
      }
  }

  static bool AnyCell(const CardPattern& p) {
    return std::any_of(p.begin(), p.end(), [](std::uint8_t b) { return b != 0; });
  }

  // The two checks are independent: flags holding only Expansion pass the first and fail the
  // second.
  void CheckSetFlags(const std::string& where, std::uint8_t flags) {
    if ((flags & ~kKnownSetFlags) != 0)
      Fail(where, "set flags " + std::to_string(flags) + " hold unknown bits");
    if ((flags & CardSetFlag::Basic) == 0)
      Fail(where, "is not of the basic set, which is the only one played");
  }

  // More than 255 entries are reported, since a uint8_t can count no more. Selectable skills need
  // an attribute from Physical to Breath and at least one range cell. Natures must have empty cost
  // and target sentences and zero maxUses.
  void CheckSkills(const std::vector<CSkill>& table, const std::string& list, bool selectable) {
    if (table.size() > std::numeric_limits<std::uint8_t>::max())
      Fail(list, "more entries than a servant's slot byte can number");
    for (std::size_t i = 0; i < table.size(); ++i) {
      const CSkill& s = table[i];
      const std::string at = Place(list, i, s.name);
      Fits(at, "name", s.name, kSkillNameRoom, true);
      Fits(at, "text", s.text, kSkillTextRoom, false);
      ZeroOne(at, "range", s.rangePattern);
      if (s.costSentence.size() > kSentenceRoom) Fail(at, "cost sentence longer than 50 bytes");
      if (s.targetSentence.size() > kSentenceRoom) Fail(at, "target sentence longer than 50 bytes");
      if (s.effectProgram.size() > kEffectRoom) Fail(at, "effect program longer than 201 bytes");
      if (selectable) {
        Range(at, "attribute", s.attribute, SkillAttribute::Physical, SkillAttribute::Breath);
        if (!AnyCell(s.rangePattern)) Fail(at, "range covers no cell, so the skill can never be used");
      } else if (!s.costSentence.empty() || !s.targetSentence.empty() || s.maxUses != 0) {
        Fail(at, "a nature is never chosen, so it has no cost, target or uses");
      }
    }
  }

  // The expected id, the allowed kind range and the text sizes for one table's entries.
  struct CardRules {
    std::int64_t id;
    int kindLo, kindHi;
    std::size_t nameRoom, textRoom;
  };

  // What servants, rulers and castles have in common.
  void CheckCard(const std::string& at, const CCard& c, const CardRules& rules,
                 const std::array<int, 2>& skillNos, const std::array<int, 2>& natureNos) {
    // Ids must follow table order: servant i is i + 1, ruler i is kFirstRulerId + i and castle i
    // is i + 1. Skill and nature numbers may run from 0 up to the table's size inclusive, so with
    // 10 skills, 0 to 10 pass.
    if (c.cardId != rules.id)
      Fail(at,
           "id " + std::to_string(c.cardId) + " where the table's order needs " + std::to_string(rules.id));
    Range(at, "kind", c.kind, rules.kindLo, rules.kindHi);
    Range(at, "rarity", c.rarity, 1, 3);
    Range(at, "image", c.imageNo, 1, std::numeric_limits<std::int32_t>::max());
    CheckSetFlags(at, c.setFlags);
    Fits(at, "name", c.name, rules.nameRoom, true);
    Fits(at, "text", c.text, rules.textRoom, false);
    // Every base stat must lie in 0..255, and max HP must be at least 1.
    for (std::int16_t s : c.baseStats) Range(at, "stat", s, 0, 255);
    if (c.baseStats[StatMaxHp] < 1) Fail(at, "no hit points");
    for (int n : skillNos) Range(at, "skill number", n, 0, static_cast<std::int64_t>(set_.skills.size()));
    for (int n : natureNos) Range(at, "nature number", n, 0, static_cast<std::int64_t>(set_.natures.size()));
  }

  void CheckServants(const std::vector<ServantEntry>& table, const std::string& list, bool rulers) {
    for (std::size_t i = 0; i < table.size(); ++i) {
      const CServant& c = table[i].card;
      const std::string at = Place(list, i, c.name);
      // Rulers must be exactly of kind Ruler, and servants any kind from FirstServant to
      // LastServant.
      const CardRules rules{static_cast<std::int64_t>(i) + (rulers ? kFirstRulerId : 1),
                            rulers ? CardKind::Ruler : CardKind::FirstServant,
                            rulers ? CardKind::Ruler : CardKind::LastServant, kServantNameRoom,
                            kServantTextRoom};
      CheckCard(at, c, rules, table[i].skillNos, table[i].natureNos);
      Range(at, "mana", c.manaValue, 0, 255);
      for (std::int16_t e : c.baseElements) Range(at, "element", e, 0, 255);
      ZeroOne(at, "movement", c.movePattern);
      // Every row's last movement column, index kPatternCols - 1, must be empty.
      for (int r = 0; r < kPatternRows; ++r)
        if (c.IsMoveCell(r, kPatternCols - 1)) Fail(at, "movement uses column 10, which no move reads");
      // A ruler is not in its side's servant list, so it never moves.
      if (rulers && AnyCell(c.movePattern)) Fail(at, "a ruler never moves, so its movement pattern is empty");
    }
  }

  void CheckCastles() {
    for (std::size_t i = 0; i < set_.castles.size(); ++i) {
      const CCastle& c = set_.castles[i].card;
      const std::string at = Place("castles", i, c.name);
      const CardRules rules{static_cast<std::int64_t>(i) + 1, CardKind::FirstCastle, CardKind::LastCastle,
                            kCastleNameRoom, kCastleTextRoom};
      CheckCard(at, c, rules, set_.castles[i].skillNos, set_.castles[i].natureNos);
      // Castles are a side's only income: one that gives no mana, or takes
      // some, can leave a side with castles that never summons again.
      Range(at, "mana", c.manaValue, 1, std::numeric_limits<std::int16_t>::max());
      // Any nonzero abilities value on a castle is reported.
      if (c.abilities != 0) Fail(at, "a castle record carries no abilities");
      ZeroOne(at, "territory", c.territoryPattern);
      // Columns left of the centre lie toward the enemy for either side; the
      // computer summons only in columns 0 to 8, so it needs land claimed there.
      bool forward = false;
      // Scans every row over the columns before index kPatternCols / 2; one claimed cell there is
      // enough.
      for (int r = 0; r < kPatternRows; ++r)
        for (int col = 0; col < kPatternCols / 2; ++col) forward = forward || c.IsTerritoryCell(r, col);
      if (!forward) Fail(at, "territory claims no cell toward the enemy");
    }
  }

  // Element levels a side can reach with this ruler and one castle of the deck.
  std::array<int, kCardElements> ReachableElements(const DeckList& d) {
    // Each element takes its highest level among the deck's known castles. A ruler level of 2 or
    // more then adds that level minus 1: a best castle level of 2 and a ruler level of 3 give 4,
    // while a ruler level of 1 adds nothing. Unknown castle or ruler ids are skipped here.
    std::array<int, kCardElements> best{};
    for (std::int32_t id : d.subIds)
      if (const CastleEntry* c = set_.CastleById(id))
        for (std::size_t i = 0; i < kCardElements; ++i)
          best[i] = std::max<int>(best[i], c->card.baseElements[i]);
    if (const ServantEntry* r = set_.RulerById(d.rulerId))
      for (std::size_t i = 0; i < kCardElements; ++i)
        if (r->card.baseElements[i] >= 2) best[i] += r->card.baseElements[i] - 1;
    return best;
  }

  // Unknown servant ids are reported and left out of the copy counts and element checks.
  void CheckDeck(const DeckList& d, const std::string& at) {
    const ServantEntry* ruler = set_.RulerById(d.rulerId);
    if (!ruler) Fail(at, "ruler " + std::to_string(d.rulerId) + " names no ruler");
    if (d.mainIds.size() != kDeckMainCards)
      Fail(at, "main list holds " + std::to_string(d.mainIds.size()) + " cards, not 40");
    if (d.subIds.size() != kDeckSubCards)
      Fail(at, "sub list holds " + std::to_string(d.subIds.size()) + " cards, not 20");
    // Main servants are counted by sameCardKey, and any key over kCopiesPerCard is reported once.
    std::map<std::int32_t, int> perKey;
    const std::array<int, kCardElements> reachable = ReachableElements(d);
    for (std::int32_t id : d.mainIds) {
      const ServantEntry* s = set_.ServantById(id);
      if (!s) {
        Fail(at, "main card " + std::to_string(id) + " names no servant");
        continue;
      }
      ++perKey[s->card.sameCardKey];
      for (std::size_t i = 0; i < kCardElements; ++i)
        if (s->card.baseElements[i] > reachable[i]) {
          Fail(at, "servant " + std::to_string(id) + " needs element " + std::to_string(i + 1) + " at " +
                       std::to_string(s->card.baseElements[i]) + ", but ruler and castles reach " +
                       std::to_string(reachable[i]));
          // Only the first element a card lacks is reported, so each copy gives at most one such
          // message.
          break;
        }
    }
    // The ruler joins the counts only when its key is nonzero.
    if (ruler && ruler->card.sameCardKey != 0) ++perKey[ruler->card.sameCardKey];
    for (const auto& [key, n] : perKey)
      if (n > kCopiesPerCard)
        Fail(at, std::to_string(n) + " cards of same-card key " + std::to_string(key) +
                     ", at most 4 counting the ruler");
    for (std::int32_t id : d.subIds)
      if (!set_.CastleById(id)) Fail(at, "sub card " + std::to_string(id) + " names no castle");
    Fits(at, "short text", d.shortText, kShortTextRoom, false);
    Fits(at, "long text", d.longText, kLongTextRoom, false);
  }

  // A new game owns the starting deck's cards, with at most 4 copies of each and
  // one of a rarity-1 card; more in the deck would be cards the player lacks.
  void CheckNewCollection(const DeckList& d) {
    // Copies are counted by card id. A card of rarity 1 or less allows one copy, so two copies
    // give "2 copies ... owns 1". Any other card, or an unknown id that CheckDeck already reports,
    // allows kCopiesPerCard.
    std::map<std::int32_t, int> servants, castles;
    for (std::int32_t id : d.mainIds) ++servants[id];
    for (std::int32_t id : d.subIds) ++castles[id];
    auto check = [&](const char* what, std::int32_t id, int n, const CCard* card) {
      const int owned = card && card->rarity <= 1 ? 1 : kCopiesPerCard;
      if (n > owned)
        Fail("first_deck", std::to_string(n) + " copies of " + what + " " + std::to_string(id) +
                               ", a new collection owns " + std::to_string(owned));
    };
    for (const auto& [id, n] : servants) {
      const ServantEntry* s = set_.ServantById(id);
      check("servant", id, n, s ? &s->card : nullptr);
    }
    for (const auto& [id, n] : castles) {
      const CastleEntry* c = set_.CastleById(id);
      check("castle", id, n, c ? &c->card : nullptr);
    }
  }

  void CheckEnemy(const EnemyDeck& e, const std::string& at) {
    CheckDeck(e.deck, at);
    // A reward ruler of 0 passes without a lookup; any other value must name a ruler and fit in
    // int16.
    if (e.rewardRulerId != 0 && !set_.RulerById(e.rewardRulerId))
      Fail(at, "reward ruler " + std::to_string(e.rewardRulerId) + " names no ruler");
    Range(at, "reward ruler", e.rewardRulerId, 0, std::numeric_limits<std::int16_t>::max());
    if (e.rewards.size() > kRewardSlots) Fail(at, "more than 30 rewards");
    // Every reward code must appear in kRewardCodes; each unknown one is reported separately.
    for (int code : e.rewards)
      if (std::find(std::begin(kRewardCodes), std::end(kRewardCodes), code) == std::end(kRewardCodes))
        Fail(at, "reward code " + std::to_string(code) + " is none of 0, 1 to 5, 11 to 14");
    Fits(at, "text", e.text, kEnemyTextRoom, false);
  }

  const CardSet& set_;
  std::vector<std::string> errors_;
};

}  // namespace

// Builds a fresh Checker on each call, so findings never accumulate across calls.
std::vector<std::string> CheckCardSet(const CardSet& set) { return Checker(set).Run(); }

}  // namespace cardgen
