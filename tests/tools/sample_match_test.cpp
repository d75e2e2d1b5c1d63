// Whole matches on the shipped card set: the starting deck, played by a script,
// against every deck of the roster, played by the computer, over many seeds.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "game/gamedata/game_data_holder.h"
#include "tests/battle/match_fixture.h"
#include "tests/carddata/card_env.h"
#include "tests/tools/sample_set.h"

namespace {

// Each enemy deck is played from seeds 1 through 60, so a roster of five decks makes 300 matches,
// all adding to one Tally.
constexpr int kSeedsPerEnemy = 60;
// Passed to Play as the turn limit; a match that reaches it with no winner fails the test through
// a winner of -1.
constexpr int kTurnCap = 60;

// What the matches did, seen from outside between the steps of the driver.
struct Tally {
  // Indexed by the match's winner; the closing messages read index 1 as the scripted first player
  // and index 0 as the computer.
  int wins[2] = {0, 0};
  // Each counter only needs to grow above zero over all matches, showing that kind of action
  // happened at least once; none is checked against an exact number.
  int castles = 0, summons = 0, moves = 0, ranged = 0, area = 0, postHit = 0;
};

// A snapshot of both sides, with index 0 for the second player and 1 for the first, as Look fills
// it.
struct Board {
  // Each servant's (row, column), in the player's own list order, so two snapshots compare servant
  // by servant.
  std::vector<std::pair<int, int>> servants[2];
  int castles[2] = {0, 0};
};

Board Look(const CBattleField& f) {
  Board b;
  const CPlayer* sides[2] = {&f.GetSecondPlayer(), &f.GetFirstPlayer()};
  for (int s = 0; s < 2; ++s) {
    for (int i = 0; i < sides[s]->GetServantListSize(); ++i)
      b.servants[s].push_back({sides[s]->GetServant(i)->GetRow(), sides[s]->GetServant(i)->GetCol()});
    b.castles[s] = sides[s]->GetCastleListSize();
  }
  return b;
}

// An attack counts as area when its skill slot needs a board target, and as ranged when the target
// is more than one cell away by row or column (unit at column 2, target at column 5: distance 3).
// It counts as postHit when either side got an effect.
void CountHit(const CGameData& g, Tally& t) {
  const CCard* unit = g.GetCurrentUnit();
  const CCard* target = g.GetTarget();
  if (!unit || !target || !unit->GetSelectedSkill()) return;
  // Slot 1 only when the selected skill is the unit's skill 1; any other selection counts as slot
  // 0.
  const int slot = unit->GetSkill(1) == unit->GetSelectedSkill() ? 1 : 0;
  if (g.NeedsBoardTarget(unit, slot)) ++t.area;
  if (std::abs(target->GetCol() - unit->GetCol()) > 1 || std::abs(target->GetRow() - unit->GetRow()) > 1)
    ++t.ranged;
  if (g.GetAttackerEffect() != skillcode::EffectCode::None ||
      g.GetDefenderEffect() != skillcode::EffectCode::None)
    ++t.postHit;
}

kvrtest::MatchResult Play(CGameData& g, int enemy, std::uint32_t seed, Tally& t) {
  // Seeding before the match is built makes each (enemy, seed) pair replay the same match.
  plat::GetRandom().Seed(seed);
  kvrtest::HeadlessMatch match(g, *g.GetDeckSlot(0), *g.GetEnemyDeck(enemy));
  match.countCards = false;
  Board before;
  // Runs after every driver step and diffs the board against the last snapshot. Castles and
  // summons count net growth per step, and moves count changed positions only after a "unit" step.
  match.afterStep = [&](const char* step) {
    const std::string s = step;
    const Board now = Look(g);
    // The "start" step only takes the first snapshot; before is still empty then.
    if (s != "start") {
      for (int side = 0; side < 2; ++side) {
        t.castles += now.castles[side] - before.castles[side];
        t.summons += static_cast<int>(now.servants[side].size() - before.servants[side].size());
        for (std::size_t i = 0; s == "unit" && i < before.servants[side].size(); ++i)
          if (now.servants[side][i] != before.servants[side][i]) ++t.moves;
      }
    }
    if (s == "hit") CountHit(g, t);
    before = now;
  };
  return match.Play(kTurnCap);
}

TEST(SampleMatch, EveryEnemyDeckPlaysToAScoreAndEveryKindOfActionHappens) {
  kvrtest::CardEnv env;
  // The generated data files must be in data/basic before Init reads them.
  kvrtest::CopyGeneratedData();
  plat::CRandom real;
  // A real random source stays in place for the whole test, so the seeds set in Play drive it.
  plat::ScopedRandom useReal(&real);
  auto g = std::make_unique<CGameData>(1);
  ASSERT_TRUE(g->Init());
  ASSERT_EQ(g->GetDeckSlot(0)->GetPileSize(), 60);
  ASSERT_GE(g->GetEnemyCount(), 5);

  Tally t;
  for (int enemy = 0; enemy < g->GetEnemyCount(); ++enemy) {
    int wins[2] = {0, 0};
    for (std::uint32_t seed = 1; seed <= kSeedsPerEnemy; ++seed) {
      const kvrtest::MatchResult r = Play(*g, enemy, seed, t);
      EXPECT_EQ(r.violation, "") << "enemy " << enemy << " seed " << seed;
      ASSERT_NE(r.winner, -1) << "enemy " << enemy << " seed " << seed << ": no score of 10 in " << kTurnCap
                              << " turns";
      ++wins[r.winner];
      ++t.wins[r.winner];
    }
    EXPECT_GT(wins[0] + wins[1], 0) << enemy;
  }
  EXPECT_GT(t.wins[1], 0) << "the scripted first player never won";
  EXPECT_GT(t.wins[0], 0) << "the computer never won";
  EXPECT_GT(t.castles, 0);
  EXPECT_GT(t.summons, 0);
  EXPECT_GT(t.moves, 0);
  EXPECT_GT(t.ranged, 0);
  EXPECT_GT(t.area, 0);
  EXPECT_GT(t.postHit, 0);
  EXPECT_TRUE(env.boxes.shown.empty()) << env.BoxTexts();
  EXPECT_FALSE(env.Logged("ERROR")) << "an error in the battle trace";
}

}  // namespace
