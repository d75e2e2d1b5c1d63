// fuzz-deps: kvr_carddata
// save\journal.txt as a start reads it: its entries survive being written back.
#include "fuzz/memory_files.h"
#include "fuzz/seeds.h"
#include "game/carddata/save_journal.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  std::vector<std::string> seeds = {
      "aside save\\basic\\pt_deck2.dat.unread\nstart save\\save_basic.dat\n",
      "aside save\\save_basic.dat.unread2\r\n\r\nunknown line\n",
  };
  kvrfuzz::WriteSeeds(*argc, *argv, seeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static kvrfuzz::MemoryFiles& files = kvrfuzz::Install();
  // Only the journal entry is replaced; other files in the map stay.
  files.files[kJournalPath] = kvrfuzz::Bytes(data, size);
  CSaveJournal journal;
  journal.Read();
  CSaveJournal back;
  // The copy is rebuilt from the text the first journal produced, so the entries must survive
  // being written and read again.
  back.FromText(journal.Text());
  for (const char* kind : {CSaveJournal::kAside, CSaveJournal::kStart}) {
    const std::vector<std::string> paths = journal.Paths(kind);
    // The paths of each kind must match in content and order; removing each path from the copy
    // must make Has false for it.
    if (back.Paths(kind) != paths) __builtin_trap();
    for (const std::string& path : paths) {
      if (!journal.Has(kind, path)) __builtin_trap();
      back.Remove(kind, path);
      if (back.Has(kind, path)) __builtin_trap();
    }
  }
  return 0;
}
