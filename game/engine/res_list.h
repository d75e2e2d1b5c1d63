#pragma once
// A resource list stands for one image archive: it reads the file, turns each image into
// a texture item and hands the items out by image number.
#include <cstdint>
#include <memory>
#include <string>

#include "game/engine/texture.h"
#include "game/engine/tpk_archive.h"

class kvrCDirectGraphics;

class CResItem : public kvrCTexture {
 public:
  CResItem* GetNext() const { return next_; }
  CResItem* GetPrev() const { return prev_; }
  void SetNext(CResItem* item) { next_ = item; }
  void SetPrev(CResItem* item) { prev_ = item; }
  void InsertBefore(CResItem* other);
  void InsertAfter(CResItem* other);

 private:
  CResItem* next_ = nullptr;
  CResItem* prev_ = nullptr;
};

// A fixed-size table of item pointers.
class CPtrTable {
 public:
  CPtrTable() = default;
  virtual ~CPtrTable() = default;
  CPtrTable(const CPtrTable&) = delete;
  CPtrTable& operator=(const CPtrTable&) = delete;

  bool Alloc(std::uint32_t n);
  void Clear();
  // Slot i; past the end the last slot, and for an empty table a null slot that
  // callers must not write through.
  CResItem*& At(std::uint32_t i);
  std::uint32_t Size() const { return size_; }

  virtual void OnAllocFailed() {}
  virtual void OnIndexOutOfRange() {}

 private:
  std::unique_ptr<CResItem*[]> slots_;
  std::uint32_t size_ = 0;
  CResItem* none_ = nullptr;
};

class CResList : public TpkArchive {
 public:
  explicit CResList(std::string path) : path_(std::move(path)) {}
  ~CResList();

  bool LoadArchive(kvrCDirectGraphics* holder);
  bool LoadItem(kvrCDirectGraphics* holder, std::int32_t i);
  bool LoadAll(kvrCDirectGraphics* holder);
  void CloseArchive() { Clear(); }
  CResItem* GetItem(std::int32_t i);
  void Release(std::int32_t i);
  void ReleaseAll();

  const std::string& GetPath() const { return path_; }
  const CPtrTable& GetTable() const { return table_; }
  CResItem* GetFirstItem() const { return first_; }
  CResItem* GetLastItem() const { return last_; }

 private:
  void Unchain(CResItem* item);

  CPtrTable table_;
  std::string path_;
  CResItem* first_ = nullptr;
  CResItem* last_ = nullptr;
  kvrCDirectGraphics* holder_ = nullptr;
  // Set when the archive could not be read: later fetches return nothing without
  // trying again, so the box and log line come once.
  bool loadFailed_ = false;
};
