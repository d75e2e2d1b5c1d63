// fuzz-deps: kvr_carddata
// config.dat as the game reads it.
#include "fuzz/memory_files.h"
#include "game/carddata/game_data.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static kvrfuzz::MemoryFiles& files = kvrfuzz::Install();
  files.files["config.dat"] = kvrfuzz::Bytes(data, size);
  static CGameDataPart game(1);
  game.LoadConfig();
  for (int i = 0; i < 6; ++i) {
    const std::uint8_t expected = static_cast<std::size_t>(i) < size ? data[i] : 0;
    if (game.GetConfig().Byte(i) != expected) __builtin_trap();
  }
  return 0;
}
