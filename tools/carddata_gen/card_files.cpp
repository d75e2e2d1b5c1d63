/*
 * Turns a CardSet into the bytes of each data file. Each record builder fills a zeroed buffer of
 * fixed size at fixed offsets, so any byte it does not write stays 0. GenerateFiles runs the
 * builders over each table in order, and MasterFileBytes puts a count in front of the records and
 * scrambles them. WriteChangedFiles then puts the results on disk, skipping any file whose bytes
 * already match.
 */
#include "tools/carddata_gen/card_files.h"

#include <algorithm>

#include "game/carddata/deck_records.h"
#include "game/carddata/master_data.h"
#include "game/carddata/record_bytes.h"
#include "tools/tool_files/tool_files.h"

namespace cardgen {
namespace {

constexpr std::int32_t kEdition = 1;
constexpr std::uint8_t kRulesMode = 1;

// Copies every cell of the pattern, one byte per cell, starting at p.
void PutPattern(std::uint8_t* p, const CardPattern& pattern) { std::copy(pattern.begin(), pattern.end(), p); }

// Length byte, then the bytes; the field's room bounds both.
void PutProgram(std::uint8_t* p, const std::vector<std::uint8_t>& program, std::size_t room) {
  // The field spans 1 + room bytes. Cost at 380 with room 50 ends at 430, so target starts at 431.
  // A longer program is cut to room bytes, and the length byte holds the kept count.
  const std::size_t n = std::min(program.size(), room);
  p[0] = static_cast<std::uint8_t>(n);
  std::copy_n(program.begin(), n, p + 1);
}

// Writes places ids of four bytes each. Ids past places are dropped and empty places get -1. With
// 40 main places from offset 4, the sub ids start at 4 + 160 = 164, and 20 of them end at 244.
void PutIds(std::uint8_t* p, const std::vector<std::int32_t>& ids, int places) {
  for (int i = 0; i < places; ++i) {
    const auto at = static_cast<std::size_t>(i);
    PutLe32(p + 4 * at, at < ids.size() ? ids[at] : -1);
  }
}

// The game's own deck record; the roster's record has no writer in the game.
Bytes DeckFileBytes(const DeckList& d) {
  DeckFileRecord r;
  r.rulerId = d.rulerId;
  // Places with no list entry get -1, and list entries beyond the record's size are not written.
  for (std::size_t i = 0; i < r.mainIds.size(); ++i) r.mainIds[i] = i < d.mainIds.size() ? d.mainIds[i] : -1;
  for (std::size_t i = 0; i < r.subIds.size(); ++i) r.subIds[i] = i < d.subIds.size() ? d.subIds[i] : -1;
  r.edition = kEdition;
  r.rulesMode = kRulesMode;
  r.shortText = d.shortText;
  r.longText = d.longText;
  const auto bytes = r.ToBytes();
  return Bytes(bytes.begin(), bytes.end());
}

Bytes EnemyRecordBytes(const EnemyDeck& e) {
  Bytes b(EnemyDeckRecord::kSize, 0);
  std::uint8_t* p = b.data();
  PutLe32(p + 0, e.deck.rulerId);
  PutIds(p + 4, e.deck.mainIds, kDeckMainCards);
  PutIds(p + 164, e.deck.subIds, kDeckSubCards);
  PutLe16(p + 244, static_cast<std::int16_t>(e.rewardRulerId));
  // Rewards take one byte each from 246, so 30 slots end at 276, where the text begins. Values
  // above 255 keep only their low byte.
  for (std::size_t i = 0; i < e.rewards.size() && i < kRewardSlots; ++i)
    p[246 + i] = static_cast<std::uint8_t>(e.rewards[i]);
  PutFieldText(p + 276, e.text, EnemyDeckRecord::kTextMax);
  return b;
}

// Builds the records in table order, so a record's position in the file is its entry's position in
// the table.
template <class Entry, class Make>
std::vector<Bytes> Records(const std::vector<Entry>& table, Make make) {
  std::vector<Bytes> out;
  for (const Entry& e : table) out.push_back(make(e));
  return out;
}

}  // namespace

Bytes SkillRecordBytes(const CSkill& s) {
  Bytes b(kSkillRecordSize, 0);
  std::uint8_t* p = b.data();
  PutFieldText(p + 0, s.name, 39);
  p[40] = s.attribute;
  p[41] = s.maxUses;
  // With 3 rows of 11 cells the pattern fills 42..74, leaving 75 as 0 before extraByte at 76.
  PutPattern(p + 42, s.rangePattern);
  p[76] = s.extraByte;
  PutFieldText(p + 80, s.text, 299);
  PutProgram(p + 380, s.costSentence, 50);
  PutProgram(p + 431, s.targetSentence, 50);
  // The effect field, a length byte plus 201 bytes, ends at 683.
  PutProgram(p + 482, s.effectProgram, 201);
  return b;
}

Bytes ServantRecordBytes(const ServantEntry& e) {
  const CServant& c = e.card;
  Bytes b(kServantRecordSize, 0);
  std::uint8_t* p = b.data();
  PutLe32(p + 0, c.sameCardKey);
  PutLe32(p + 4, c.cardId);
  PutLe32(p + 8, c.imageNo);
  PutLe32(p + 12, c.extraValue);
  p[16] = c.kind;
  p[17] = c.rarity;
  PutFieldText(p + 18, c.name, 29);
  // Single-byte fields keep only the low byte of wider values, so a mana above 255 would not
  // survive the cast.
  p[48] = static_cast<std::uint8_t>(c.manaValue);
  // One byte per element from 49; six elements reach 54, which leaves 55 as 0 before the abilities
  // at 56.
  for (std::size_t i = 0; i < kCardElements; ++i) p[49 + i] = static_cast<std::uint8_t>(c.baseElements[i]);
  PutLe32(p + 56, c.abilities);
  for (std::size_t i = 0; i < kCardStats; ++i) p[60 + i] = static_cast<std::uint8_t>(c.baseStats[i]);
  // Natures are stored before skills here, the reverse of the castle record.
  p[66] = static_cast<std::uint8_t>(e.natureNos[0]);
  p[67] = static_cast<std::uint8_t>(e.natureNos[1]);
  p[68] = static_cast<std::uint8_t>(e.skillNos[0]);
  p[69] = static_cast<std::uint8_t>(e.skillNos[1]);
  p[70] = c.setFlags;
  PutPattern(p + 71, c.movePattern);
  p[104] = c.summonRequirement;
  p[105] = c.extraByte;
  PutFieldText(p + 106, c.text, 301);
  return b;
}

Bytes CastleRecordBytes(const CastleEntry& e) {
  const CCastle& c = e.card;
  Bytes b(kCastleRecordSize, 0);
  std::uint8_t* p = b.data();
  PutFieldText(p + 0, c.name, 39);
  PutLe32(p + 40, c.sameCardKey);
  PutLe32(p + 44, c.cardId);
  PutLe32(p + 48, c.imageNo);
  p[52] = c.rarity;
  p[53] = c.kind;
  // Stats take one byte each from 55. Mana and elements take two bytes each, with the six elements
  // filling 66..77.
  for (std::size_t i = 0; i < kCardStats; ++i) p[55 + i] = static_cast<std::uint8_t>(c.baseStats[i]);
  PutLe16(p + 62, static_cast<std::int16_t>(c.manaValue));
  for (std::size_t i = 0; i < kCardElements; ++i) PutLe16(p + 66 + 2 * i, c.baseElements[i]);
  // Skills come before natures here, unlike the servant record.
  PutLe16(p + 78, static_cast<std::int16_t>(e.skillNos[0]));
  PutLe16(p + 80, static_cast<std::int16_t>(e.skillNos[1]));
  PutLe16(p + 82, static_cast<std::int16_t>(e.natureNos[0]));
  PutLe16(p + 84, static_cast<std::int16_t>(e.natureNos[1]));
  p[86] = c.setFlags;
  PutPattern(p + 87, c.territoryPattern);
  PutFieldText(p + 120, c.text, 199);
  return b;
}

Bytes MasterFileBytes(const std::vector<Bytes>& records) {
  Bytes out(4, 0);
  // The count is written unscrambled. Only record bytes pass through the XOR, and the records sit
  // back to back with nothing between them.
  PutLe32(out.data(), static_cast<std::int32_t>(records.size()));
  for (const Bytes& r : records)
    for (std::uint8_t b : r) out.push_back(b ^ kMasterFileKey);
  return out;
}

std::vector<GeneratedFile> GenerateFiles(const CardSet& set) {
  std::vector<GeneratedFile> files;
  // Skills and natures share the skill layout, and servants and rulers share the servant layout.
  files.push_back({"skill.msr", MasterFileBytes(Records(set.skills, SkillRecordBytes))});
  files.push_back({"nature.msr", MasterFileBytes(Records(set.natures, SkillRecordBytes))});
  files.push_back({"class.msr", MasterFileBytes(Records(set.servants, ServantRecordBytes))});
  files.push_back({"ruler.msr", MasterFileBytes(Records(set.rulers, ServantRecordBytes))});
  files.push_back({"castle.msr", MasterFileBytes(Records(set.castles, CastleRecordBytes))});
  files.push_back({"firstdeck.dat", DeckFileBytes(set.firstDeck)});
  // The roster is a count followed by enemy records, without the XOR that the master files get.
  Bytes roster(4, 0);
  PutLe32(roster.data(), static_cast<std::int32_t>(set.enemyDecks.size()));
  for (const EnemyDeck& e : set.enemyDecks) {
    const Bytes r = EnemyRecordBytes(e);
    roster.insert(roster.end(), r.begin(), r.end());
  }
  files.push_back({"enemydeck_basic.dat", std::move(roster)});
  return files;
}

bool WriteChangedFiles(const std::string& folder, const std::vector<GeneratedFile>& files, std::string& error,
                       std::vector<std::string>* written) {
  if (!toolfiles::MakeFolders(folder)) {
    error = "cannot make the folder " + folder;
    return false;
  }
  // Stops at the first file that fails; files written before it stay written.
  for (const GeneratedFile& f : files) {
    const std::string path = folder + "/" + f.name;
    bool wrote = false;
    if (!toolfiles::WriteIfChanged(path, f.bytes, &wrote)) {
      error = "cannot write " + path;
      return false;
    }
    // Only files that were actually rewritten are listed, and written may be null.
    if (wrote && written) written->push_back(f.name);
  }
  return true;
}

}  // namespace cardgen
