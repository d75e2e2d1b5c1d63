// bench-deps: kvr_battle kvr_battle_fixtures
// Whole headless matches, a scripted first player against the computer, without
// the battle trace (no log object), so the rules alone are measured.
#include <benchmark/benchmark.h>

#include <memory>

#include "platform/random.h"
#include "tests/battle/match_fixture.h"

static void BM_HeadlessMatch(benchmark::State& state) {
  kvrtest::MatchCards cards;
  auto field = std::make_unique<CBattleField>();
  std::uint32_t seed = 1;
  std::int64_t turns = 0;
  for (auto _ : state) {
    plat::GetRandom().Seed(seed++);
    kvrtest::HeadlessMatch match(*field, cards.first, cards.second);
    const kvrtest::MatchResult result = match.Play(60);
    turns += result.turns;
    benchmark::DoNotOptimize(result.winner);
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["turns/match"] =
      benchmark::Counter(static_cast<double>(turns) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_HeadlessMatch);
