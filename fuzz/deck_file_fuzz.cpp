// fuzz-deps: kvr_carddata
// A .dec file read into a deck slot; the same bytes also as a deck packet.
#include <cstring>

#include "fuzz/master_sample.h"
#include "game/carddata/deck_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static kvrfuzz::MemoryFiles& files = kvrfuzz::Install();
  static CMasterData* master = [] {
    kvrfuzz::AddSampleMaster(files);
    auto* m = new CMasterData;
    m->InitMasterData(1);
    return m;
  }();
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
