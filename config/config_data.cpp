/*
 * Moves config.dat's six bytes into and out of ConfigData by raw copy, in field order, with no
 * conversion or check of the values.
 */
#include "config/config_data.h"

#include <cstring>

#include "platform/file_reader.h"
#include "platform/files.h"

ConfigData ReadConfigData() {
  // A short or missing file leaves the rest zero.
  std::uint8_t bytes[sizeof(ConfigData)] = {};
  static_cast<void>(plat::FileReader(kConfigFileName).Read(0, bytes, sizeof bytes));
  ConfigData data;
  // The copy is whole only because ConfigData is exactly six bytes, as the header's static_assert
  // checks.
  std::memcpy(&data, bytes, sizeof data);
  return data;
}

bool WriteConfigData(const ConfigData& data) {
  std::uint8_t bytes[sizeof(ConfigData)];
  std::memcpy(bytes, &data, sizeof bytes);
  return plat::WriteFileAtomically(kConfigFileName, bytes, sizeof bytes);
}
