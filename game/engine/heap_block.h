#pragma once
// One heap block, with a box when memory runs out.
#include <cstddef>
#include <cstdint>

class CHeapBlock {
 public:
  CHeapBlock() = default;
  ~CHeapBlock() { Free(); }
  CHeapBlock(const CHeapBlock&) = delete;
  CHeapBlock& operator=(const CHeapBlock&) = delete;

  bool Alloc(std::size_t n);
  void Free();
  std::uint8_t* Get() const { return block_; }

 private:
  std::uint8_t* block_ = nullptr;
};
