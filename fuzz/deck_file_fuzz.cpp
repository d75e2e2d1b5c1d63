// fuzz-deps: kvr_carddata
// A .dec file read into a deck slot; the same bytes also as a deck packet.
#include <cstring>

#include "fuzz/master_sample.h"
#include "fuzz/seeds.h"
#include "game/carddata/deck_entry.h"

namespace {

CMasterData& Master() {
  static kvrfuzz::MemoryFiles& files = kvrfuzz::Install();
  static CMasterData* master = [] {
    kvrfuzz::AddSampleMaster(files);
    auto* m = new CMasterData;
    m->InitMasterData(1);
    return m;
  }();
  return *master;
}

}  // namespace

// The starting deck the build writes, and a deck of the sample cards.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  std::vector<std::string> seeds;
  kvrfuzz::AddSeed(seeds, kvrfuzz::RunFile("data/basic/firstdeck.dat"));
  CDeckEntry deck;
  deck.ruler = Master().RulerById(901);
  for (int id : {1, 1, 2, 3, 8}) deck.AddMainCard(4, Master().ServantById(id));
  for (int id : {1, 4}) deck.AddSubCard(4, Master().CastleById(id));
  deck.shortText = "seed";
  const auto bytes = deck.ToRecord(1, 1).ToBytes();
  seeds.emplace_back(bytes.begin(), bytes.end());
  kvrfuzz::WriteSeeds(*argc, *argv, seeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static kvrfuzz::MemoryFiles& files = kvrfuzz::Install();
  CMasterData* master = &Master();
  files.files["in.dec"] = kvrfuzz::Bytes(data, size);
  CDeckEntry deck;
  for (int mode : {1, 2}) {
    if (!deck.ReadDecFile(*master, "in.dec", 1, mode)) continue;
    // Filing what was read, then reading that, comes back unchanged.
    const auto bytes = deck.ToRecord(1, mode).ToBytes();
    const DeckFileRecord once = DeckFileRecord::FromBytes(bytes.data(), bytes.size());
    const auto again = once.ToBytes();
    if (again != bytes) __builtin_trap();
    if (deck.HtmlListing().empty()) __builtin_trap();
  }
  DeckPacket packet{};
  std::memcpy(packet.data(), data, std::min(size, sizeof packet));
  CDeck fromPacket;
  if (fromPacket.ReadPacket(packet, *master)) {
    DeckPacket again{};
    fromPacket.WritePacket(again);
  }
  return 0;
}
