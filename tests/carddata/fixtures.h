#pragma once
// Builders of every card-data file, for fixtures made by code: master files,
// deck records, enemy rosters, save files and config.dat. The layouts are
// written out here on their own, so a reader that gets an offset wrong fails.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace kvrtest {

using Bytes = std::vector<std::uint8_t>;
using Pattern = std::array<std::uint8_t, 33>;

// A pattern with the given (row, column) cells set to `value`.
Pattern PatternOf(std::initializer_list<std::pair<int, int>> cells, std::uint8_t value = 1);

struct SkillSpec {
  std::string name = "skill";
  std::string text;
  std::uint8_t attribute = 1;
  std::uint8_t maxUses = 0;
  std::uint8_t extraByte = 0;
  Pattern range{};
  Bytes cost, target, effect;
  // Overrides of the stored length bytes (-1: the list's size).
  int costLength = -1, targetLength = -1, effectLength = -1;
};

struct ServantSpec {
  std::int32_t sameKey = 0;
  std::int32_t id = 1;
  std::int32_t image = 0;
  std::int32_t extraValue = 0;
  std::uint8_t kind = 10;
  std::uint8_t rarity = 3;
  std::string name = "servant";
  std::string text;
  std::uint8_t mana = 1;
  std::array<std::uint8_t, 6> elements{};
  std::int32_t abilities = 0;
  std::array<std::uint8_t, 6> stats{};    // stats 4 and 5 are also hold and death points
  std::array<std::uint8_t, 2> natures{};  // 1-based, 0 none
  std::array<std::uint8_t, 2> skills{};
  std::uint8_t setFlags = 1;
  Pattern move{};
  std::uint8_t summonRequirement = 0;
  std::uint8_t extraByte = 0;
};

struct CastleSpec {
  std::string name = "castle";
  std::int32_t sameKey = 0;
  std::int32_t id = 1;
  std::int32_t image = 0;
  std::uint8_t rarity = 3;
  std::uint8_t kind = 100;
  std::array<std::uint8_t, 6> stats{};
  std::int16_t mana = 1;
  std::array<std::int16_t, 6> elements{};
  std::array<std::int16_t, 2> skills{};
  std::array<std::int16_t, 2> natures{};
  std::uint8_t setFlags = 1;
  Pattern territory{};
  std::string text;
};

// Plain (unscrambled) records.
Bytes SkillRecord(const SkillSpec& s);      // 684 bytes
Bytes ServantRecord(const ServantSpec& s);  // 408 bytes
Bytes CastleRecord(const CastleSpec& s);    // 320 bytes
// A master file: the count as stored, then the records scrambled with the key.
Bytes MasterFile(const std::vector<Bytes>& records, std::uint8_t key);
Bytes MasterFileWithCount(std::int32_t count, const std::vector<Bytes>& records, std::uint8_t key);

// The five master files of a card set.
struct MasterSet {
  std::vector<SkillSpec> skills, natures;
  std::vector<ServantSpec> servants, rulers;
  std::vector<CastleSpec> castles;
  // Writes data/basic/*.msr below the current folder.
  void Write(std::uint8_t key) const;
};

// A small set: 3 skills, 2 natures, 6 servants (ids 1..6), 2 rulers (901, 902),
// 3 castles (ids 1..3), all of the basic set.
MasterSet SmallMasterSet();

// 584-byte deck record; ids past the lists' ends are -1.
struct DeckSpec {
  std::int32_t version = 400;
  std::int32_t ruler = -1;
  std::vector<std::int32_t> main, sub;
  std::int32_t edition = 1;
  std::uint8_t rulesMode = 1;
  std::string shortText, longText;  // copied raw, cut only to the field
};
Bytes DeckRecord(const DeckSpec& d);

// 476-byte enemy record, and a roster file of such records.
struct EnemySpec {
  std::int32_t ruler = 901;
  std::vector<std::int32_t> main, sub;
  std::int16_t rewardRuler = 0;
  std::array<std::uint8_t, 30> rewards{};
  std::string text;
};
Bytes EnemyRecord(const EnemySpec& e);
Bytes RosterFile(const std::vector<EnemySpec>& decks);

// The save file as the layout gives it.
struct SaveSpec {
  std::uint8_t marker = 0x40;
  std::int32_t set = 1;
  std::int32_t progress = 1;
  std::vector<std::int16_t> rulers, servants, castles;
  std::vector<std::uint8_t> servantCopies, castleCopies;
};
Bytes SaveFile(const SaveSpec& s);

std::string AsString(const Bytes& b);
Bytes AsBytes(const std::string& s);
// Writes bytes to a '/' path below the current folder, making its folders.
void WriteFile(const std::string& path, const Bytes& bytes);

}  // namespace kvrtest
