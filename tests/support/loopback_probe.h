#pragma once
// A bare TCP end on the loopback address for tests that play a broken or hostile
// peer: it writes whatever bytes it is given and watches what comes back.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace kvrtest {

class LoopbackProbe {
 public:
  LoopbackProbe();
  ~LoopbackProbe();
  LoopbackProbe(const LoopbackProbe&) = delete;
  LoopbackProbe& operator=(const LoopbackProbe&) = delete;

  [[nodiscard]] bool Connect(std::uint16_t port);
  // Listens on a port the system picks and returns it (0 on failure).
  std::uint16_t Listen();
  // Waits for one peer on the listening port; false if none came in time.
  [[nodiscard]] bool Accept(std::uint32_t timeoutMs);
  [[nodiscard]] bool Write(const std::vector<std::uint8_t>& bytes);
  // Reads until at least `count` bytes have arrived in all, the other side has
  // closed, or the time is up; true when the bytes are there.
  [[nodiscard]] bool ReadAtLeast(std::size_t count, std::uint32_t timeoutMs);
  // True when the other side closed within the time.
  [[nodiscard]] bool WaitForClose(std::uint32_t timeoutMs);
  void Close();
  const std::vector<std::uint8_t>& Received() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace kvrtest
