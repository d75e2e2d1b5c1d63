#pragma once
// Each platform service is reached through one process-wide slot. The slot starts
// with the default implementation; the executables install the desktop ones and
// tests install headless ones for the length of a test.

namespace plat {

template <class S>
class ServiceSlot {
 public:
  static S& Get() { return *(Current() ? Current() : &Default()); }
  // Installs `s` (nullptr: the default again) and returns what was there.
  static S* Set(S* s) {
    S* old = Current();
    Current() = s;
    return old;
  }
  static S& Default();

 private:
  static S*& Current() {
    static S* current = nullptr;
    return current;
  }
};

// The default of a slot, made on first use and never destroyed, as the desktop services
// are: the game's static objects still reach the services while they are destroyed,
// after every object made on first use during the run would be gone.
template <class T>
T& LastingDefault() {
  static T* const t = new T;
  return *t;
}

// Installs a service for one scope, restoring the previous one after.
template <class S>
class ScopedService {
 public:
  explicit ScopedService(S* s) : old_(ServiceSlot<S>::Set(s)) {}
  ~ScopedService() { ServiceSlot<S>::Set(old_); }
  ScopedService(const ScopedService&) = delete;
  ScopedService& operator=(const ScopedService&) = delete;

 private:
  S* old_;
};

}  // namespace plat
