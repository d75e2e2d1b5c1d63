// bench-deps: kvr_gamedata kvr_battle_fixtures
// Whole matches on the shipped card set: the starting deck, played by a script,
// against every deck of the roster, played by the computer. The census plays
// many seeds and counts the matches that reach the turn cap without a winner.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "game/gamedata/game_data_holder.h"
#include "platform/random.h"
#include "tests/battle/match_fixture.h"
#include "tests/support/temp_folder.h"

namespace {

constexpr int kTurnCap = 60;

// A holder loaded from a copy of the files the build wrote, so a save left in
// the run folder by a played game is not read.
struct SampleSet {
  kvrtest::TempFolder dir;
  std::unique_ptr<CGameData> game;
  SampleSet() {
    std::filesystem::copy(std::filesystem::path(KVR_RUN_DIR) / "data", "data",
                          std::filesystem::copy_options::recursive);
    game = std::make_unique<CGameData>(1);
    game->Init();
  }
};

kvrtest::MatchResult PlayOne(CGameData& g, int enemy, std::uint32_t seed) {
  plat::GetRandom().Seed(seed);
  kvrtest::HeadlessMatch match(g, *g.GetDeckSlot(0), *g.GetEnemyDeck(enemy));
  match.countCards = false;
  return match.Play(kTurnCap);
}

void BM_SampleMatch(benchmark::State& state) {
  SampleSet set;
  std::uint32_t seed = 1;
  for (auto _ : state) {
    const int enemy = static_cast<int>(seed % static_cast<std::uint32_t>(set.game->GetEnemyCount()));
    benchmark::DoNotOptimize(PlayOne(*set.game, enemy, seed++).winner);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SampleMatch);

// range(0) seeds for every enemy deck; the counters say how the matches ended.
void BM_SampleCensus(benchmark::State& state) {
  SampleSet set;
  const int enemies = set.game->GetEnemyCount();
  const auto seeds = static_cast<std::uint32_t>(state.range(0));
  std::int64_t matches = 0, stalled = 0, broken = 0, turns = 0, longest = 0, firstWins = 0;
  for (auto _ : state) {
    for (int enemy = 0; enemy < enemies; ++enemy) {
      for (std::uint32_t seed = 1; seed <= seeds; ++seed) {
        const kvrtest::MatchResult r = PlayOne(*set.game, enemy, seed);
        ++matches;
        turns += r.turns;
        if (r.turns > longest) longest = r.turns;
        if (r.winner == 1) ++firstWins;
        if (!r.violation.empty()) ++broken;
        if (r.winner == -1 && r.violation.empty()) {
          ++stalled;
          state.SetLabel("first stall: enemy " + std::to_string(enemy) + " seed " + std::to_string(seed));
        }
      }
    }
  }
  state.counters["matches"] = static_cast<double>(matches);
  state.counters["stalled"] = static_cast<double>(stalled);
  state.counters["broken"] = static_cast<double>(broken);
  state.counters["firstWins"] = static_cast<double>(firstWins);
  state.counters["turns/match"] = static_cast<double>(turns) / static_cast<double>(matches ? matches : 1);
  state.counters["longest"] = static_cast<double>(longest);
}
// 20,000 seeds against each of the roster's decks.
BENCHMARK(BM_SampleCensus)->Arg(20000)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
