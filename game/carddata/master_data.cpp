#include "game/carddata/master_data.h"

#include <limits>

#include "config/error_caption.h"
#include "game/carddata/file_part.h"
#include "game/carddata/record_bytes.h"
#include "game/engine/log_file.h"
#include "platform/dialog/message_box.h"
#include "platform/files.h"

namespace {

// Box text shown when the file of that kind cannot be opened; a second box then shows the file
// name itself.
const char kServantOpenError[] = "-ERROR! サーバントファイルのオープンに失敗しました！";
const char kSkillOpenError[] = "-ERROR! スキルファイルのオープンに失敗しました！";
const char kCastleOpenError[] = "-ERROR! 城ファイルのオープンに失敗しました！";

// Room after each sentence's length byte in a skill record. The three fields lie back to back:
// 380+1+50=431 and 431+1+50=482, and 482+1+201 ends exactly at the skill record size of 684.
constexpr std::size_t kCostRoom = 50;
constexpr std::size_t kTargetRoom = 50;
constexpr std::size_t kEffectRoom = 201;

// An index outside int32 becomes -1, and so does every negative one. The At lookups turn -1 into
// nullptr, so such an index never wraps to a value that looks valid.
std::int32_t IndexOrNone(std::int64_t index) {
  return index >= 0 && index <= std::numeric_limits<std::int32_t>::max() ? static_cast<std::int32_t>(index)
                                                                         : -1;
}

// Reads one scrambled record; false (and a log line) when it is not wholly in the file.
bool ReadRecordBytes(const std::string& fileName, std::int32_t index, std::size_t size, const char* openError,
                     std::vector<std::uint8_t>& plain) {
  // Records follow the 4-byte count, so servant index 2 starts at 4 + 2*408 = 820. The product is
  // taken in 64 bits, so a large index cannot overflow it.
  const std::int64_t offset = 4 + std::int64_t{index} * static_cast<std::int64_t>(size);
  // Only a failed open shows the boxes; a record cut short by the end of the file is logged with
  // no box.
  if (!ReadFilePart(fileName, offset, size, plain)) {
    plat::ShowMessageBox(openError, kErrorCaption);
    plat::ShowMessageBox(fileName, kErrorCaption);
    LogEntry("ERROR!! ReadMasterRecord.", fileName, " cannot be opened");
    return false;
  }
  // A negative index, or fewer bytes than a whole record, both count as a record outside the file.
  if (index < 0 || plain.size() != size) {
    LogEntry("ERROR!! ReadMasterRecord.", fileName, " record ", index, " is not in the file");
    return false;
  }
  for (std::uint8_t& b : plain) b ^= kMasterFileKey;
  return true;
}

// Skill and nature numbers count from 1; 0 is an empty slot.
const CSkill* SlotRecord(std::int32_t number, const std::vector<CSkill>& table, const std::string& fileName,
                         std::int32_t index) {
  if (number == 0) return nullptr;
  // Slot number 3 gives table[2]. A number past the table's end is logged and the slot is left
  // empty, so the card still loads without that skill.
  if (number < 0 || static_cast<std::size_t>(number) > table.size()) {
    LogEntry("ERROR!! ReadMasterRecord.", fileName, " record ", index, " names skill ", number, " of ",
             table.size());
    return nullptr;
  }
  return &table[static_cast<std::size_t>(number - 1)];
}

// False (the list left empty) when the length byte is beyond its field.
bool TakeSentence(const std::uint8_t* field, std::size_t room, std::vector<std::uint8_t>& out,
                  const std::string& fileName, std::int32_t index) {
  // The first byte gives the length and the bytes after it are the contents. With room 50, a
  // length byte of 60 is refused, while a length of 50 fills the field exactly.
  const std::size_t n = field[0];
  if (n > room) {
    LogEntry("ERROR!! ReadSkillRecord.", fileName, " record ", index, " program length ", n, " > ", room);
    return false;
  }
  out.assign(field + 1, field + 1 + n);
  return true;
}

void TakePattern(const std::uint8_t* p, CardPattern& pattern) {
  for (std::size_t i = 0; i < pattern.size(); ++i) pattern[i] = p[i];
}

// Every record read starts from empty lists, so no value of the last record stays.
void EmptyRefilledLists(CCard& r) {
  r.baseStats = {};
  r.baseElements = {};
  r.natures = {};
  r.skills = {};
}

}  // namespace

// Only the first instance built registers itself; any later one leaves Instance as it is.
CMasterData::CMasterData() {
  if (!Instance) Instance = this;
}

// A destroyed master data must not stay reachable.
CMasterData::~CMasterData() {
  if (Instance == this) Instance = nullptr;
}

// Each file is listed once. The unopened flag from its first note stays, so a later note about the
// same file cannot change it.
void CMasterData::NoteDamage(const std::string& file, bool unopened) {
  for (const MasterFileDamage& d : damaged_)
    if (d.file == file) return;
  damaged_.push_back({file, unopened});
}

// The record count of a master file, cut to the whole records the file holds.
bool CMasterData::ReadCount(const std::string& fileName, std::size_t recordSize, const char* openError,
                            std::int32_t& count) {
  std::vector<std::uint8_t> head;
  std::int64_t size = 0;
  if (!ReadFilePart(fileName, 0, 4, head, &size)) {
    plat::ShowMessageBox(openError, kErrorCaption);
    LogEntry("ERROR!! InitMasterData.", fileName, " cannot be opened");
    NoteDamage(fileName, true);
    return false;
  }
  // A file shorter than 4 bytes still counts as opened. It is noted as damaged, read as holding no
  // records, and true is returned.
  if (head.size() != 4) {
    LogEntry("ERROR!! InitMasterData.", fileName, " holds no record count");
    NoteDamage(fileName);
  }
  count = head.size() == 4 ? GetLe32(head.data()) : 0;
  // Example: a servant file of 1328 bytes holds (1328-4)/408 = 3 whole records. A stated count of
  // 5 is cut to 3, and a count of -1 becomes 0. A partial record at the end is never read.
  const std::int64_t present = size > 4 ? (size - 4) / static_cast<std::int64_t>(recordSize) : 0;
  if (count < 0 || count > present) {
    LogEntry("ERROR!! InitMasterData.", fileName, " count ", count, " but ", present, " records");
    NoteDamage(fileName);
    count = static_cast<std::int32_t>(count < 0 ? 0 : present);
  }
  return true;
}

template <class T>
void CMasterData::CheckIds(const std::string& file, const std::vector<T>& table, std::int32_t firstId) {
  // Only the first mismatch is logged and noted. For the ruler file, with firstId 901, the record
  // at index 2 must carry id 903.
  for (std::size_t i = 0; i < table.size(); ++i) {
    const std::int64_t expected = firstId + static_cast<std::int64_t>(i);
    if (table[i].cardId == expected) continue;
    LogEntry("ERROR!! InitMasterData.", file, " record ", i, " has id ", table[i].cardId, ", not ", expected);
    NoteDamage(file);
    return;
  }
}

bool CMasterData::ReadServantRecord(const std::string& fileName, std::int32_t index,
                                    const std::vector<CSkill>& skillTable,
                                    const std::vector<CSkill>& natureTable) {
  CServant& r = servantReader_;
  EmptyRefilledLists(r);
  std::vector<std::uint8_t> b;
  if (!ReadRecordBytes(fileName, index, kServantRecordSize, kServantOpenError, b)) {
    NoteDamage(fileName);
    return false;
  }
  const std::uint8_t* p = b.data();
  r.sameCardKey = GetLe32(p + 0);
  r.cardId = GetLe32(p + 4);
  r.imageNo = GetLe32(p + 8);
  r.extraValue = GetLe32(p + 12);
  r.kind = p[16];
  r.rarity = p[17];
  r.name = GetFieldText(p + 18, 30);
  r.manaValue = p[48];
  for (int i = 0; i < kCardElements; ++i) r.baseElements[static_cast<std::size_t>(i)] = p[49 + i];
  r.abilities = GetLe32(p + 56);
  for (int i = 0; i < kCardStats; ++i) r.baseStats[static_cast<std::size_t>(i)] = p[60 + i];
  r.holdPoints = p[64];
  r.deathPoints = p[65];
  // Servant records hold the natures before the skills, one byte each. Castle records hold the
  // skills first, two bytes each.
  r.natures[0] = SlotRecord(p[66], natureTable, fileName, index);
  r.natures[1] = SlotRecord(p[67], natureTable, fileName, index);
  r.skills[0] = SlotRecord(p[68], skillTable, fileName, index);
  r.skills[1] = SlotRecord(p[69], skillTable, fileName, index);
  r.setFlags = p[70];
  TakePattern(p + 71, r.movePattern);
  r.summonRequirement = p[104];
  r.extraByte = p[105];
  r.text = GetFieldText(p + 106, 302);
  return true;
}

bool CMasterData::ReadSkillRecord(const std::string& fileName, std::int32_t index) {
  CSkill& r = skillReader_;
  // Only the three lists need clearing; every other field is overwritten below.
  r.effectProgram.clear();
  r.costSentence.clear();
  r.targetSentence.clear();
  std::vector<std::uint8_t> b;
  if (!ReadRecordBytes(fileName, index, kSkillRecordSize, kSkillOpenError, b)) {
    NoteDamage(fileName);
    return false;
  }
  const std::uint8_t* p = b.data();
  r.name = GetFieldText(p + 0, 40);
  r.attribute = p[40];
  r.maxUses = p[41];
  TakePattern(p + 42, r.rangePattern);
  r.extraByte = p[76];
  r.text = GetFieldText(p + 80, 300);
  const bool cost = TakeSentence(p + 380, kCostRoom, r.costSentence, fileName, index);
  const bool target = TakeSentence(p + 431, kTargetRoom, r.targetSentence, fileName, index);
  const bool effect = TakeSentence(p + 482, kEffectRoom, r.effectProgram, fileName, index);
  // A length that is too long leaves that list empty and marks the file damaged, but the record
  // still counts as read and goes into the table.
  if (!cost || !target || !effect) NoteDamage(fileName);
  r.recordIndex = index;
  return true;
}

bool CMasterData::ReadCastleRecord(const std::string& fileName, std::int32_t index,
                                   const std::vector<CSkill>& skillTable,
                                   const std::vector<CSkill>& natureTable) {
  CCastle& r = castleReader_;
  EmptyRefilledLists(r);
  std::vector<std::uint8_t> b;
  if (!ReadRecordBytes(fileName, index, kCastleRecordSize, kCastleOpenError, b)) {
    NoteDamage(fileName);
    return false;
  }
  const std::uint8_t* p = b.data();
  r.name = GetFieldText(p + 0, 40);
  r.sameCardKey = GetLe32(p + 40);
  r.cardId = GetLe32(p + 44);
  r.imageNo = GetLe32(p + 48);
  r.rarity = p[52];
  r.kind = p[53];
  for (int i = 0; i < kCardStats; ++i) r.baseStats[static_cast<std::size_t>(i)] = p[55 + i];
  r.holdPoints = p[59];
  r.deathPoints = p[60];
  r.manaValue = GetLe16(p + 62);
  for (int i = 0; i < kCardElements; ++i)
    r.baseElements[static_cast<std::size_t>(i)] = GetLe16(p + 66 + 2 * i);
  r.skills[0] = SlotRecord(GetLe16(p + 78), skillTable, fileName, index);
  r.skills[1] = SlotRecord(GetLe16(p + 80), skillTable, fileName, index);
  r.natures[0] = SlotRecord(GetLe16(p + 82), natureTable, fileName, index);
  r.natures[1] = SlotRecord(GetLe16(p + 84), natureTable, fileName, index);
  r.setFlags = p[86];
  TakePattern(p + 87, r.territoryPattern);
  r.text = GetFieldText(p + 120, 200);
  // Castle records carry no abilities, so the field is set to 0 rather than kept from the reader.
  r.abilities = 0;
  return true;
}

bool CMasterData::InitMasterData(int /*edition*/) {
  const std::string skillFile = "data\\basic\\skill.msr";
  const std::string natureFile = "data\\basic\\nature.msr";
  const std::string servantFile = "data\\basic\\class.msr";
  const std::string rulerFile = "data\\basic\\ruler.msr";
  const std::string castleFile = "data\\basic\\castle.msr";
  // Only the damage notes are reset here. A false return leaves the tables filled as far as the
  // file that failed.
  damaged_.clear();

  if (!ReadCount(skillFile, kSkillRecordSize, kSkillOpenError, skillCount_)) return false;
  for (std::int32_t i = 0; i < skillCount_; ++i) {
    if (!ReadSkillRecord(skillFile, i)) return false;
    skills_.push_back(skillReader_);
  }
  if (!ReadCount(natureFile, kSkillRecordSize, kSkillOpenError, natureCount_)) return false;
  for (std::int32_t i = 0; i < natureCount_; ++i) {
    if (!ReadSkillRecord(natureFile, i)) return false;
    natures_.push_back(skillReader_);
  }
  // From here on the skill and nature tables hold still: cards point into them.
  const struct {
    const std::string& file;
    std::int32_t& count;
    std::vector<CServant>& table;
    std::int32_t firstId;
  } servantTables[] = {{servantFile, servantCount_, servants_, 1}, {rulerFile, rulerCount_, rulers_, 901}};
  for (const auto& t : servantTables) {
    if (!ReadCount(t.file, kServantRecordSize, kServantOpenError, t.count)) return false;
    for (std::int32_t i = 0; i < t.count; ++i) {
      if (!ReadServantRecord(t.file, i, skills_, natures_)) return false;
      CServant copy;
      // The table gets its own copy built from the reader, because the next record read overwrites
      // the reader.
      copy.InitFromMaster(servantReader_, 1);
      t.table.push_back(copy);
    }
    // Ids are checked only after the whole file is read, so a mismatch marks the file without
    // dropping any record.
    CheckIds(t.file, t.table, t.firstId);
  }
  if (!ReadCount(castleFile, kCastleRecordSize, kCastleOpenError, castleCount_)) return false;
  for (std::int32_t i = 0; i < castleCount_; ++i) {
    if (!ReadCastleRecord(castleFile, i, skills_, natures_)) return false;
    CCastle copy;
    copy.InitFromMaster(castleReader_, 1);
    castles_.push_back(copy);
  }
  CheckIds(castleFile, castles_, 1);
  LogEntry("　■ Complete InitMasterData. ");
  return true;
}

std::int32_t CMasterData::ServantIndexFromId(std::int32_t id) const {
  // Ids up to 1000 map directly, so id 5 gives index 4. Ids from 1001 to 2000 start at
  // rangeBases_[0], so id 1001 gives that base. Higher ids start at rangeBases_[3]. An id of 0 or
  // below gives -1.
  if (id <= 1000) return IndexOrNone(std::int64_t{id} - 1);
  if (id <= 2000) return IndexOrNone(std::int64_t{rangeBases_[0]} + id - 1001);
  return IndexOrNone(std::int64_t{rangeBases_[3]} + id - 2001);
}

std::int32_t CMasterData::CastleIndexFromId(std::int32_t id) const {
  if (id <= 1000) return IndexOrNone(std::int64_t{id} - 1);
  if (id <= 2000) return IndexOrNone(std::int64_t{rangeBases_[1]} + id - 1001);
  return IndexOrNone(std::int64_t{rangeBases_[4]} + id - 2001);
}

std::int32_t CMasterData::RulerIndexFromId(std::int32_t id) const {
  // Rulers are offset by 900: id 901 gives index 0 and id 1900 gives 999. Ids from 1901 start at
  // rangeBases_[2], and ids above 2900 start at rangeBases_[5].
  if (id <= 1900) return IndexOrNone(std::int64_t{id} - 901);
  if (id <= 2900) return IndexOrNone(std::int64_t{rangeBases_[2]} + id - 1901);
  return IndexOrNone(std::int64_t{rangeBases_[5]} + id - 2901);
}
