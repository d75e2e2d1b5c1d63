// carddata_gen SOURCE FOLDER: reads the card set's source, checks it and writes
// the master files, the starting deck and the enemy roster into FOLDER.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/file_reader.h"
#include "tools/carddata_gen/card_check.h"
#include "tools/carddata_gen/card_files.h"
#include "tools/carddata_gen/card_source.h"

namespace {
// The card set's source is a few tens of KiB.
constexpr std::size_t kMaxSourceBytes = 16u << 20;
}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: carddata_gen SOURCE.json FOLDER\n");
    return 2;
  }
  std::vector<std::uint8_t> source;
  if (!plat::ReadWholeFile(argv[1], kMaxSourceBytes, source)) {
    std::fprintf(stderr, "carddata_gen: cannot read %s\n", argv[1]);
    return 1;
  }
  cardgen::CardSet set;
  std::vector<std::string> errors;
  if (cardgen::ParseCardSet(std::string(source.begin(), source.end()), set, errors))
    errors = cardgen::CheckCardSet(set);
  if (!errors.empty()) {
    for (const std::string& e : errors) std::fprintf(stderr, "%s: %s\n", argv[1], e.c_str());
    return 1;
  }
  std::string error;
  std::vector<std::string> written;
  if (!cardgen::WriteChangedFiles(argv[2], cardgen::GenerateFiles(set), error, &written)) {
    std::fprintf(stderr, "carddata_gen: %s\n", error.c_str());
    return 1;
  }
  for (const std::string& name : written) std::printf("carddata_gen: wrote %s\n", name.c_str());
  return 0;
}
