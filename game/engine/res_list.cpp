/*
 * Keeps an archive's texture items in two places: a doubly linked chain from first_ to last_,
 * through which ReleaseAll deletes them, and a table indexed by image number for lookup. GetItem
 * loads lazily, reading the archive if needed and building only the requested item. LoadAll builds
 * every item in order and then closes the archive. The table is sized once, at the first good
 * read.
 */
#include "game/engine/res_list.h"

#include <new>

#include "game/engine/log_file.h"
#include "platform/dialog/message_box.h"

void CResItem::InsertBefore(CResItem* other) {
  other->prev_ = prev_;
  other->next_ = this;
  // Only the neighbour links are updated; CResList keeps its own first_ and last_.
  if (prev_) prev_->next_ = other;
  prev_ = other;
}

void CResItem::InsertAfter(CResItem* other) {
  other->prev_ = this;
  other->next_ = next_;
  if (next_) next_->prev_ = other;
  next_ = other;
}

bool CPtrTable::Alloc(std::uint32_t n) {
  // The old slots and size stay until the new allocation succeeds.
  std::unique_ptr<CResItem*[]> slots(new (std::nothrow) CResItem*[n]);
  if (!slots) {
    OnAllocFailed();
    return false;
  }
  slots_ = std::move(slots);
  size_ = n;
  return true;
}

void CPtrTable::Clear() {
  for (std::uint32_t i = 0; i < size_; ++i) slots_[i] = nullptr;
}

CResItem*& CPtrTable::At(std::uint32_t i) {
  if (i < size_) return slots_[i];
  OnIndexOutOfRange();
  // For an index past the end, the last slot is returned.
  if (size_ > 0) return slots_[size_ - 1];
  none_ = nullptr;
  return none_;
}

CResList::~CResList() { ReleaseAll(); }

bool CResList::LoadArchive(kvrCDirectGraphics* holder) {
  holder_ = holder;
  if (ReadTpkFile(path_)) {
    loadFailed_ = false;
    // An existing table is kept, and a new one starts with every slot null.
    if (table_.Size() == 0 && table_.Alloc(GetImageCount())) table_.Clear();
    return true;
  }
  loadFailed_ = true;
  plat::ShowMessageBox("アーカイブのロードに失敗", "", plat::BoxIcon::None);
  LogEntry("ERROR!! LoadArchive.", path_);
  return false;
}

bool CResList::LoadItem(kvrCDirectGraphics* holder, std::int32_t i) {
  holder_ = holder;
  const auto index = static_cast<std::uint32_t>(i);
  // The table keeps the size of the first read: a later, longer archive must not
  // write past it.
  if (i < 0 || index >= GetImageCount() || index >= table_.Size()) return false;
  CResItem* item = new (std::nothrow) CResItem;
  if (!item) {
    LogEntry("ERROR!! CResListのメモリ確保に失敗しました！");
    return false;
  }
  if (!first_) {
    first_ = item;
  } else {
    // Items are appended, so the chain follows load order.
    last_->InsertAfter(item);
  }
  last_ = item;
  // An item already in the slot stays in the chain (a caller may still hold it) and
  // goes with the others in ReleaseAll.
  table_.At(index) = item;
  // An item whose texture fails stays in the chain and in its slot.
  return item->CreateTextureFromTPK(holder, *GetImage(index));
}

bool CResList::LoadAll(kvrCDirectGraphics* holder) {
  holder_ = holder;
  LoadArchive(holder);
  for (std::uint32_t i = 0; i < GetImageCount(); ++i) {
    if (!LoadItem(holder, static_cast<std::int32_t>(i))) return false;
  }
  CloseArchive();
  return true;
}

CResItem* CResList::GetItem(std::int32_t i) {
  const auto index = static_cast<std::uint32_t>(i);
  // A filled slot is returned without touching the archive.
  if (table_.Size() > 0 && table_.At(index)) return table_.At(index);
  if (!IsLoaded()) {
    if (loadFailed_ || !LoadArchive(holder_)) return nullptr;
  }
  if (!LoadItem(holder_, i)) return nullptr;
  return table_.At(index);
}

void CResList::Unchain(CResItem* item) {
  if (item->GetPrev()) {
    item->GetPrev()->SetNext(item->GetNext());
  } else if (first_ == item) {
    first_ = item->GetNext();
  }
  if (item->GetNext()) {
    item->GetNext()->SetPrev(item->GetPrev());
  } else if (last_ == item) {
    last_ = item->GetPrev();
  }
  item->SetNext(nullptr);
  item->SetPrev(nullptr);
}

void CResList::Release(std::int32_t i) {
  const auto index = static_cast<std::uint32_t>(i);
  if (index >= table_.Size()) return;
  CResItem*& slot = table_.At(index);
  if (!slot) return;
  Unchain(slot);
  // The slot is a reference, so nulling it empties the table entry.
  delete slot;
  slot = nullptr;
}

void CResList::ReleaseAll() {
  // Every loaded item is in the chain, also one whose slot a later load took over.
  for (CResItem* item = first_; item;) {
    CResItem* next = item->GetNext();
    delete item;
    item = next;
  }
  first_ = last_ = nullptr;
  table_.Clear();
}
