// The turn-phase sequencer, frame by frame, with the user's part handed on by
// action codes as the match widgets return them.
#include <gtest/gtest.h>

#include "tests/flow/flow_env.h"

namespace {

struct PhaseTest : kvrtest::FlowEnv {
  // A match against enemy deck `enemy`, started as the enemy choice starts it.
  void StartMatch(const ConfigData& options = kvrtest::TestOptions(), int enemy = 0) {
    ASSERT_TRUE(Start(options));
    game->OnMouseMove(400, 300);  // away from the edges that scroll
    CGameData& data = game->GameData;
    data.GameState = GameState::EnemyChoice;
    data.SetSelectedEnemy(enemy + 1);
    data.StartBattle(data.GetSelectedDeck(), data.GetEnemyDeck(enemy));
    game->DoAction(ActionCode::Forward);
    ASSERT_EQ(data.GameState, GameState::MatchBegun);
  }
  // Frames until the sequencer waits for the user in `state`; false after `limit`.
  bool RunUntilUser(std::int32_t state, int limit = 2000) {
    for (int i = 0; i < limit; ++i) {
      if (game->Phase == Phase::FirstPlayer && game->GameData.GameState == state && !game->InputLock)
        return true;
      game->Frame();
    }
    return false;
  }
  CPlayer& First() { return game->GameData.GetFirstPlayer(); }
  CPlayer& Second() { return game->GameData.GetSecondPlayer(); }
};

TEST_F(PhaseTest, TheOpeningBannerAndDrawKeepTheirFrames) {
  StartMatch();
  EXPECT_EQ(game->Phase, Phase::OpeningBanner);
  Frames(20);
  EXPECT_EQ(game->Phase, Phase::OpeningBanner);
  EXPECT_TRUE(game->InputLock);
  Frames(1);
  EXPECT_EQ(game->Phase, Phase::StepChange);
  Frames(1);  // no step banner before the first step
  EXPECT_EQ(game->Phase, Phase::OpeningDraw);
  EXPECT_EQ(game->GameData.GameState, GameState::OpeningDraw);
  EXPECT_EQ(game->CommandMode, Command::Draw);
  // One card every 10 frames.
  for (int card = 1; card <= 8; ++card) {
    Frames(9);
    EXPECT_EQ(First().GetHandSize(), card - 1);
    Frames(1);
    EXPECT_EQ(First().GetHandSize(), card);
  }
  ASSERT_TRUE(RunUntilUser(GameState::Castle));
  EXPECT_EQ(Second().GetHandSize(), 8);  // the computer drew its eight at once
}

TEST_F(PhaseTest, TheComputersStepsTakeTheirTimeUnlessFast) {
  for (bool fast : {false, true}) {
    SCOPED_TRACE(fast ? "fast" : "slow");
    ConfigData options = kvrtest::TestOptions();
    options.fastAiPhase = fast ? 1 : 0;
    StartMatch(options);
    ASSERT_TRUE(RunUntilUser(GameState::Castle));
    game->ScrollTargetX = game->ScrollX = -40;
    game->DoAction(ActionCode::Forward);  // the user's castles are done
    EXPECT_EQ(game->Phase, Phase::SecondPlayer);
    Frames(1);
    // The computer placed its castles in its first frame.
    EXPECT_EQ(game->Phase, fast ? Phase::StepChange : Phase::SecondPlayer);
    EXPECT_EQ(game->ScrollTargetX, fast ? -40.0f : -300.0f);
    if (!fast) {
      Frames(29);
      EXPECT_EQ(game->Phase, Phase::SecondPlayer);
      Frames(1);
      EXPECT_EQ(game->Phase, Phase::StepChange);
    }
    Frames(1);
    // The camera goes home at a step change only when the computer is slow.
    EXPECT_EQ(game->ScrollTargetX, fast ? -40.0f : 0.0f);
    Finish();
  }
}

TEST_F(PhaseTest, AStepHandedOnTwiceDoesNotStall) {
  StartMatch();
  ASSERT_TRUE(RunUntilUser(GameState::Castle));
  game->DoAction(ActionCode::Forward);
  game->DoAction(ActionCode::Forward);
  ASSERT_TRUE(RunUntilUser(GameState::Summon));
}

// The end of a match from the step change, with the scores set as a turn left them.
struct EndRow {
  const char* name;
  int first, second;
  bool won;
};
void PrintTo(const EndRow& row, std::ostream* os) { *os << row.name; }

class MatchEndTest : public PhaseTest, public ::testing::WithParamInterface<EndRow> {};

TEST_P(MatchEndTest, TheBannerThenTheResultWithWhatThisMatchGave) {
  const EndRow& row = GetParam();
  StartMatch();
  ASSERT_TRUE(RunUntilUser(GameState::Castle));
  // An earlier win left rewards behind.
  game->GameData.GrantEnemyRewards();
  const int earlier = game->GameData.GetCollection().GetRewardServantCount() +
                      game->GameData.GetCollection().GetRewardCastleCount();
  ASSERT_GT(earlier, 0);
  First().pointsWon = row.first;
  Second().pointsWon = row.second;
  game->ScrollX = game->ScrollTargetX = -100;
  game->DoAction(ActionCode::Forward);
  for (int i = 0; i < 200 && game->Phase != Phase::StepChange; ++i) Frames(1);
  Frames(1);  // the banner starts
  EXPECT_EQ(game->PhaseCounter, 1);
  Frames(19);
  EXPECT_EQ(game->GameData.GameState, GameState::Castle);
  Frames(1);
  EXPECT_EQ(game->GameData.GameState, GameState::Result);
  EXPECT_EQ(game->Phase, Phase::FirstPlayer);
  EXPECT_FALSE(game->InputLock);
  EXPECT_EQ(game->ScrollX, 0.0f);
  EXPECT_EQ(game->ScrollY, 0.0f);
  EXPECT_EQ(game->ScrollTargetX, 0.0f);
  const CCardCollection& c = game->GameData.GetCollection();
  const int shown = c.GetRewardServantCount() + c.GetRewardCastleCount();
  if (row.won) {
    EXPECT_GT(shown, 0);
  } else {
    EXPECT_EQ(shown, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Phase, MatchEndTest,
                         ::testing::Values(EndRow{"FirstReachesTen", 10, 3, true},
                                           EndRow{"SecondReachesTen", 2, 11, false},
                                           EndRow{"BothReachTenTheFirstWins", 10, 10, true}),
                         [](const auto& r) { return std::string(r.param.name); });

TEST_F(PhaseTest, TheResultScreenCanBeLeftWhateverTheDeck) {
  StartMatch();
  ASSERT_TRUE(RunUntilUser(GameState::Castle));
  First().pointsWon = 10;
  game->DoAction(ActionCode::Forward);
  for (int i = 0; i < 400 && game->GameData.GameState != GameState::Result; ++i) Frames(1);
  ASSERT_EQ(game->GameData.GameState, GameState::Result);
  game->GameData.GetSelectedDeck()->Clear();  // whatever became of the deck
  game->RefreshWidgets();
  CWidget* ok = nullptr;
  for (CWidget* w = game->WidgetList.GetHead(); w; w = w->GetNext())
    if (w->GetId() == 46 && w->GetPriority() == 0x9000) ok = w;
  ASSERT_NE(ok, nullptr);
  EXPECT_EQ(ok->GetState(), WidgetState::Enabled);
  game->DoAction(ok->OnLeftClick());
  EXPECT_EQ(game->GameData.GameState, GameState::StartMenu);
}

TEST_F(PhaseTest, AnOpeningHandThatCanNeverHoldACastleEndsTheRedraws) {
  ASSERT_TRUE(Start());
  CGameData& data = game->GameData;
  data.GetSelectedDeck()->subList.clear();
  data.GameState = GameState::EnemyChoice;
  data.StartBattle(data.GetSelectedDeck(), data.GetEnemyDeck(0));
  game->DoAction(ActionCode::Forward);
  int frames = 0;
  while (game->Phase != Phase::SecondPlayer && frames < 100000) {
    game->Frame();
    ++frames;
  }
  EXPECT_EQ(game->Phase, Phase::SecondPlayer);
  // Five hands come out of a 40-card main list; then the piles are empty.
  EXPECT_LE(frames, 22 + 90 * (kvrCGame::kMaxOpeningRedraws + 1));
  ASSERT_TRUE(RunUntilUser(GameState::Castle));
}

TEST_F(PhaseTest, AnEnemySlotWithoutADeckStartsNoMatch) {
  ASSERT_TRUE(Start());
  CGameData& data = game->GameData;
  data.GameState = GameState::EnemyChoice;
  for (int enemy : {-1, data.GetEnemyCount(), 1000}) {
    data.StartBattle(data.GetSelectedDeck(), data.GetEnemyDeck(enemy));
    game->DoAction(ActionCode::Forward);
    EXPECT_EQ(data.GameState, GameState::EnemyChoice) << enemy;
    EXPECT_EQ(game->Phase, Phase::FirstPlayer);
  }
}

TEST_F(PhaseTest, AnAttackOrderedWithoutAUnitIsSimplyOver) {
  StartMatch();
  ASSERT_TRUE(RunUntilUser(GameState::Castle));
  game->DoAction(ActionCode::Attack);
  Frames(3);
  EXPECT_NE(game->Phase, Phase::Attack);
}

}  // namespace
