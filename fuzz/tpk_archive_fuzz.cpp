// fuzz-deps: kvr_engine
// Any bytes as a .tpk archive: the read either fails cleanly or every image it
// reports lies wholly in memory.
#include <cstddef>
#include <cstdint>

#include "fuzz/memory_files.h"
#include "fuzz/seeds.h"
#include "game/engine/tpk_archive.h"
#include "tests/engine/image_builders.h"

// Three built archives follow any .tpk files found in the run folder.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  kvrtest::TpkBuilder two;
  two.Add(3, 2).Add(1, 1, {0x40302010});
  kvrtest::TpkBuilder one;
  one.Add(2, 2);
  kvrtest::TpkBuilder empty;
  empty.Add(0, 0).Add(1, 2);
  std::vector<std::string> seeds = kvrfuzz::RunFilesEndingIn(".tpk");
  for (const kvrtest::TpkBuilder* b : {&two, &one, &empty}) seeds.push_back(b->Bytes());
  kvrfuzz::WriteSeeds(*argc, *argv, seeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static kvrfuzz::MemoryFiles& files = kvrfuzz::Install();
  files.files.clear();
  files.files["resource\\fuzz.tpk"] = kvrfuzz::Bytes(data, size);
  TpkArchive archive;
  if (!archive.ReadTpkFile("resource\\fuzz.tpk")) {
    // A failed read must leave no images and the archive not loaded.
    if (archive.GetImageCount() != 0 || archive.IsLoaded()) __builtin_trap();
    return 0;
  }
  std::uint32_t sum = 0;
  for (std::uint32_t i = 0; i < archive.GetImageCount(); ++i) {
    const TpkImage* img = archive.GetImage(i);
    // Each reported image must have count equal to width times height, with neither side over 512.
    if (!img || img->count != img->width * img->height || img->width > 512 || img->height > 512)
      __builtin_trap();
    // Every pixel is read, so a pixel array shorter than count is caught as an out-of-bounds read.
    for (std::int32_t p = 0; p < img->count; ++p) sum += img->pixels[p];
  }
  // sum & 0 is always 0, so the sum is used without changing the result.
  return static_cast<int>(sum & 0);
}
