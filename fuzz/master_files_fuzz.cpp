// fuzz-deps: kvr_carddata
// The five master files, each a piece of the input.
#include <fuzzer/FuzzedDataProvider.h>

#include "fuzz/memory_files.h"
#include "game/carddata/master_data.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static kvrfuzz::MemoryFiles& files = kvrfuzz::Install();
  FuzzedDataProvider input(data, size);
  files.files.clear();
  for (const char* name : {"skill", "nature", "class", "ruler", "castle"}) {
    if (input.ConsumeBool()) continue;  // a missing file
    const std::string bytes = input.ConsumeRandomLengthString(1 << 16);
    files.files[std::string("data\\basic\\") + name + ".msr"].assign(bytes.begin(), bytes.end());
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
