// Whole matches played by calls alone: a scripted first player against the computer.
#include <gtest/gtest.h>

#include <memory>

#include "tests/battle/match_fixture.h"
#include "tests/carddata/card_env.h"

namespace {

using kvrtest::HeadlessMatch;
using kvrtest::MatchCards;
using kvrtest::MatchResult;

// Turn limit for every match here; a match stopped by it reports winner -1 with turns equal to
// this value, which the first test accepts as an ending.
constexpr int kTurnCap = 60;

struct MatchRun {
  MatchResult result;
  std::string trace;
  int steps = 0;
};

// One match in a fresh folder with the C library's generator seeded.
MatchRun PlayMatch(std::uint32_t seed) {
  kvrtest::CardEnv env;
  plat::CRandom real;
  // The real generator is installed for this scope and seeded only after the cards and the field
  // are built, just before play, so one seed gives one match.
  plat::ScopedRandom useReal(&real);
  MatchCards cards;
  auto field = std::make_unique<CBattleField>();
  plat::GetRandom().Seed(seed);
  HeadlessMatch match(*field, cards.first, cards.second);
  MatchRun run;
  // Counts steps through the per-step callback; a full match is expected to take more than 20.
  match.afterStep = [&](const char*) { ++run.steps; };
  run.result = match.Play(kTurnCap);
  run.trace = env.LogText();
  return run;
}

TEST(Match, PlaysToAnEndWithTheInvariantsKept) {
  const MatchRun run = PlayMatch(7);
  EXPECT_EQ(run.result.violation, "");
  EXPECT_TRUE(run.result.winner != -1 || run.result.turns == kTurnCap);
  EXPECT_GT(run.steps, 20);
  EXPECT_NE(run.trace.find("StartOneTurn"), std::string::npos);
  EXPECT_NE(run.trace.find("DAM::["), std::string::npos);
}

TEST(Match, TheSameSeedGivesTheSameMatch) {
  const MatchRun a = PlayMatch(12345);
  const MatchRun b = PlayMatch(12345);
  EXPECT_EQ(a.result.winner, b.result.winner);
  EXPECT_EQ(a.result.turns, b.result.turns);
  EXPECT_EQ(a.trace, b.trace);
  EXPECT_FALSE(a.trace.empty());
  const MatchRun c = PlayMatch(54321);
  // A second seed must give a different trace, which shows the seed reaches the match.
  EXPECT_NE(a.trace, c.trace);
}

TEST(Match, ManySeedsKeepTheInvariants) {
  int decided = 0;
  for (std::uint32_t seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE(seed);
    const MatchRun run = PlayMatch(seed);
    EXPECT_EQ(run.result.violation, "");
    if (run.result.winner != -1) ++decided;
  }
  EXPECT_GT(decided, 0);
}

}  // namespace
