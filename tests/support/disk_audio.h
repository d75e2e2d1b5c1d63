#pragma once
// Sends the sound output to a file for one test: SDL's disk driver writes the mixed
// 16-bit samples there as it plays. Must be made before the device is opened.
#include <cstddef>
#include <optional>
#include <string>

namespace kvrtest {

class DiskAudio {
 public:
  explicit DiskAudio(const std::string& file);
  ~DiskAudio();
  DiskAudio(const DiskAudio&) = delete;
  DiskAudio& operator=(const DiskAudio&) = delete;

  std::size_t Size() const;
  // Waits until the file holds `bytes` more than `from`; false if it stops growing.
  bool WaitForMore(std::size_t from, std::size_t bytes) const;
  // The largest sample magnitude written after byte `from`.
  int PeakAfter(std::size_t from) const;

 private:
  std::string file_;
  std::optional<std::string> oldDriver_, oldFile_;
};

// Bytes of output in `seconds` at the device's 44100 Hz, 16-bit stereo.
constexpr std::size_t OutputBytes(double seconds) { return static_cast<std::size_t>(seconds * 44100) * 4; }

}  // namespace kvrtest
