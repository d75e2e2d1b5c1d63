/*
 * Reference-counted objects, each sitting in at most one intrusive doubly linked list that records
 * its owner, its ends, a count and a change counter. Pushing an object moves it out of any
 * previous list, and Unlink and the destructor take it out. Clear releases every member. The
 * change counter grows on every push, unlink and clear, so a cached index of positions can tell
 * when it is stale.
 */
#include "game/model3d/x_object.h"

kvrCXObject::~kvrCXObject() {
  // The object leaves its list before it is freed, so neither its neighbours nor the list's ends
  // keep pointing at it.
  if (owner_) owner_->Unlink(this);
}

std::int32_t kvrCXObject::Release() {
  const std::int32_t count = --refCount_;
  if (count == 0) delete this;
  return count;
}

std::int32_t kvrCXObject::AddRef() { return ++refCount_; }

void kvrCXList::PushBack(kvrCXObject* object) {
  if (!object) return;
  // An object held by another list is moved rather than shared.
  if (object->owner_) object->owner_->Unlink(object);
  object->owner_ = this;
  object->prev_ = last_;
  object->next_ = nullptr;
  if (last_) {
    last_->next_ = object;
  } else {
    first_ = object;
  }
  last_ = object;
  ++count_;
  ++changes_;
}

void kvrCXList::PushFront(kvrCXObject* object) {
  if (!object) return;
  if (object->owner_) object->owner_->Unlink(object);
  object->owner_ = this;
  object->prev_ = nullptr;
  object->next_ = first_;
  if (first_) {
    first_->prev_ = object;
  } else {
    last_ = object;
  }
  first_ = object;
  ++count_;
  ++changes_;
}

void kvrCXList::Unlink(kvrCXObject* object) {
  // An object this list does not hold is ignored, so a second Unlink does nothing.
  if (!object || object->owner_ != this) return;
  object->owner_ = nullptr;
  if (object->prev_) {
    object->prev_->next_ = object->next_;
  } else {
    first_ = object->next_;
  }
  if (object->next_) {
    object->next_->prev_ = object->prev_;
  } else {
    last_ = object->prev_;
  }
  --count_;
  ++changes_;
}

void kvrCXList::Clear() {
  kvrCXObject* object = first_;
  // The list is emptied before any Release, so an object deleted here finds owner_ null in its
  // destructor and is not unlinked again.
  first_ = last_ = nullptr;
  count_ = 0;
  ++changes_;
  while (object) {
    kvrCXObject* next = object->next_;
    object->owner_ = nullptr;
    object->prev_ = object->next_ = nullptr;
    object->Release();
    object = next;
  }
}

kvrCXObject* kvrCXList::GetAt(std::uint32_t n) const {
  kvrCXObject* object = first_;
  // Walks n links from the front; past the end the result is null.
  for (std::uint32_t i = 0; i < n && object; ++i) object = object->next_;
  return object;
}
