// The generator program as the build runs it: one value changed in the source
// changes the one file that holds it, and nothing else is rewritten.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>

#include "tests/tools/sample_set.h"

namespace {

namespace fs = std::filesystem;

// Runs the built generator through the shell with quoted paths, its output and errors going to
// gen.out in the current folder; returns std::system's status, nonzero when the run fails.
int RunGenerator(const std::string& source, const std::string& folder) {
  const std::string command =
      std::string("\"") + KVR_CARDDATA_GEN + "\" \"" + source + "\" \"" + folder + "\" >gen.out 2>&1";
  return std::system(command.c_str());
}

struct FileState {
  std::string bytes;
  fs::file_time_type stamp;
};

// Bytes and write time of each generated file in folder; last_write_time throws if one is absent.
std::map<std::string, FileState> Snapshot(const std::string& folder) {
  std::map<std::string, FileState> out;
  for (const char* name : kvrtest::kGeneratedNames) {
    const std::string path = folder + "/" + name;
    out[name] = {kvrtest::ReadFileBytes(path), fs::last_write_time(path)};
  }
  return out;
}

// Replaces the first occurrence; the ASSERT only returns from this helper, so a caller goes on
// after a miss.
void Replace(std::string& text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  ASSERT_NE(at, std::string::npos) << from;
  text.replace(at, from.size(), to);
}

// The generated files must equal, byte for byte, the ones in the shipped data folder.
TEST(Generator, WritesTheFilesTheBuildShips) {
  kvrtest::TempFolder dir;
  ASSERT_EQ(RunGenerator(kvrtest::CardSourcePath(), "out/data/basic"), 0)
      << kvrtest::ReadFileBytes("gen.out");
  for (const auto& [name, state] : Snapshot("out/data/basic"))
    EXPECT_TRUE(state.bytes == kvrtest::ReadFileBytes(kvrtest::GeneratedDataFolder() + "/" + name)) << name;
}

TEST(Generator, OneChangedValueRewritesOnlyItsFile) {
  kvrtest::TempFolder dir;
  std::string source = kvrtest::SourceText();
  kvrtest::WriteFileBytes("cards.json", source);
  ASSERT_EQ(RunGenerator("cards.json", "data"), 0) << kvrtest::ReadFileBytes("gen.out");
  // An old stamp on every file shows which ones the second run writes.
  for (const char* name : kvrtest::kGeneratedNames)
    fs::last_write_time(std::string("data/") + name, fs::file_time_type(std::chrono::hours(24 * 365 * 30)));
  const auto before = Snapshot("data");

  // The attack of the first servant: byte 61 of record 0 in class.msr.
  Replace(source, "\"attack\": 10, \"defence\": 2, \"speed\": 5",
          "\"attack\": 11, \"defence\": 2, \"speed\": 5");
  kvrtest::WriteFileBytes("cards.json", source);
  ASSERT_EQ(RunGenerator("cards.json", "data"), 0) << kvrtest::ReadFileBytes("gen.out");
  const auto after = Snapshot("data");

  for (const char* name : kvrtest::kGeneratedNames) {
    const FileState& b = before.at(name);
    const FileState& a = after.at(name);
    // Every other file must keep its bytes and its old stamp, so unchanged output is not
    // rewritten.
    if (std::string(name) != "class.msr") {
      EXPECT_TRUE(a.bytes == b.bytes) << name;
      EXPECT_EQ(a.stamp, b.stamp) << name << " was rewritten";
      continue;
    }
    ASSERT_EQ(a.bytes.size(), b.bytes.size());
    std::vector<std::size_t> changed;
    for (std::size_t i = 0; i < a.bytes.size(); ++i)
      if (a.bytes[i] != b.bytes[i]) changed.push_back(i);
    // Exactly one byte differs, at index 4 + 61.
    EXPECT_EQ(changed, std::vector<std::size_t>{4 + 61});
  }
  // The redirect truncates gen.out on each run, so it holds only the second run's report.
  EXPECT_EQ(kvrtest::ReadFileBytes("gen.out"), "carddata_gen: wrote class.msr\n");
}

// A deck naming an unknown ruler must fail the run, report the place, and leave no output folder.
TEST(Generator, ABrokenSourceWritesNothingAndSaysWhy) {
  kvrtest::TempFolder dir;
  std::string source = kvrtest::SourceText();
  Replace(source, "\"first_deck\": {\n    \"ruler\": 901", "\"first_deck\": {\n    \"ruler\": 900");
  kvrtest::WriteFileBytes("cards.json", source);
  EXPECT_NE(RunGenerator("cards.json", "data"), 0);
  EXPECT_NE(kvrtest::ReadFileBytes("gen.out").find("first_deck: ruler 900 names no ruler"), std::string::npos)
      << kvrtest::ReadFileBytes("gen.out");
  // The data folder is not even created when checking fails.
  EXPECT_FALSE(fs::exists("data"));
}

}  // namespace
