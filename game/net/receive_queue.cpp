/*
 * Implements the bounded packet queue. Append copies a message into a new zeroed packet at the
 * back. Count, CopyPacket and Take read under the same lock, and Take removes from the front, so
 * packets leave in arrival order.
 */
#include "game/net/receive_queue.h"

#include <cstring>

#include "game/engine/log_file.h"

CReceiveQueue::AppendResult CReceiveQueue::Append(const void* data, std::size_t size) {
  if (size > sizeof(NetPacket) || (size != 0 && data == nullptr)) return AppendResult::TooLong;
  std::unique_lock<std::mutex> hold(mutex_);
  if (packets_.size() >= kMaxPackets) {
    const bool first = !dropping_;
    dropping_ = true;
    // The lock is dropped before logging, so the queue is not held while the log is written.
    // dropping_ makes only the first drop of a run log, and the next stored message ends the run.
    hold.unlock();
    if (first) LogEntry("ERROR!! ReceiveQueue. 受信キューが一杯のためメッセージを破棄しました！");
    return AppendResult::Full;
  }
  dropping_ = false;
  NetPacket& packet = packets_.emplace_back();  // zeroed
  if (size != 0) std::memcpy(packet.bytes, data, size);
  return AppendResult::Stored;
}

std::size_t CReceiveQueue::Count() const {
  std::lock_guard<std::mutex> hold(mutex_);
  return packets_.size();
}

bool CReceiveQueue::CopyPacket(std::size_t index, NetPacket* out) const {
  std::lock_guard<std::mutex> hold(mutex_);
  if (index >= packets_.size() || out == nullptr) return false;
  *out = packets_[index];
  return true;
}

bool CReceiveQueue::Take(NetPacket* out) {
  std::lock_guard<std::mutex> hold(mutex_);
  if (packets_.empty() || out == nullptr) return false;
  *out = packets_.front();
  packets_.pop_front();
  return true;
}
