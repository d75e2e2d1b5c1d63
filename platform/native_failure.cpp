#include "platform/native_failure.h"

#include <cstdio>
#include <mutex>
#include <set>
#include <string>

namespace plat {
namespace {

struct Told {
  // Sound fails on the mixer's thread as well as on the game's.
  std::mutex lock;
  std::set<std::string, std::less<>> calls;
};

// Never destroyed: a failure may be told while the process exits.
Told& TheTold() {
  static Told* told = new Told;
  return *told;
}

}  // namespace

void ReportNativeFailure(std::string_view call, std::string_view why) {
  Told& told = TheTold();
  std::lock_guard<std::mutex> hold(told.lock);
  if (!told.calls.emplace(call).second) return;
  std::fprintf(stderr, "%.*s failed: %.*s\n", static_cast<int>(call.size()), call.data(),
               static_cast<int>(why.size()), why.data());
}

void ForgetReportedFailures() {
  Told& told = TheTold();
  std::lock_guard<std::mutex> hold(told.lock);
  told.calls.clear();
}

}  // namespace plat
