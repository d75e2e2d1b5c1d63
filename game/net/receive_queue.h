#pragma once
// Messages from the other players, in order of arrival, each copied to the start
// of a fixed-size packet. The session's I/O thread appends while the window
// thread may read, so every access holds the queue's mutex.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>

struct NetPacket {
  // A message fills the start; the packet keeps no length, the reader knows what it expects.
  std::uint8_t bytes[4000];
};

class CReceiveQueue {
 public:
  // A remote player could otherwise grow the queue without end: past this many
  // packets new messages are dropped.
  static constexpr std::size_t kMaxPackets = 1024;

  enum class AppendResult { Stored, TooLong, Full };

  // Copies `size` bytes (at most a packet) to the start of a new zeroed packet.
  // A full queue drops the message and logs the first drop of each run of them.
  AppendResult Append(const void* data, std::size_t size);
  std::size_t Count() const;
  // A copy of packet `index`, taken under the lock; false when there is none.
  bool CopyPacket(std::size_t index, NetPacket* out) const;
  // Moves the oldest packet out, making room; false when the queue is empty.
  bool Take(NetPacket* out);

 private:
  mutable std::mutex mutex_;
  std::deque<NetPacket> packets_;
  bool dropping_ = false;  // messages are being dropped since the last one that fitted
};

// The program's one queue, empty at start; it outlives every session. A program
// defines it beside its other static objects, so that their order is fixed.
extern CReceiveQueue ReceiveQueue;
