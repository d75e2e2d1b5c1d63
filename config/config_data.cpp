#include "config/config_data.h"

#include <cstdio>
#include <cstring>

#include "platform/files.h"

ConfigData ReadConfigData() {
  std::uint8_t bytes[sizeof(ConfigData)] = {};
  if (std::FILE* f = plat::GetFiles().Open(kConfigFileName, "rb")) {
    std::fread(bytes, 1, sizeof bytes, f);
    std::fclose(f);
  }
  ConfigData data;
  std::memcpy(&data, bytes, sizeof data);
  return data;
}

bool WriteConfigData(const ConfigData& data) {
  std::uint8_t bytes[sizeof(ConfigData)];
  std::memcpy(bytes, &data, sizeof bytes);
  return plat::WriteFileAtomically(kConfigFileName, bytes, sizeof bytes);
}
