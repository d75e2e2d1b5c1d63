// bench-deps: kvr_engine
// Every log entry opens, writes and closes log.txt; this is what a battle trace costs.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

#include "game/engine/log_file.h"

static void BM_LogEntry(benchmark::State& state) {
  auto dir = std::filesystem::temp_directory_path() / "kvr-bench-log";
  std::filesystem::create_directories(dir);
  std::filesystem::current_path(dir);
  {
    CLogFile log;
    for (auto _ : state) LogEntry("DAM::[", 42, "]");
  }
  std::filesystem::current_path(std::filesystem::temp_directory_path());
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_LogEntry);
