/*
 * Gives vertex and index buffers zero-filled memory and one CPU lock at a time, which a graphics
 * fault setting can refuse; the Make factories return null when memory fails.
 */
#include "platform/render/buffers.h"

#include <algorithm>
#include <new>

#include "platform/render/device.h"
#include "platform/render/graphics_faults.h"

namespace plat {

bool BufferBytes::Allocate(std::uint32_t length) {
  if (length == 0 || length > kMaxLength) return false;
  bytes_.reset(new (std::nothrow) std::uint8_t[length]);
  if (!bytes_) return false;
  std::fill_n(bytes_.get(), length, std::uint8_t{0});
  length_ = length;
  return true;
}

bool BufferBytes::Lock(std::uint32_t offset, std::uint32_t size, void*& out) {
  out = nullptr;
  if (locked_ || ServiceSlot<GraphicsFaults>::Get().refuseBufferLock) return false;
  // Both zero mean the whole buffer; a zero size at a nonzero offset locks an empty range.
  if (offset == 0 && size == 0) size = length_;
  // Widened to 64 bits so the sum cannot wrap: offset 0xFFFFFFF0 with size 0x20 is refused.
  if (std::uint64_t{offset} + size > length_) return false;
  locked_ = true;
  out = bytes_.get() + offset;
  return true;
}

bool BufferBytes::Unlock() {
  if (!locked_) return false;
  locked_ = false;
  return true;
}

std::shared_ptr<VertexBuffer> VertexBuffer::Make(std::uint32_t length, std::uint32_t fvf) {
  std::shared_ptr<VertexBuffer> b(new (std::nothrow) VertexBuffer);
  if (!b || !b->Allocate(length)) return nullptr;
  b->fvf_ = fvf;
  return b;
}

std::shared_ptr<IndexBuffer> IndexBuffer::Make(std::uint32_t length) {
  std::shared_ptr<IndexBuffer> b(new (std::nothrow) IndexBuffer);
  if (!b || !b->Allocate(length)) return nullptr;
  return b;
}

}  // namespace plat
