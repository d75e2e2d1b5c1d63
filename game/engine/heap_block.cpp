/*
 * Owns at most one raw byte block. Alloc frees the old block first; on failure it shows a box and
 * leaves the block null.
 */
#include "game/engine/heap_block.h"

#include <new>

#include "config/error_caption.h"
#include "platform/dialog/message_box.h"

bool CHeapBlock::Alloc(std::size_t n) {
  Free();
  block_ = new (std::nothrow) std::uint8_t[n];
  if (!block_) {
    plat::ShowMessageBox("メモリの動的確保に失敗しました！メモリが不足しています！", kErrorCaption);
    return false;
  }
  return true;
}

void CHeapBlock::Free() {
  delete[] block_;
  block_ = nullptr;
}
