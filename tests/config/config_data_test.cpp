/*
 * Checks that ReadConfigData fills the six ConfigData fields from the first bytes of config.dat in
 * field order. Bytes the file lacks become zero, and bytes past the sixth are ignored.
 * WriteConfigData must replace a longer file with exactly six bytes and leave no config.dat.tmp
 * behind.
 */
#include "config/config_data.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/files.h"
#include "tests/support/temp_folder.h"

namespace {

// Packs the fields in file order, so one string comparison checks every value and its position.
std::string Bytes(const ConfigData& d) {
  return {static_cast<char>(d.skipConfigAtStartup), static_cast<char>(d.playBgm),
          static_cast<char>(d.playSoundEffects),    static_cast<char>(d.autoPhaseCommands),
          static_cast<char>(d.fastScroll),          static_cast<char>(d.fastAiPhase)};
}

TEST(ConfigData, ReadsUpToSixBytesInFieldOrder) {
  struct Row {
    const char* name;
    std::optional<std::string> file;
    std::string fields;
  };
  const Row rows[] = {
      {"missing", std::nullopt, std::string(6, '\0')},
      {"empty", std::string(), std::string(6, '\0')},
      {"short", std::string("\x01\x02\x00", 3), std::string("\x01\x02\x00\x00\x00\x00", 6)},
      {"exact", std::string("\x00\x01\x02\x03\x04\x05", 6), std::string("\x00\x01\x02\x03\x04\x05", 6)},
      {"long", std::string("\xFF\x00\x01\x00\x01\x00\x07\x07", 8),
       std::string("\xFF\x00\x01\x00\x01\x00", 6)},
  };
  for (const Row& r : rows) {
    // A fresh folder for each row keeps one row's file from reaching the next, which the "missing"
    // row depends on.
    kvrtest::TempFolder dir;
    if (r.file) kvrtest::WriteFileBytes("config.dat", *r.file);
    EXPECT_EQ(Bytes(ReadConfigData()), r.fields) << r.name;
  }
}

TEST(ConfigData, WriteReplacesTheFileWithExactlySixBytes) {
  kvrtest::TempFolder dir;
  // Ten bytes of 2 show that the write truncates the file rather than only overwriting its first
  // six bytes.
  kvrtest::WriteFileBytes("config.dat", std::string(10, '\x02'));
  // The four fields left unset are expected as zero bytes below.
  ConfigData d;
  d.playBgm = 1;
  d.fastAiPhase = 1;
  ASSERT_TRUE(WriteConfigData(d));
  EXPECT_EQ(kvrtest::ReadFileBytes("config.dat"), std::string("\x00\x01\x00\x00\x00\x01", 6));
  EXPECT_FALSE(plat::GetFiles().Exists("config.dat.tmp"));
}

}  // namespace
