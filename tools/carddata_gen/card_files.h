#pragma once
// The data files of a card set, byte for byte: the five master files (records
// scrambled with the master key), the starting deck and the enemy roster.
#include <cstdint>
#include <string>
#include <vector>

#include "tools/carddata_gen/card_set.h"

namespace cardgen {

using Bytes = std::vector<std::uint8_t>;

// Plain records, before scrambling.
Bytes SkillRecordBytes(const CSkill& s);
Bytes ServantRecordBytes(const ServantEntry& e);
Bytes CastleRecordBytes(const CastleEntry& e);
// The count as it is, then every record byte XOR the key.
Bytes MasterFileBytes(const std::vector<Bytes>& records);

struct GeneratedFile {
  std::string name;  // below data\basic\, e.g. "class.msr"
  Bytes bytes;
};

// skill.msr, nature.msr, class.msr, ruler.msr, castle.msr, firstdeck.dat,
// enemydeck_basic.dat, in that order.
std::vector<GeneratedFile> GenerateFiles(const CardSet& set);

// Writes each file into the folder (made when missing) unless it already holds
// exactly these bytes, so an unchanged file keeps its time stamp. False with a
// message on the first failure.
bool WriteChangedFiles(const std::string& folder, const std::vector<GeneratedFile>& files, std::string& error,
                       std::vector<std::string>* written = nullptr);

}  // namespace cardgen
