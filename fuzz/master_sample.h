/*
 * Builds master files in memory for the fuzz targets: each file is a 4-byte header followed by
 * fixed-size records that a lambda fills and that are XORed with kMasterFileKey. AddSampleMaster
 * writes five such files into a MemoryFiles map. AddRunMaster instead copies the five files of the
 * run folder, or nothing when any of them is missing. Both store files under backslash keys.
 */
#pragma once
// A small valid set of master files for the fuzz targets of the files that name
// cards: servants 1 to 8, castles 1 to 4, rulers 901 to 903, two skills.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/memory_files.h"
#include "fuzz/seeds.h"
#include "game/carddata/master_data.h"

namespace kvrfuzz {

// The header's first byte holds only the low byte of count, and its other three bytes stay zero
// and are not XORed. After the header come count records of size bytes each, starting from zeros,
// filled by fill with the record's index, then XORed byte by byte.
inline std::vector<std::uint8_t> SampleMasterFile(int count, std::size_t size,
                                                  void (*fill)(std::vector<std::uint8_t>&, int)) {
  std::vector<std::uint8_t> out(4, 0);
  out[0] = static_cast<std::uint8_t>(count);
  for (int i = 0; i < count; ++i) {
    std::vector<std::uint8_t> record(size, 0);
    fill(record, i);
    for (std::uint8_t b : record) out.push_back(b ^ kMasterFileKey);
  }
  return out;
}

// Writes the low 16 bits of id little-endian; for 901 (0x385), r[at] gets 0x85 and r[at+1] gets
// 0x03.
inline void PutId(std::vector<std::uint8_t>& r, std::size_t at, int id) {
  r[at] = static_cast<std::uint8_t>(id);
  r[at + 1] = static_cast<std::uint8_t>(id >> 8);
}

inline void AddSampleMaster(MemoryFiles& files) {
  // The nature file reuses the skill record size and this filler, so its single record has 0 at
  // byte 41.
  auto skill = [](std::vector<std::uint8_t>& r, int i) { r[41] = static_cast<std::uint8_t>(i); };
  files.files["data\\basic\\skill.msr"] = SampleMasterFile(2, kSkillRecordSize, skill);
  files.files["data\\basic\\nature.msr"] = SampleMasterFile(1, kSkillRecordSize, skill);
  files.files["data\\basic\\class.msr"] = SampleMasterFile(8, kServantRecordSize, [](auto& r, int i) {
    // Offset 0 cycles through 0, 1, 2, and offset 4 holds ids 1 to 8.
    PutId(r, 0, i % 3);
    PutId(r, 4, i + 1);
    r[16] = 10;
    r[17] = static_cast<std::uint8_t>(1 + i % 3);
    // Sets one byte from 49 to 54, so the ninth record would wrap back to 49; the last record (i
    // == 7) alone gets 0x22 at byte 70.
    r[49 + i % 6] = 1;
    r[68] = 1;
    r[70] = static_cast<std::uint8_t>(i == 7 ? 0x22 : 1);
  });
  files.files["data\\basic\\ruler.msr"] = SampleMasterFile(3, kServantRecordSize, [](auto& r, int i) {
    PutId(r, 4, 901 + i);
    r[16] = 1;
    r[70] = 1;
  });
  files.files["data\\basic\\castle.msr"] = SampleMasterFile(4, kCastleRecordSize, [](auto& r, int i) {
    // Castle ids 1 to 4 sit at offset 44, not offset 4 as in the servant and ruler records.
    PutId(r, 44, i + 1);
    r[52] = static_cast<std::uint8_t>(1 + i % 3);
    r[53] = 100;
    r[86] = 1;
  });
}

// Its order fixes both the read order and the key order in AddRunMaster.
inline const char* const kMasterNames[] = {"skill", "nature", "class", "ruler", "castle"};

// The five master files the build wrote into the run folder, when all are there.
inline bool AddRunMaster(MemoryFiles& files) {
  // All five are read before the map is touched, so a missing or empty file returns false and
  // leaves files unchanged.
  std::vector<std::string> bytes;
  for (const char* name : kMasterNames) {
    bytes.push_back(RunFile(std::string("data/basic/") + name + ".msr"));
    if (bytes.back().empty()) return false;
  }
  // The run folder is read with '/' paths, but the map keys use backslashes like the sample files.
  for (std::size_t i = 0; i < bytes.size(); ++i)
    files.files[std::string("data\\basic\\") + kMasterNames[i] + ".msr"].assign(bytes[i].begin(),
                                                                                bytes[i].end());
  return true;
}

}  // namespace kvrfuzz
