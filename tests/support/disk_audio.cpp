/*
 * Sends SDL's output to a file while a DiskAudio lives by setting SDL_AUDIODRIVER and
 * SDL_DISKAUDIOFILE. The destructor puts back the values those variables held before. Tests watch
 * the file grow with WaitForMore and measure loudness with PeakAfter, which reads little-endian
 * signed 16-bit samples.
 */
#include "tests/support/disk_audio.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "tests/support/temp_folder.h"

namespace kvrtest {
namespace {

std::optional<std::string> Swap(const char* name, const std::string& value) {
  const char* old = std::getenv(name);
  // Keeping "unset" apart from "set" lets Restore remove the variable instead of leaving it set.
  std::optional<std::string> kept = old ? std::optional<std::string>(old) : std::nullopt;
  ::setenv(name, value.c_str(), 1);
  return kept;
}

void Restore(const char* name, const std::optional<std::string>& value) {
  if (value) {
    ::setenv(name, value->c_str(), 1);
  } else {
    ::unsetenv(name);
  }
}

}  // namespace

DiskAudio::DiskAudio(const std::string& file) : file_(file) {
  oldDriver_ = Swap("SDL_AUDIODRIVER", "disk");
  oldFile_ = Swap("SDL_DISKAUDIOFILE", file);
}

DiskAudio::~DiskAudio() {
  Restore("SDL_AUDIODRIVER", oldDriver_);
  Restore("SDL_DISKAUDIOFILE", oldFile_);
}

std::size_t DiskAudio::Size() const {
  std::error_code ec;
  const auto size = std::filesystem::file_size(file_, ec);
  return ec ? 0 : static_cast<std::size_t>(size);
}

bool DiskAudio::WaitForMore(std::size_t from, std::size_t bytes) const {
  // The driver writes in real time; the bound only ends a test whose device died.
  std::size_t last = Size();
  // idle counts polls in a row with no growth. About 5 s without growth gives up, while any growth
  // resets the count.
  for (int idle = 0; idle < 500;) {
    const std::size_t now = Size();
    if (now >= from + bytes) return true;
    idle = now == last ? idle + 1 : 0;
    last = now;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

int DiskAudio::PeakAfter(std::size_t from) const {
  const std::string bytes = ReadFileBytes(file_);
  int peak = 0;
  // Rounds from down to an even byte so samples stay aligned (from 7 starts at 6); a trailing odd
  // byte is skipped.
  for (std::size_t i = from & ~std::size_t{1}; i + 1 < bytes.size(); i += 2) {
    const auto lo = static_cast<std::uint8_t>(bytes[i]);
    const auto hi = static_cast<std::uint8_t>(bytes[i + 1]);
    // The int16 cast restores the sign; -32768 gives a magnitude of 32768, which fits in int.
    const int sample = static_cast<std::int16_t>(static_cast<std::uint16_t>(lo | (hi << 8)));
    peak = std::max(peak, sample < 0 ? -sample : sample);
  }
  return peak;
}

}  // namespace kvrtest
