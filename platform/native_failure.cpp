#include "platform/native_failure.h"

#include <cstdio>
#include <mutex>
#include <set>
#include <string>

namespace plat {

void ReportNativeFailure(std::string_view call, std::string_view why) {
  // Sound fails on the mixer's thread as well as on the game's.
  static std::mutex lock;
  static std::set<std::string, std::less<>>* told = new std::set<std::string, std::less<>>;
  std::lock_guard<std::mutex> hold(lock);
  if (!told->emplace(call).second) return;
  std::fprintf(stderr, "%.*s failed: %.*s\n", static_cast<int>(call.size()), call.data(),
               static_cast<int>(why.size()), why.data());
}

}  // namespace plat
