// fuzz-deps: kvr_gamedata
// config.dat as the game reads it.
#include "fuzz/memory_files.h"
#include "fuzz/seeds.h"
#include "game/gamedata/game_data.h"

// The options as the settings program writes them, and one cut short.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  std::vector<std::string> seeds;
  kvrfuzz::AddSeed(seeds, kvrfuzz::RunFile("config.dat"));
  seeds.push_back(std::string("\x01\x00\x01\x00\x00\x01", 6));
  seeds.push_back(std::string("\x01\x01\x01", 3));
  kvrfuzz::WriteSeeds(*argc, *argv, seeds);
  return 0;
}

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
