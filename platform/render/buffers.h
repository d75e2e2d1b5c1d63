#pragma once
// Vertex and index buffers: blocks of bytes the CPU fills through Lock and the vertex
// pipeline reads. Made by the device; shared so that a buffer bound to a stream outlives
// its owner's release.
#include <cstdint>
#include <memory>

namespace plat {

class BufferBytes {
 public:
  // Larger buffers are refused; no model or mesh comes near it.
  static constexpr std::uint32_t kMaxLength = 1u << 28;

  std::uint32_t Length() const { return length_; }
  // Offset and size 0 lock the whole buffer. False while locked or for a range past the end.
  [[nodiscard]] bool Lock(std::uint32_t offset, std::uint32_t size, void*& out);
  bool Unlock();
  bool Locked() const { return locked_; }
  const std::uint8_t* Bytes() const { return bytes_.get(); }

  BufferBytes(const BufferBytes&) = delete;
  BufferBytes& operator=(const BufferBytes&) = delete;

 protected:
  BufferBytes() = default;
  // Zero-filled bytes; false for a length of 0 or above kMaxLength, or no memory.
  [[nodiscard]] bool Allocate(std::uint32_t length);

 private:
  std::unique_ptr<std::uint8_t[]> bytes_;
  std::uint32_t length_ = 0;
  bool locked_ = false;
};

class VertexBuffer final : public BufferBytes {
 public:
  // Null when the bytes cannot be had. The format is kept for the caller; streams use their own stride.
  static std::shared_ptr<VertexBuffer> Make(std::uint32_t length, std::uint32_t fvf);
  std::uint32_t Fvf() const { return fvf_; }

 private:
  VertexBuffer() = default;
  std::uint32_t fvf_ = 0;
};

// 16-bit indices.
class IndexBuffer final : public BufferBytes {
 public:
  static std::shared_ptr<IndexBuffer> Make(std::uint32_t length);
  std::uint32_t Count() const { return Length() / 2; }
  std::uint16_t At(std::uint32_t i) const {
    return static_cast<std::uint16_t>(Bytes()[2 * i] | (Bytes()[2 * i + 1] << 8));
  }

 private:
  IndexBuffer() = default;
};

}  // namespace plat
