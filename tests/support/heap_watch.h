#pragma once
// The heap a piece of work holds, seen through the address sanitizer's hooks.
#include <cstddef>
#include <cstdint>

#if defined(__SANITIZE_ADDRESS__)
#define KVR_HEAP_HOOKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KVR_HEAP_HOOKS 1
#endif
#endif

#ifdef KVR_HEAP_HOOKS
#if __has_include(<sanitizer/allocator_interface.h>)
#include <sanitizer/allocator_interface.h>
#else
// The sanitizer's runtime has them even where its headers are not installed.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, std::size_t),
                                                         void (*)(const volatile void*));
extern "C" std::size_t __sanitizer_get_allocated_size(const volatile void*);
#endif
#endif

namespace kvrtest {

// The heap in use while a piece of work runs, and its peak, seen through the sanitizer's hooks.
class HeapWatch {
 public:
  static bool Available() {
#ifdef KVR_HEAP_HOOKS
    return true;
#else
    return false;
#endif
  }
  HeapWatch() {
#ifdef KVR_HEAP_HOOKS
    static const bool installed = __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree) != 0;
    (void)installed;
#endif
    now_ = peak_ = 0;
    on_ = true;
  }
  ~HeapWatch() { on_ = false; }
  std::int64_t Peak() const { return peak_; }

 private:
#ifdef KVR_HEAP_HOOKS
  static void OnMalloc(const volatile void*, std::size_t size) {
    if (!on_) return;
    now_ += static_cast<std::int64_t>(size);
    if (now_ > peak_) peak_ = now_;
  }
  static void OnFree(const volatile void* p) {
    if (on_) now_ -= static_cast<std::int64_t>(__sanitizer_get_allocated_size(p));
  }
#endif
  static inline bool on_ = false;
  static inline std::int64_t now_ = 0;
  static inline std::int64_t peak_ = 0;
};

}  // namespace kvrtest
