// fuzz-deps: kvr_engine
// Any bytes as a .bmp file: a loaded bitmap's every row and palette entry can be read.
#include <cstddef>
#include <cstdint>

#include "fuzz/memory_files.h"
#include "fuzz/seeds.h"
#include "game/engine/dib.h"
#include "tests/engine/image_builders.h"

// Fuzzes bitmap loading. The seeds are the run folder's .bmp files plus three built bitmaps. Each
// input is served as the only file, and when it loads, every row byte up to the stride and all 256
// palette reds are read.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  kvrtest::BmpBuilder rgb;
  rgb.width = 3;
  kvrtest::BmpBuilder indexed;
  indexed.bitCount = 8;
  indexed.palette = {0x102030};
  kvrtest::BmpBuilder larger;
  larger.headerSize = 108;
  std::vector<std::string> seeds = kvrfuzz::RunFilesEndingIn(".bmp");
  for (const kvrtest::BmpBuilder* b : {&rgb, &indexed, &larger}) seeds.push_back(b->Bytes());
  kvrfuzz::WriteSeeds(*argc, *argv, seeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static kvrfuzz::MemoryFiles& files = kvrfuzz::Install();
  // Clearing the files means no file from an earlier input is seen.
  files.files.clear();
  files.files["resource\\mesh\\fuzz.bmp"] = kvrfuzz::Bytes(data, size);
  kvrCDib dib;
  if (!dib.LoadBmp("resource\\mesh\\fuzz.bmp")) return 0;
  std::uint32_t sum = 0;
  for (std::int32_t y = 0; y < dib.GetHeight(); ++y) {
    const std::uint8_t* row = dib.PixelAddress(0, y);
    for (std::int32_t b = 0; b < dib.GetStride(); ++b) sum += row[b];
  }
  if (const RgbQuad* palette = dib.GetPalette())
    for (int i = 0; i < 256; ++i) sum += palette[i].red;
  // The sum masked with zero makes the result 0 whatever was read.
  return static_cast<int>(sum & 0);
}
