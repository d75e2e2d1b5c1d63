/*
 * Builds the byte images the card-data tests load: master records, deck and enemy records, rosters
 * and save files, each field at a fixed offset. Integers are written low byte first, and bytes a
 * spec leaves out stay zero. A master file is a plain record count followed by the records, every
 * record byte XORed with one key byte. SmallMasterSet supplies the default contents, and
 * MasterSet::Write lays them out under data/basic.
 */
#include "tests/carddata/fixtures.h"

#include <filesystem>
#include <fstream>

namespace kvrtest {

namespace {

// Low byte first: 0x01020304 becomes 04 03 02 01, and -1 becomes four FF bytes. The unsigned cast
// keeps the shift defined for negative values.
void Put32(Bytes& b, std::size_t at, std::int32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * i));
}
void Put16(Bytes& b, std::size_t at, std::int16_t v) {
  b[at] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(v));
  b[at + 1] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(v) >> 8);
}
// Text longer than room is cut off; no terminator is written, so a name exactly room long has no
// zero after it.
void PutText(Bytes& b, std::size_t at, std::size_t room, const std::string& s) {
  for (std::size_t i = 0; i < s.size() && i < room; ++i) b[at + i] = static_cast<std::uint8_t>(s[i]);
}
void PutBytes(Bytes& b, std::size_t at, const std::uint8_t* p, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) b[at + i] = p[i];
}
// The length byte is the given length, or the payload size when length is negative. This lets a
// test write a length that disagrees with the payload. The byte keeps only the low 8 bits, so a
// size of 300 is written as 44.
void PutSentence(Bytes& b, std::size_t at, std::size_t room, const Bytes& s, int length) {
  b[at] = static_cast<std::uint8_t>(length >= 0 ? length : static_cast<int>(s.size()));
  PutBytes(b, at + 1, s.data(), std::min(room, s.size()));
}
void Append32(Bytes& b, std::int32_t v) {
  b.resize(b.size() + 4);
  Put32(b, b.size() - 4, v);
}
void Append16(Bytes& b, std::int16_t v) {
  b.resize(b.size() + 2);
  Put16(b, b.size() - 2, v);
}
// Unused places are filled with -1, and ids beyond places are dropped.
void PutIds(Bytes& b, std::size_t at, const std::vector<std::int32_t>& ids, std::size_t places) {
  for (std::size_t i = 0; i < places; ++i) Put32(b, at + 4 * i, i < ids.size() ? ids[i] : -1);
}

}  // namespace

// Cells are laid out 11 per row, so (1, 6) is index 17; the records copy 33 bytes, which covers
// rows 0 to 2.
Pattern PatternOf(std::initializer_list<std::pair<int, int>> cells, std::uint8_t value) {
  Pattern p{};
  for (auto [r, c] : cells) p[static_cast<std::size_t>(r * 11 + c)] = value;
  return p;
}

Bytes SkillRecord(const SkillSpec& s) {
  // Each sentence takes a length byte and then its room, so 380 + 51 = 431, 431 + 51 = 482, and
  // 482 + 202 = 684 fills the record.
  Bytes b(684, 0);
  PutText(b, 0, 40, s.name);
  b[40] = s.attribute;
  b[41] = s.maxUses;
  PutBytes(b, 42, s.range.data(), 33);
  b[76] = s.extraByte;
  PutText(b, 80, 300, s.text);
  PutSentence(b, 380, 50, s.cost, s.costLength);
  PutSentence(b, 431, 50, s.target, s.targetLength);
  PutSentence(b, 482, 201, s.effect, s.effectLength);
  return b;
}

Bytes ServantRecord(const ServantSpec& s) {
  Bytes b(408, 0);
  Put32(b, 0, s.sameKey);
  Put32(b, 4, s.id);
  Put32(b, 8, s.image);
  Put32(b, 12, s.extraValue);
  b[16] = s.kind;
  b[17] = s.rarity;
  PutText(b, 18, 30, s.name);
  b[48] = s.mana;
  PutBytes(b, 49, s.elements.data(), 6);
  Put32(b, 56, s.abilities);
  PutBytes(b, 60, s.stats.data(), 6);
  b[66] = s.natures[0];
  b[67] = s.natures[1];
  b[68] = s.skills[0];
  b[69] = s.skills[1];
  b[70] = s.setFlags;
  PutBytes(b, 71, s.move.data(), 33);
  b[104] = s.summonRequirement;
  b[105] = s.extraByte;
  PutText(b, 106, 302, s.text);
  return b;
}

Bytes CastleRecord(const CastleSpec& s) {
  Bytes b(320, 0);
  PutText(b, 0, 40, s.name);
  Put32(b, 40, s.sameKey);
  Put32(b, 44, s.id);
  Put32(b, 48, s.image);
  b[52] = s.rarity;
  b[53] = s.kind;
  PutBytes(b, 55, s.stats.data(), 6);
  Put16(b, 62, s.mana);
  for (int i = 0; i < 6; ++i)
    Put16(b, 66 + 2 * static_cast<std::size_t>(i), s.elements[static_cast<std::size_t>(i)]);
  Put16(b, 78, s.skills[0]);
  Put16(b, 80, s.skills[1]);
  Put16(b, 82, s.natures[0]);
  Put16(b, 84, s.natures[1]);
  b[86] = s.setFlags;
  PutBytes(b, 87, s.territory.data(), 33);
  PutText(b, 120, 200, s.text);
  return b;
}

// The count is taken separately from the records and is not XORed, so a test can give a count that
// disagrees with the records.
Bytes MasterFileWithCount(std::int32_t count, const std::vector<Bytes>& records, std::uint8_t key) {
  Bytes out;
  Append32(out, count);
  for (const Bytes& r : records)
    for (std::uint8_t v : r) out.push_back(static_cast<std::uint8_t>(v ^ key));
  return out;
}

Bytes MasterFile(const std::vector<Bytes>& records, std::uint8_t key) {
  return MasterFileWithCount(static_cast<std::int32_t>(records.size()), records, key);
}

void MasterSet::Write(std::uint8_t key) const {
  // Natures share the skill layout, and rulers share the servant layout.
  auto file = [key](const auto& specs, auto build) {
    std::vector<Bytes> records;
    for (const auto& s : specs) records.push_back(build(s));
    return MasterFile(records, key);
  };
  WriteFile("data/basic/skill.msr", file(skills, SkillRecord));
  WriteFile("data/basic/nature.msr", file(natures, SkillRecord));
  WriteFile("data/basic/class.msr", file(servants, ServantRecord));
  WriteFile("data/basic/ruler.msr", file(rulers, ServantRecord));
  WriteFile("data/basic/castle.msr", file(castles, CastleRecord));
}

// Servants 1 to 6 have sameKey 1 to 6 and rarity cycling 1, 2, 3. Rulers 901 and 902 have kind 1
// and keys 100 and 101. Castles 1 to 3 have keys 200 to 202.
MasterSet SmallMasterSet() {
  MasterSet m;
  for (int i = 0; i < 3; ++i) {
    SkillSpec s;
    s.name = "skill" + std::to_string(i + 1);
    s.maxUses = static_cast<std::uint8_t>(i);
    s.range = PatternOf({{1, 6}});
    s.effect = {1, 2, 3};
    m.skills.push_back(s);
  }
  for (int i = 0; i < 2; ++i) {
    SkillSpec s;
    s.name = "nature" + std::to_string(i + 1);
    m.natures.push_back(s);
  }
  for (int i = 0; i < 6; ++i) {
    ServantSpec s;
    s.id = i + 1;
    s.sameKey = i + 1;
    s.name = "servant" + std::to_string(i + 1);
    s.mana = static_cast<std::uint8_t>(i + 1);
    // Each servant gets exactly one element flag, at index i % 6.
    s.elements[static_cast<std::size_t>(i % 6)] = 1;
    s.stats = {static_cast<std::uint8_t>(20 + i), 10, 5, 3, 1, 1};
    s.skills = {1, 0};
    s.rarity = static_cast<std::uint8_t>(1 + i % 3);
    s.move = PatternOf({{1, 4}, {1, 6}});
    m.servants.push_back(s);
  }
  for (int i = 0; i < 2; ++i) {
    ServantSpec s;
    s.id = 901 + i;
    s.sameKey = 100 + i;
    s.kind = 1;
    s.name = "ruler" + std::to_string(i + 1);
    s.mana = 5;
    s.stats = {50, 12, 8, 4, 2, 5};
    s.skills = {2, 3};
    s.natures = {1, 0};
    s.move = PatternOf({{1, 4}, {1, 6}});
    m.rulers.push_back(s);
  }
  for (int i = 0; i < 3; ++i) {
    CastleSpec c;
    c.id = i + 1;
    c.sameKey = 200 + i;
    c.name = "castle" + std::to_string(i + 1);
    c.mana = static_cast<std::int16_t>(i + 1);
    c.elements[static_cast<std::size_t>(i)] = 1;
    c.stats = {30, 0, 5, 0, 1, 1};
    c.territory = PatternOf({{0, 5}, {1, 5}, {2, 5}});
    m.castles.push_back(c);
  }
  return m;
}

Bytes DeckRecord(const DeckSpec& d) {
  Bytes b(584, 0);
  Put32(b, 0, d.version);
  Put32(b, 4, d.ruler);
  // 40 main ids of 4 bytes end at 168, and 20 sub ids end at 248.
  PutIds(b, 8, d.main, 40);
  PutIds(b, 168, d.sub, 20);
  Put32(b, 248, d.edition);
  b[252] = d.rulesMode;
  PutText(b, 253, 30, d.shortText);
  PutText(b, 283, 301, d.longText);
  return b;
}

Bytes EnemyRecord(const EnemySpec& e) {
  Bytes b(476, 0);
  Put32(b, 0, e.ruler);
  PutIds(b, 4, e.main, 40);
  PutIds(b, 164, e.sub, 20);
  // Here the reward ruler is a 16-bit field, unlike the 32-bit ruler id at offset 0.
  Put16(b, 244, e.rewardRuler);
  PutBytes(b, 246, e.rewards.data(), 30);
  PutText(b, 276, 200, e.text);
  return b;
}

// Unlike a master file, a roster's records are not XORed.
Bytes RosterFile(const std::vector<EnemySpec>& decks) {
  Bytes out;
  Append32(out, static_cast<std::int32_t>(decks.size()));
  for (const EnemySpec& e : decks) {
    const Bytes r = EnemyRecord(e);
    out.insert(out.end(), r.begin(), r.end());
  }
  return out;
}

// Each list gets its own 32-bit count. Ids follow as 16-bit values, and copy counts as single raw
// bytes.
Bytes SaveFile(const SaveSpec& s) {
  Bytes out{s.marker};
  Append32(out, s.set);
  Append32(out, s.progress);
  Append32(out, static_cast<std::int32_t>(s.rulers.size()));
  for (auto id : s.rulers) Append16(out, id);
  Append32(out, static_cast<std::int32_t>(s.servants.size()));
  for (auto id : s.servants) Append16(out, id);
  Append32(out, static_cast<std::int32_t>(s.servantCopies.size()));
  out.insert(out.end(), s.servantCopies.begin(), s.servantCopies.end());
  Append32(out, static_cast<std::int32_t>(s.castles.size()));
  for (auto id : s.castles) Append16(out, id);
  Append32(out, static_cast<std::int32_t>(s.castleCopies.size()));
  out.insert(out.end(), s.castleCopies.begin(), s.castleCopies.end());
  return out;
}

std::string AsString(const Bytes& b) { return std::string(b.begin(), b.end()); }
Bytes AsBytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

void WriteFile(const std::string& path, const Bytes& bytes) {
  const std::filesystem::path p(path);
  // Missing parent folders are created first, so a path like data/basic/skill.msr works in a fresh
  // folder.
  if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace kvrtest
