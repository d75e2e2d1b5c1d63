// fuzz-deps: kvr_carddata
// The five master files, each a piece of the input: for each file in turn a
// 32-bit little-endian length (0xFFFFFFFF: the file is missing) and that many
// bytes; an input that ends early leaves the later files missing.
#include <algorithm>

#include "fuzz/master_sample.h"
#include "fuzz/seeds.h"
#include "game/carddata/master_data.h"

namespace {

constexpr std::uint32_t kMissing = 0xFFFFFFFF;

void PutLength(std::string& out, std::uint32_t n) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(n >> (8 * i)));
}

// The master files of `files` in the input layout.
std::string Pack(const kvrfuzz::MemoryFiles& files) {
  std::string out;
  for (const char* name : kvrfuzz::kMasterNames) {
    const auto it = files.files.find(std::string("data\\basic\\") + name + ".msr");
    if (it == files.files.end()) {
      PutLength(out, kMissing);
      continue;
    }
    PutLength(out, static_cast<std::uint32_t>(it->second.size()));
    out.append(it->second.begin(), it->second.end());
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  std::vector<std::string> seeds;
  kvrfuzz::MemoryFiles sample;
  kvrfuzz::AddSampleMaster(sample);
  seeds.push_back(Pack(sample));
  sample.files.erase("data\\basic\\nature.msr");
  seeds.push_back(Pack(sample));
  kvrfuzz::MemoryFiles run;
  if (kvrfuzz::AddRunMaster(run)) seeds.push_back(Pack(run));
  kvrfuzz::WriteSeeds(*argc, *argv, seeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static kvrfuzz::MemoryFiles& files = kvrfuzz::Install();
  files.files.clear();
  for (const char* name : kvrfuzz::kMasterNames) {
    if (size < 4) break;
    const std::uint32_t n = static_cast<std::uint32_t>(data[0]) | static_cast<std::uint32_t>(data[1]) << 8 |
                            static_cast<std::uint32_t>(data[2]) << 16 |
                            static_cast<std::uint32_t>(data[3]) << 24;
    data += 4;
    size -= 4;
    if (n == kMissing) continue;
    const std::size_t take = std::min<std::size_t>(n, size);
    files.files[std::string("data\\basic\\") + name + ".msr"] = kvrfuzz::Bytes(data, take);
    data += take;
    size -= take;
  }
  CMasterData master;
  master.InitMasterData(1);
  // Every pointer a card holds must lead into a table.
  std::size_t touched = 0;
  for (std::int32_t i = 0; i < master.GetServantCount(); ++i) {
    const CServant& s = *master.GetServant(i);
    for (int k = 0; k < 2; ++k) {
      if (s.GetSkill(k)) touched += s.GetSkill(k)->effectProgram.size() + s.GetSkill(k)->name.size();
      if (s.GetNature(k)) touched += s.GetNature(k)->text.size();
    }
    touched += s.name.size() + s.text.size();
  }
  for (std::int32_t i = 0; i < master.GetCastleCount(); ++i) {
    const CCastle& c = *master.GetCastle(i);
    for (int k = 0; k < 2; ++k)
      if (c.GetSkill(k)) touched += c.GetSkill(k)->costSentence.size() + c.GetSkill(k)->targetSentence.size();
  }
  return touched == static_cast<std::size_t>(-1);
}
