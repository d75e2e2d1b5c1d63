// bench-deps: kvr_flow kvr_test_support
// The game object on the headless window and the software device, in a copy of
// the run folder: start-up to the first presented frame, the frame function on
// the match screen, and the processor time an idle menu and a computer's turn
// take per second of the real clock.
#include <benchmark/benchmark.h>
#include <time.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "game/engine/log_file.h"
#include "game/engine/main_loop.h"
#include "game/flow/game.h"
#include "platform/clock.h"
#include "platform/render/device.h"
#include "tests/support/headless_desktop.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// The run folder beside the build's bench folder.
fs::path RunFolder() {
  if (const char* v = std::getenv("KVR_RUN_DIR")) return v;
  return fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "run";
}

// The headless desktop on the real clock, which the processor-time measures need.
struct Surroundings : kvrtest::HeadlessDesktop {
  Surroundings() {
    for (const char* sub : {"data", "wave", "midi", "resource"})
      if (fs::exists(RunFolder() / sub)) fs::copy(RunFolder() / sub, sub, fs::copy_options::recursive);
    const char options[6] = {1, 1, 1, 0, 0, 0};
    kvrtest::WriteFileBytes("config.dat", std::string(options, 6));
  }
  kvrtest::TempFolder dir;
  std::optional<CLogFile> log{std::in_place};
};

double ProcessSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void StartMatch(kvrCGame& game) {
  CGameData& data = game.GameData;
  data.GameState = GameState::EnemyChoice;
  data.SetSelectedEnemy(1);
  data.StartBattle(data.GetSelectedDeck(), data.GetEnemyDeck(0));
  game.DoAction(ActionCode::Forward);
}

void BM_StartToFirstFrame(benchmark::State& state) {
  Surroundings s;
  for (auto _ : state) {
    auto game = std::make_unique<CGameApp>();
    EntryArguments args;
    if (!game->Init(&args)) state.SkipWithError("Init failed");
    game->Frame();
    state.PauseTiming();
    game.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_StartToFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(5);

// The match screen's frame, drawn in full each time (the device would let an unchanged
// one go), by the device's worker threads (the argument; 0 is its own choice): the wall
// time, and the processor time of all the process's threads per frame.
void BM_MatchScreenFrame(benchmark::State& state) {
  Surroundings s;
  auto game = std::make_unique<CGameApp>();
  EntryArguments args;
  if (!game->Init(&args)) state.SkipWithError("Init failed");
  StartMatch(*game);
  // On to the castle step, where the user's hand is shown and nothing moves.
  for (int i = 0; i < 2000 && !(game->GameData.GameState == GameState::Castle && game->Phase == 0); ++i)
    game->Frame();
  game->OnMouseMove(400, 300);
  plat::Device& device = *game->GetDirectGraphics()->GetDevice();
  if (!device.SetWorkerThreads(static_cast<int>(state.range(0)))) state.SkipWithError("no such thread count");
  device.SetDrawRepeats(true);
  double cpu = 0;
  for (auto _ : state) {
    const double before = ProcessSeconds();
    game->Frame();
    cpu += ProcessSeconds() - before;
  }
  state.counters["cpu_ms"] = benchmark::Counter(cpu * 1000, benchmark::Counter::kAvgIterations);
  state.counters["threads"] = device.WorkerThreads();
}
BENCHMARK(BM_MatchScreenFrame)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// The real main loop on the real clock for a second: the loop sleeps as the
// desktop one does, and the process's own processor time is measured.
void IdleLoad(benchmark::State& state, bool computerTurn) {
  Surroundings s;
  plat::SystemClock clock;
  plat::ScopedClock useClock{&clock};
  auto game = std::make_unique<CGameApp>();
  EntryArguments args;
  if (!game->Init(&args)) state.SkipWithError("Init failed");
  if (computerTurn) {
    // The user ends the castle step: the computer's castle, upkeep and summon follow.
    StartMatch(*game);
    for (int i = 0; i < 2000 && !(game->GameData.GameState == GameState::Castle && game->Phase == 0); ++i)
      game->Frame();
    game->DoAction(ActionCode::Forward);
  }
  s.windows.onWait = [](std::uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
  double share = 0;
  for (auto _ : state) {
    const auto until = clock.Milliseconds() + 1000;
    const double cpu = ProcessSeconds();
    s.windows.onWait = [&](std::uint32_t ms) {
      if (static_cast<std::int32_t>(clock.Milliseconds() - until) >= 0) s.windows.PostQuit(0);
      std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    };
    RunMessageLoop([](void* g) { static_cast<kvrCGame*>(g)->Frame(); }, game.get());
    share = (ProcessSeconds() - cpu) / 1.0;
  }
  state.counters["cpu_share_of_one_core_pct"] = share * 100;
  state.counters["cores"] = static_cast<double>(std::thread::hardware_concurrency());
}
void BM_IdleMenuProcessorTime(benchmark::State& state) { IdleLoad(state, false); }
void BM_ComputerTurnProcessorTime(benchmark::State& state) { IdleLoad(state, true); }
BENCHMARK(BM_IdleMenuProcessorTime)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_ComputerTurnProcessorTime)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace
