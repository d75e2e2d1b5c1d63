#pragma once
// The shipped card set for the tests: its source, parsed, and the files the
// build generated from it into the run folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/temp_folder.h"
#include "tools/carddata_gen/card_source.h"

namespace kvrtest {

inline std::string EnvFolder(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

inline std::string CardSourcePath() { return EnvFolder("KVR_SOURCE_DIR") + "/tools/carddata_gen/cards.json"; }
inline std::string GeneratedDataFolder() { return EnvFolder("KVR_RUN_DIR") + "/data/basic"; }

inline const char* const kGeneratedNames[] = {"skill.msr",          "nature.msr", "class.msr",
                                              "ruler.msr",          "castle.msr", "firstdeck.dat",
                                              "enemydeck_basic.dat"};

inline std::string SourceText() { return ReadFileBytes(CardSourcePath()); }

// The shipped set; a source that does not parse fails the calling test.
inline cardgen::CardSet SampleSet() {
  cardgen::CardSet set;
  std::vector<std::string> errors;
  const bool parsed = cardgen::ParseCardSet(SourceText(), set, errors);
  EXPECT_TRUE(parsed);
  for (const std::string& e : errors) ADD_FAILURE() << e;
  return set;
}

// Copies the generated files to data/basic/ below the current folder.
inline void CopyGeneratedData() {
  std::filesystem::create_directories("data/basic");
  for (const char* name : kGeneratedNames)
    std::filesystem::copy_file(GeneratedDataFolder() + "/" + name, std::string("data/basic/") + name,
                               std::filesystem::copy_options::overwrite_existing);
}

}  // namespace kvrtest
