#pragma once
// The reference-counted base of the X-file scene's objects and the intrusive list that
// holds them: a list owns the first reference of every object put in it.
#include <cstdint>

// What the scene's classes take from the platform, by pointer or reference only.
namespace plat {
class Device;
namespace xfile {
class DataObject;
}
}  // namespace plat

class kvrCXList;

class kvrCXObject {
 public:
  kvrCXObject() = default;
  // Unlinks the object from the list it is in.
  virtual ~kvrCXObject();
  kvrCXObject(const kvrCXObject&) = delete;
  kvrCXObject& operator=(const kvrCXObject&) = delete;

  // The count after the call; at 0 the object is deleted.
  virtual std::int32_t Release();
  virtual std::int32_t AddRef();

  kvrCXList* GetOwner() const { return owner_; }
  kvrCXObject* GetNext() const { return next_; }

 private:
  friend class kvrCXList;
  kvrCXList* owner_ = nullptr;
  std::int32_t refCount_ = 1;
  kvrCXObject* prev_ = nullptr;
  kvrCXObject* next_ = nullptr;
};

class kvrCXList {
 public:
  kvrCXList() = default;
  ~kvrCXList() { Clear(); }
  kvrCXList(const kvrCXList&) = delete;
  kvrCXList& operator=(const kvrCXList&) = delete;

  // An object in another list leaves it first; the list takes the object's reference.
  void PushBack(kvrCXObject* object);
  void PushFront(kvrCXObject* object);
  // Nothing for an object of another list, which would corrupt both.
  void Unlink(kvrCXObject* object);
  // Releases one reference per object, first to last. An object that survives its release
  // is no longer in the list.
  void Clear();

  kvrCXObject* GetFirst() const { return first_; }
  kvrCXObject* GetLast() const { return last_; }
  std::uint32_t GetCount() const { return count_; }
  // The object n steps after the first; null past the end.
  kvrCXObject* GetAt(std::uint32_t n) const;
  // Grows with every push, unlink and clear: an index built over the list is good while
  // this is what it was when the index was built.
  std::uint64_t GetChangeCount() const { return changes_; }

 private:
  kvrCXObject* first_ = nullptr;
  kvrCXObject* last_ = nullptr;
  std::uint32_t count_ = 0;
  std::uint64_t changes_ = 0;
};
