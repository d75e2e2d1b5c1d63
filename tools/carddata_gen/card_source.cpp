/*
 * Reads the JSON source of a card set into a CardSet and collects every problem as a line of text
 * rather than stopping at the first. SourceReader does each typed read and appends "place:
 * complaint" to the shared error list. When a value is missing or bad, the target keeps its
 * default. ParseCardSet reads skills and natures first, because the key-to-number maps they build
 * are what the servant, ruler and castle slots are resolved against. The set counts as read only
 * when no new error was added.
 */
#include "tools/carddata_gen/card_source.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>

#include "platform/text.h"
#include "tools/carddata_gen/program_words.h"

namespace cardgen {
namespace {

using Json = nlohmann::json;

// Keeps the parser's message instead of throwing it.
class QuietDomParser : public nlohmann::detail::json_sax_dom_parser<Json> {
 public:
  // Passing false turns off exceptions, so a syntax error reaches parse_error instead of being
  // thrown.
  explicit QuietDomParser(Json& into) : json_sax_dom_parser(into, false) {}
  template <class Exception>
  bool parse_error(std::size_t, const std::string&, const Exception& ex) {
    // Returning false stops the parse and makes sax_parse return false; the message is kept for
    // ParseCardSet.
    message = ex.what();
    return false;
  }
  std::string message;
};

// The index order here must match the element and stat arrays, since Elements and Stats fill
// out[i] from name i.
const char* const kElementNames[kCardElements] = {"fire", "water", "wind", "earth", "light", "dark"};
const char* const kStatNames[kCardStats] = {"hp", "attack", "defence", "speed", "hold", "death"};

// A decimal byte or a word of the skill code.
std::optional<std::uint8_t> ProgramByte(std::string_view token) {
  unsigned v = 0;
  const auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), v);
  // The token counts as a number only if from_chars uses all of it. "12x" or "-1" falls through to
  // the word lookup, while "256" is rejected outright.
  if (ec == std::errc() && end == token.data() + token.size()) {
    if (v > 255) return std::nullopt;
    return static_cast<std::uint8_t>(v);
  }
  return ProgramWordByte(token);
}

std::string Indexed(const std::string& where, std::size_t i) { return where + "[" + std::to_string(i) + "]"; }

// Every read names the place in the source it complains about; nothing throws.
class SourceReader {
 public:
  explicit SourceReader(std::vector<std::string>& errors) : errors_(errors) {}

  // Errors only accumulate; nothing here stops the reading.
  void Fail(const std::string& where, const std::string& what) { errors_.push_back(where + ": " + what); }

  // A misspelt key would otherwise leave its value at the default unnoticed.
  bool Object(const Json& j, const std::string& where, std::initializer_list<const char*> keys) {
    if (!j.is_object()) {
      Fail(where, "is not an object");
      return false;
    }
    // Every unknown key is reported, yet the object still counts as read. Only a non-object makes
    // the caller skip it.
    for (auto it = j.begin(); it != j.end(); ++it) {
      bool known = false;
      for (const char* k : keys) known = known || it.key() == k;
      if (!known) Fail(where, "unknown key \"" + it.key() + "\"");
    }
    return true;
  }

  const Json* Member(const Json& obj, const char* key, const std::string& where, bool required) {
    const auto it = obj.find(key);
    // A missing optional member gives no error and leaves the caller's value at its default.
    if (it == obj.end()) {
      if (required) Fail(where, std::string("lacks \"") + key + "\"");
      return nullptr;
    }
    return &*it;
  }

  template <class T>
  bool IntValue(const Json& j, const std::string& where, T& out) {
    if (!j.is_number_integer()) {
      Fail(where, "is not a whole number");
      return false;
    }
    const auto lo = static_cast<std::int64_t>(std::numeric_limits<T>::min());
    const auto hi = static_cast<std::int64_t>(std::numeric_limits<T>::max());
    std::int64_t v = 0;
    // An unsigned value is checked against the top before conversion, since above the int64 range
    // it would not fit v. For T = std::uint8_t, 300 fails with "300 is not in 0..255". On any
    // failure out keeps its old value.
    if (j.is_number_unsigned()) {
      const auto u = j.get<std::uint64_t>();
      if (u > static_cast<std::uint64_t>(hi)) {
        Fail(where, std::to_string(u) + " is not in " + std::to_string(lo) + ".." + std::to_string(hi));
        return false;
      }
      v = static_cast<std::int64_t>(u);
    } else {
      v = j.get<std::int64_t>();
    }
    if (v < lo || v > hi) {
      Fail(where, std::to_string(v) + " is not in " + std::to_string(lo) + ".." + std::to_string(hi));
      return false;
    }
    out = static_cast<T>(v);
    return true;
  }

  template <class T>
  void Int(const Json& obj, const char* key, const std::string& where, T& out, bool required = true) {
    // The complaint names the member path, such as "servants[2].mana".
    if (const Json* j = Member(obj, key, where, required)) IntValue(*j, where + "." + key, out);
  }

  void Bool(const Json& obj, const char* key, const std::string& where, bool& out) {
    const Json* j = Member(obj, key, where, false);
    if (!j) return;
    if (!j->is_boolean()) {
      Fail(where + "." + key, "is not true or false");
      return;
    }
    out = j->get<bool>();
  }

  // UTF-8 in the source, Shift-JIS in the set.
  void Text(const Json& obj, const char* key, const std::string& where, std::string& out,
            bool required = true) {
    const Json* j = Member(obj, key, where, required);
    if (!j) return;
    if (!j->is_string()) {
      Fail(where + "." + key, "is not a text");
      return;
    }
    const std::string& utf8 = j->get_ref<const std::string&>();
    // Converts to Shift-JIS and back again. If the round trip differs, some character had no
    // Shift-JIS form; out keeps the converted text even then.
    out = plat::Utf8ToCp932(utf8);
    if (plat::Cp932ToUtf8(out) != utf8)
      Fail(where + "." + key, "holds a character that Shift-JIS cannot hold");
  }

  // Three rows of 11 cells: '#' or '@' set, '.' or '+' clear ('@' and '+' mark the centre).
  void Pattern(const Json& obj, const char* key, const std::string& where, CardPattern& out, bool required) {
    // Cleared first, so a missing or broken pattern stays all 0. A bad row is skipped while the
    // other rows still fill.
    out = {};
    const Json* j = Member(obj, key, where, required);
    if (!j) return;
    const std::string at = where + "." + key;
    if (!j->is_array() || j->size() != kPatternRows) {
      Fail(at, "is not a list of 3 rows");
      return;
    }
    for (std::size_t r = 0; r < kPatternRows; ++r) {
      const Json& row = (*j)[r];
      if (!row.is_string() || row.get_ref<const std::string&>().size() != kPatternCols) {
        Fail(Indexed(at, r), "is not a row of 11 cells");
        continue;
      }
      const std::string& cells = row.get_ref<const std::string&>();
      for (std::size_t c = 0; c < kPatternCols; ++c) {
        const char ch = cells[c];
        // '@' and '+' are stored exactly as '#' and '.'; the centre mark exists only in the
        // source.
        if (ch == '#' || ch == '@') {
          out[r * kPatternCols + c] = 1;
        } else if (ch != '.' && ch != '+') {
          Fail(Indexed(at, r), std::string("cell '") + ch + "' is none of . + # @");
        }
      }
    }
  }

  // Decimal bytes and words of the skill code, separated by blanks.
  void Program(const Json& obj, const char* key, const std::string& where, std::vector<std::uint8_t>& out) {
    out.clear();
    const Json* j = Member(obj, key, where, false);
    if (!j) return;
    const std::string at = where + "." + key;
    if (!j->is_string()) {
      Fail(at, "is not a text of byte values");
      return;
    }
    const std::string& s = j->get_ref<const std::string&>();
    std::size_t i = 0;
    // Only the space separates tokens, so a tab becomes part of a token. "3  4" gives two tokens,
    // since runs of spaces are skipped.
    while (i < s.size()) {
      if (s[i] == ' ') {
        ++i;
        continue;
      }
      // used runs to the next space or the end of the text; in "12 40", starting from i = 0, used
      // is 2.
      const std::size_t used = std::min(s.find(' ', i), s.size()) - i;
      const std::string_view token(s.data() + i, used);
      const std::optional<std::uint8_t> byte = ProgramByte(token);
      if (!byte) {
        Fail(at, "\"" + s + "\" is not a list of byte values 0..255 and program words (\"" +
                     std::string(token) + "\" is neither)");
        // One bad token empties the whole program and ends the read. A program is therefore either
        // complete or empty, and it yields one error.
        out.clear();
        return;
      }
      out.push_back(*byte);
      i += used;
    }
  }

  // Skill or nature keys into 1-based numbers; "" leaves a slot empty.
  void Slots(const Json& obj, const char* key, const std::string& where,
             const std::map<std::string, int>& numbers, std::array<int, 2>& out) {
    // Slots keep their place: ["", "heal"] gives {0, n}. An unknown key also leaves 0 in its slot,
    // with an error.
    out = {};
    const Json* j = Member(obj, key, where, false);
    if (!j) return;
    const std::string at = where + "." + key;
    if (!j->is_array() || j->size() > 2) {
      Fail(at, "is not a list of at most 2 keys");
      return;
    }
    for (std::size_t i = 0; i < j->size(); ++i) {
      const Json& k = (*j)[i];
      if (!k.is_string()) {
        Fail(Indexed(at, i), "is not a key");
        continue;
      }
      const std::string& name = k.get_ref<const std::string&>();
      if (name.empty()) continue;
      const auto it = numbers.find(name);
      if (it == numbers.end()) {
        Fail(Indexed(at, i), "no entry has the key \"" + name + "\"");
        continue;
      }
      out[i] = it->second;
    }
  }

  template <class T>
  void Elements(const Json& obj, const std::string& where, std::array<T, kCardElements>& out) {
    // Elements are optional as a whole and one by one, and a missing one stays 0. Stats below are
    // required, and so is every stat in them.
    out = {};
    const Json* j = Member(obj, "elements", where, false);
    if (!j) return;
    const std::string at = where + ".elements";
    if (!Object(*j, at, {"fire", "water", "wind", "earth", "light", "dark"})) return;
    for (int i = 0; i < kCardElements; ++i)
      Int(*j, kElementNames[i], at, out[static_cast<std::size_t>(i)], false);
  }

  void Stats(const Json& obj, const std::string& where, std::array<std::int16_t, kCardStats>& out) {
    out = {};
    const Json* j = Member(obj, "stats", where, true);
    if (!j) return;
    const std::string at = where + ".stats";
    if (!Object(*j, at, {"hp", "attack", "defence", "speed", "hold", "death"})) return;
    for (int i = 0; i < kCardStats; ++i) Int(*j, kStatNames[i], at, out[static_cast<std::size_t>(i)]);
  }

 private:
  std::vector<std::string>& errors_;
};

// Calls read(object, place, index) for every object of the list whose keys are known.
template <class Read>
void ForEachEntry(SourceReader& in, const Json& list, const std::string& where,
                  std::initializer_list<const char*> keys, Read read) {
  if (!list.is_array()) {
    in.Fail(where, "is not a list");
    return;
  }
  for (std::size_t i = 0; i < list.size(); ++i) {
    const std::string at = Indexed(where, i);
    // read receives the list index i, which also counts items skipped for not being objects.
    if (in.Object(list[i], at, keys)) read(list[i], at, i);
  }
}

struct SlotNumbers {
  const std::map<std::string, int>& skills;
  const std::map<std::string, int>& natures;
};

// The part every card shares; hold and death points are stats 4 and 5.
void ReadCardCommon(SourceReader& in, const Json& j, const std::string& where, const SlotNumbers& numbers,
                    CCard& card, std::array<int, 2>& skillNos, std::array<int, 2>& natureNos) {
  in.Int(j, "id", where, card.cardId);
  // sameCardKey defaults to the card's own id before the optional "same_key" can replace it; the
  // set flags default to Basic the same way.
  card.sameCardKey = card.cardId;
  in.Int(j, "same_key", where, card.sameCardKey, false);
  in.Int(j, "image", where, card.imageNo);
  in.Int(j, "kind", where, card.kind);
  in.Int(j, "rarity", where, card.rarity);
  card.setFlags = CardSetFlag::Basic;
  in.Int(j, "set", where, card.setFlags, false);
  in.Text(j, "name", where, card.name);
  in.Text(j, "text", where, card.text, false);
  in.Int(j, "mana", where, card.manaValue);
  in.Elements(j, where, card.baseElements);
  // The current values start as copies of the base values.
  card.elements = card.baseElements;
  in.Stats(j, where, card.baseStats);
  card.stats = card.baseStats;
  // Hit points, hold and death points start from the base stats, and the casts keep only the low
  // bits.
  card.hp = static_cast<std::uint16_t>(card.baseStats[StatMaxHp]);
  card.holdPoints = static_cast<std::uint8_t>(card.baseStats[StatHold]);
  card.deathPoints = static_cast<std::uint8_t>(card.baseStats[StatDeath]);
  card.flags = CardFlag::Alive;
  in.Slots(j, "skills", where, numbers.skills, skillNos);
  in.Slots(j, "natures", where, numbers.natures, natureNos);
}

void ReadSkills(SourceReader& in, const Json& list, const std::string& where, std::vector<CSkill>& out,
                std::vector<std::string>& keys, std::map<std::string, int>& numbers) {
  ForEachEntry(in, list, where,
               {"key", "name", "text", "attribute", "uses", "extra", "range", "cost", "target", "effect"},
               [&](const Json& j, const std::string& at, std::size_t i) {
                 CSkill s;
                 std::string key;
                 in.Text(j, "key", at, key);
                 // A number is the entry's 1-based position in the list. A repeated key is
                 // reported and keeps the first entry's number. An empty key gets no number, so no
                 // card can name that entry.
                 if (!key.empty() && !numbers.emplace(key, static_cast<int>(i) + 1).second)
                   in.Fail(at, "the key \"" + key + "\" is taken");
                 in.Text(j, "name", at, s.name);
                 in.Text(j, "text", at, s.text, false);
                 in.Int(j, "attribute", at, s.attribute, false);
                 in.Int(j, "uses", at, s.maxUses, false);
                 in.Int(j, "extra", at, s.extraByte, false);
                 in.Pattern(j, "range", at, s.rangePattern, false);
                 in.Program(j, "cost", at, s.costSentence);
                 in.Program(j, "target", at, s.targetSentence);
                 in.Program(j, "effect", at, s.effectProgram);
                 s.recordIndex = static_cast<std::int32_t>(i);
                 out.push_back(std::move(s));
                 // keys also gets empty keys, so it stays parallel to out.
                 keys.push_back(key);
               });
}

void ReadServants(SourceReader& in, const Json& list, const std::string& where, const SlotNumbers& numbers,
                  std::vector<ServantEntry>& out) {
  ForEachEntry(
      in, list, where,
      {"id", "same_key", "image", "kind", "rarity", "set", "name", "text", "mana", "elements", "acts_at_once",
       "stats", "natures", "skills", "move", "summon_requirement", "extra_value", "extra_byte"},
      [&](const Json& j, const std::string& at, std::size_t) {
        ServantEntry e;
        CServant& c = e.card;
        ReadCardCommon(in, j, at, numbers, c, e.skillNos, e.natureNos);
        bool atOnce = false;
        in.Bool(j, "acts_at_once", at, atOnce);
        // The fixed and the current abilities both start from the same flag.
        c.abilities = c.currentAbilities = atOnce ? AbilityActsAtOnce : 0;
        in.Pattern(j, "move", at, c.movePattern, false);
        in.Int(j, "summon_requirement", at, c.summonRequirement, false);
        in.Int(j, "extra_value", at, c.extraValue, false);
        in.Int(j, "extra_byte", at, c.extraByte, false);
        out.push_back(std::move(e));
      });
}

void ReadCastles(SourceReader& in, const Json& list, const std::string& where, const SlotNumbers& numbers,
                 std::vector<CastleEntry>& out) {
  ForEachEntry(in, list, where,
               {"id", "same_key", "image", "kind", "rarity", "set", "name", "text", "mana", "elements",
                "stats", "skills", "natures", "territory"},
               [&](const Json& j, const std::string& at, std::size_t) {
                 CastleEntry e;
                 CCastle& c = e.card;
                 ReadCardCommon(in, j, at, numbers, c, e.skillNos, e.natureNos);
                 // Replaces the Alive flag set by ReadCardCommon with the castle's own flags.
                 c.flags = CardFlag::Alive | CardFlag::MayMove | CardFlag::MayAct;
                 // A castle requires a territory, whereas a servant's move pattern is optional.
                 in.Pattern(j, "territory", at, c.territoryPattern, true);
                 out.push_back(std::move(e));
               });
}

// [[id, copies], ...] in list order.
void ReadCardList(SourceReader& in, const Json& obj, const char* key, const std::string& where,
                  std::vector<std::int32_t>& out) {
  out.clear();
  const Json* j = in.Member(obj, key, where, true);
  if (!j) return;
  const std::string at = where + "." + key;
  if (!j->is_array()) {
    in.Fail(at, "is not a list of [id, copies]");
    return;
  }
  for (std::size_t i = 0; i < j->size(); ++i) {
    const Json& pair = (*j)[i];
    std::int32_t id = 0;
    int copies = 0;
    // A bad number inside a pair is reported twice: once by IntValue and once for the pair.
    if (!pair.is_array() || pair.size() != 2 || !in.IntValue(pair[0], Indexed(at, i), id) ||
        !in.IntValue(pair[1], Indexed(at, i), copies) || copies < 1 || copies > kDeckMainCards) {
      in.Fail(Indexed(at, i), "is not [id, copies] with 1 to 40 copies");
      continue;
    }
    // Each pair expands to that many copies of the id, so [[101, 3], [102, 1]] gives 101 101 101
    // 102.
    out.insert(out.end(), static_cast<std::size_t>(copies), id);
  }
}

void ReadDeckList(SourceReader& in, const Json& j, const std::string& where, DeckList& d) {
  in.Int(j, "ruler", where, d.rulerId);
  ReadCardList(in, j, "main", where, d.mainIds);
  ReadCardList(in, j, "sub", where, d.subIds);
  in.Text(j, "short_text", where, d.shortText, false);
  in.Text(j, "long_text", where, d.longText, false);
}

void ReadEnemyDecks(SourceReader& in, const Json& list, const std::string& where,
                    std::vector<EnemyDeck>& out) {
  ForEachEntry(in, list, where,
               {"ruler", "main", "sub", "short_text", "long_text", "reward_ruler", "rewards", "text"},
               [&](const Json& j, const std::string& at, std::size_t) {
                 EnemyDeck e;
                 ReadDeckList(in, j, at, e.deck);
                 in.Int(j, "reward_ruler", at, e.rewardRulerId, false);
                 in.Text(j, "text", at, e.text, false);
                 // Any number of rewards is taken here, with every entry that reads as an int. An
                 // entry that is not an int is skipped with an error.
                 if (const Json* r = in.Member(j, "rewards", at, false)) {
                   if (!r->is_array()) in.Fail(at + ".rewards", "is not a list");
                   for (std::size_t k = 0; r->is_array() && k < r->size(); ++k) {
                     int code = 0;
                     if (in.IntValue((*r)[k], Indexed(at + ".rewards", k), code)) e.rewards.push_back(code);
                   }
                 }
                 out.push_back(std::move(e));
               });
}

}  // namespace

bool ParseCardSet(std::string_view json, CardSet& set, std::vector<std::string>& errors) {
  // set is reset, but errors are only appended to; before marks where this call's errors start.
  set = CardSet{};
  const std::size_t before = errors.size();
  Json root;
  QuietDomParser parser(root);
  // strict requires the whole input to be consumed, and the last argument lets comments through.
  if (!Json::sax_parse(json, &parser, nlohmann::detail::input_format_t::json, true, true)) {
    errors.push_back("source: " + parser.message);
    return false;
  }
  SourceReader in(errors);
  // A root that is not an object stops the read here; unknown top-level keys are only reported.
  if (!in.Object(root, "source",
                 {"skills", "natures", "servants", "rulers", "castles", "first_deck", "enemy_decks"}))
    return false;
  std::map<std::string, int> skillNos, natureNos;
  // A missing required list reads as this empty array, which gives one error and no entries. It is
  // static, so the returned reference stays valid.
  static const Json kNone = Json::array();
  auto list = [&](const char* key) -> const Json& {
    const Json* j = in.Member(root, key, "source", true);
    return j ? *j : kNone;
  };
  // Skills and natures must be read before the cards that name them, since their maps resolve the
  // slots.
  ReadSkills(in, list("skills"), "skills", set.skills, set.skillKeys, skillNos);
  ReadSkills(in, list("natures"), "natures", set.natures, set.natureKeys, natureNos);
  const SlotNumbers numbers{skillNos, natureNos};
  ReadServants(in, list("servants"), "servants", numbers, set.servants);
  ReadServants(in, list("rulers"), "rulers", numbers, set.rulers);
  ReadCastles(in, list("castles"), "castles", numbers, set.castles);
  // first_deck is a single object rather than a list, so it does not go through the list helper.
  if (const Json* first = in.Member(root, "first_deck", "source", true)) {
    if (in.Object(*first, "first_deck", {"ruler", "main", "sub", "short_text", "long_text"}))
      ReadDeckList(in, *first, "first_deck", set.firstDeck);
  }
  ReadEnemyDecks(in, list("enemy_decks"), "enemy_decks", set.enemyDecks);
  // True only when this call added no error, counting unknown keys and out-of-range values.
  return errors.size() == before;
}

}  // namespace cardgen
