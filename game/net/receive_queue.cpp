#include "game/net/receive_queue.h"

#include <cstring>

CReceiveQueue ReceiveQueue;

bool CReceiveQueue::Append(const void* data, std::size_t size) {
  if (size > sizeof(NetPacket) || (size != 0 && data == nullptr)) return false;
  std::lock_guard<std::mutex> hold(mutex_);
  if (packets_.size() >= kMaxPackets) return false;
  NetPacket& packet = packets_.emplace_back();  // zeroed
  if (size != 0) std::memcpy(packet.bytes, data, size);
  return true;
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
