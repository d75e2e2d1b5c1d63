// The turn-phase sequencer, frame by frame, with the user's part handed on by
// action codes as the match widgets return them.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "game/engine/task_scheduler.h"
#include "game/ui/effect_popup.h"
#include "tests/flow/flow_env.h"

namespace {

// The phase_effect images of the banners that end a match.
constexpr std::int16_t kWonBanner = 1;   // 勝利
constexpr std::int16_t kLostBanner = 2;  // 敗北

// The images of the banners started in the frame just run: a banner's first call
// sets its count to 20 and draws once, leaving 19.
std::vector<std::int16_t> BannersStarted() {
  std::vector<std::int16_t> out;
  for (Task* t = kvrCTask::Head(); t; t = t->GetNext()) {
    if (t->GetCallback() != BannerTaskProc) continue;
    const BannerState s = LoadWork<BannerState>(t);
    if (s.counter == 19) out.push_back(s.image);
  }
  return out;
}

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
  // Frames in which the user hands on every step and ends every unit of theirs
  // without a command, until `done`; false after `limit`.
  bool PassUntil(const std::function<bool()>& done, int limit = 20000) {
    for (int i = 0; i < limit; ++i) {
      if (done()) return true;
      if (game->Phase == Phase::FirstPlayer && !game->InputLock &&
          GameState::InMatch(game->GameData.GameState)) {
        game->DoAction(game->GameData.GameState == GameState::UnitActions ? ActionCode::UnitDone
                                                                          : ActionCode::Forward);
      }
      game->Frame();
    }
    return done();
  }
  bool Waiting(std::int32_t state) const {
    return game->Phase == Phase::FirstPlayer && game->GameData.GameState == state && !game->InputLock;
  }
  CCard* Current() { return game->GameData.GetCurrentUnit(); }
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
  EXPECT_EQ(BannersStarted(), std::vector<std::int16_t>{row.won ? kWonBanner : kLostBanner});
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

// After a hit the sequencer goes from the attack to the next unit: the computer's
// hit, or one by the user's unit that died in its own attack. There a score of 10
// ends the match with the banner of its outcome; otherwise, after the turn's last
// unit, the step changes with its banner.
enum class Outcome { Won, Lost, TurnEnds };
struct HitEndRow {
  const char* name;
  bool computerHits;
  Outcome outcome;
};
void PrintTo(const HitEndRow& row, std::ostream* os) { *os << row.name; }

class HitEndTest : public PhaseTest, public ::testing::WithParamInterface<HitEndRow> {
 protected:
  // A servant of the user's summoned and set beside the computer's ruler, within reach
  // of its skills, before the first unit actions.
  void ServantBesideTheComputersRuler() {
    ASSERT_TRUE(PassUntil([&] { return Waiting(GameState::Summon); }));
    CGameData& data = game->GameData;
    bool summoned = false;
    for (int i = 0; i < First().GetHandSize() && !summoned; ++i) {
      for (int c = 0; c < kBoardCols && !summoned && data.CanSummon(true, i); ++c)
        for (int r = 0; r < kBoardRows && !summoned; ++r) summoned = data.SummonAt(true, i, r, c);
    }
    ASSERT_TRUE(summoned);
    const CServant& servant = *First().GetServant(First().GetServantListSize() - 1);
    for (const int r : {1, 0, 2}) {
      if (data.GetCell(r, 8).GetUnit()) continue;
      data.MoveUnit(servant.GetRow(), servant.GetCol(), r, 8);
      break;
    }
    ASSERT_EQ(servant.GetCol(), 8);
  }
  // No unit after the current one acts this turn.
  bool LastToAct() {
    CGameData& data = game->GameData;
    for (int i = data.GetOrderIndex(); i < data.GetOrderSize(); ++i) {
      const std::uint8_t entry = data.GetOrderEntry(i);
      if (entry == kOrderRemoved) continue;
      const CCard* unit = data.GetCell(entry % 3, entry / 3).GetUnit();
      if (unit && unit->HasFlag(CardFlag::Alive) && unit->HasFlag(CardFlag::MayAct | CardFlag::MayMove))
        return false;
    }
    return true;
  }
};

TEST_P(HitEndTest, TheBannerOfTheOutcomeOrOfTheNextStep) {
  const HitEndRow& row = GetParam();
  faults.dropPixels = true;
  ConfigData options = kvrtest::TestOptions();
  options.fastAiPhase = 1;
  StartMatch(options);
  if (row.computerHits) {
    ServantBesideTheComputersRuler();
    ASSERT_TRUE(PassUntil(
        [&] { return game->Phase == Phase::Attack && Current() && Current()->GetSide() == 0; }, 2000))
        << "the computer's ruler did not attack";
  } else {
    ASSERT_TRUE(
        PassUntil([&] { return Waiting(GameState::UnitActions) && Current() && Current()->GetSide() == 1; }));
    CCard* unit = Current();
    const int slot = unit->GetSkill(0) && !game->GameData.NeedsBoardTarget(unit, 0) ? 0 : 1;
    ASSERT_NE(unit->GetSkill(slot), nullptr);
    ASSERT_FALSE(game->GameData.NeedsBoardTarget(unit, slot));
    game->GameData.SelectAttack(slot, Second().GetRuler());
    game->DoAction(ActionCode::Attack);
    ASSERT_TRUE(PassUntil([&] { return game->Phase == Phase::Attack && game->PhaseCounter == 2; }, 400));
    unit->ReduceHp(unit->GetHitPoints());  // as a thorn's answer to the hit would
  }
  CCard* attacker = Current();
  if (row.outcome == Outcome::TurnEnds) {
    ASSERT_TRUE(LastToAct());
  } else {
    (row.outcome == Outcome::Won ? First() : Second()).pointsWon = kvrCGame::kScoreToWin;
  }
  for (int i = 0; i < 400 && game->Phase == Phase::Attack; ++i) Frames(1);
  ASSERT_EQ(game->Phase, Phase::NextUnit);
  if (!row.computerHits) {
    EXPECT_FALSE(attacker->HasFlag(CardFlag::Alive));
  }
  if (row.outcome == Outcome::TurnEnds) {
    Frames(1);
    ASSERT_EQ(game->Phase, Phase::StepChange);
    Frames(1);
    EXPECT_EQ(BannersStarted(), std::vector<std::int16_t>{StepBannerImage(GameState::UnitActions)});
    Frames(19);
    EXPECT_EQ(game->GameData.GameState, GameState::UnitActions);
    Frames(1);
    EXPECT_EQ(game->GameData.GameState, GameState::Draw);
    return;
  }
  Frames(1);
  EXPECT_EQ(BannersStarted(),
            std::vector<std::int16_t>{row.outcome == Outcome::Won ? kWonBanner : kLostBanner});
  Frames(19);
  EXPECT_TRUE(game->InputLock);
  EXPECT_NE(game->GameData.GameState, GameState::Result);
  Frames(1);
  EXPECT_EQ(game->GameData.GameState, GameState::Result);
  const CCardCollection& c = game->GameData.GetCollection();
  EXPECT_EQ(c.GetRewardServantCount() + c.GetRewardCastleCount() > 0, row.outcome == Outcome::Won);
}

INSTANTIATE_TEST_SUITE_P(Phase, HitEndTest,
                         ::testing::Values(HitEndRow{"TheComputersHitLoses", true, Outcome::Lost},
                                           HitEndRow{"TheComputersHitWins", true, Outcome::Won},
                                           HitEndRow{"AUnitThatDiedInItsAttackWins", false, Outcome::Won},
                                           HitEndRow{"AUnitThatDiedInItsAttackLoses", false, Outcome::Lost},
                                           HitEndRow{"AUnitThatDiedInItsAttackWasTheTurnsLast", false,
                                                     Outcome::TurnEnds}),
                         [](const auto& r) { return std::string(r.param.name); });

// Every step opens with its banner and holds it for its frames.
TEST_F(PhaseTest, EveryStepShowsItsBannerForItsFrames) {
  faults.dropPixels = true;
  ConfigData options = kvrtest::TestOptions();
  options.fastAiPhase = 1;
  StartMatch(options);
  int frame = 0, bannerFrame = -1, steps = 0;
  std::int16_t banner = -1;
  std::int32_t lastState = game->GameData.GameState;
  ASSERT_TRUE(PassUntil([&] {
    const std::int32_t state = game->GameData.GameState;
    for (std::int16_t image : BannersStarted()) {
      banner = image;
      bannerFrame = frame;
    }
    // The opening draw follows the match's own banner.
    if (state != lastState && lastState != GameState::MatchBegun) {
      EXPECT_EQ(banner, StepBannerImage(lastState)) << "from " << lastState << " to " << state;
      EXPECT_EQ(frame - bannerFrame, kvrCGame::kBannerFrames) << "from " << lastState << " to " << state;
      banner = -1;
      ++steps;
    }
    lastState = state;
    ++frame;
    return steps >= 12;  // two turns' steps
  }));
}

// フェイズ・コマンドの自動処理 ON hands the user's castle step or summon step to the
// computer by itself, but only when the step starts with nothing to place or summon.
struct AutoRow {
  const char* name;
  bool option;
  std::int32_t step;  // GameState::Castle or GameState::Summon
  bool openingTurn;   // the castle step right after the opening draw
  // Runs while the step before waits (or, after the opening draw, shows its banner).
  std::function<void(PhaseTest&)> before;
  // Runs once the step waits for the user.
  std::function<void(PhaseTest&)> during;
  bool passes;
};
void PrintTo(const AutoRow& row, std::ostream* os) { *os << row.name; }

void DiscardHand(CPlayer& side, bool castles) {
  for (int i = side.GetHandSize() - 1; i >= 0; --i) {
    const CCard* card = side.GetHandCard(i);
    if (card->IsCastle() == castles) side.DiscardCard(card);
  }
}
bool AnySummon(CGameData& data) {
  for (int i = 0; i < data.GetFirstPlayer().GetHandSize(); ++i)
    if (data.CanSummon(true, i)) return true;
  return false;
}
bool CastleInHand(const CPlayer& side) {
  for (int i = 0; i < side.GetHandSize(); ++i)
    if (side.GetHandCard(i)->IsCastle()) return true;
  return false;
}

class AutoCommandsTest : public PhaseTest, public ::testing::WithParamInterface<AutoRow> {};

TEST_P(AutoCommandsTest, PassesAStepOnlyWhenItStartsWithNothingToDo) {
  const AutoRow& row = GetParam();
  faults.dropPixels = true;
  ConfigData options = kvrtest::TestOptions();
  options.autoPhaseCommands = row.option ? 1 : 0;
  StartMatch(options);
  CGameData& data = game->GameData;
  if (row.openingTurn) {
    ASSERT_TRUE(PassUntil(
        [&] { return game->Phase == Phase::StepChange && data.GameState == GameState::OpeningDraw; }));
    row.before(*this);
  } else {
    const std::int32_t waitFor = row.step == GameState::Castle ? GameState::Draw : GameState::Castle;
    ASSERT_TRUE(PassUntil([&] { return Waiting(waitFor); }));
    row.before(*this);
    game->DoAction(ActionCode::Forward);
  }
  for (int i = 0; i < 400 && data.GameState != row.step; ++i) Frames(1);
  ASSERT_EQ(data.GameState, row.step);
  if (row.passes) {
    EXPECT_EQ(game->Phase, Phase::SecondPlayer);
    EXPECT_TRUE(game->InputLock);
    // The computer's part of the step follows as after the user's 終了.
    for (int i = 0; i < 400 && data.GameState == row.step; ++i) Frames(1);
    EXPECT_NE(data.GameState, row.step);
    return;
  }
  EXPECT_TRUE(Waiting(row.step));
  if (row.during) row.during(*this);
  Frames(60);
  EXPECT_TRUE(Waiting(row.step)) << "the step went on without the user";
}

INSTANTIATE_TEST_SUITE_P(
    Phase, AutoCommandsTest,
    ::testing::Values(AutoRow{"NoCastleInTheHand", true, GameState::Castle, false,
                              [](PhaseTest& f) { DiscardHand(f.First(), true); }, nullptr, true},
                      AutoRow{"NoRoomForACastle", true, GameState::Castle, false,
                              [](PhaseTest& f) {
                                CGameData& d = f.game->GameData;
                                ASSERT_TRUE(CastleInHand(f.First()));
                                f.First().livingCastleCount =
                                    CBattleField::CastleLimitForLand(d.GetFirstLandSize());
                                ASSERT_FALSE(d.CanPlaceCastle(true));
                              },
                              nullptr, true},
                      AutoRow{"ACastleThatCanBePlacedWaits", true, GameState::Castle, false,
                              [](PhaseTest& f) {
                                ASSERT_TRUE(CastleInHand(f.First()));
                                ASSERT_TRUE(f.game->GameData.CanPlaceCastle(true));
                              },
                              nullptr, false},
                      AutoRow{"AfterTheOpeningDrawTheHandIsNotLookedAt", true, GameState::Castle, true,
                              [](PhaseTest& f) { DiscardHand(f.First(), true); }, nullptr, false},
                      AutoRow{"OffNoCastleInTheHandWaits", false, GameState::Castle, false,
                              [](PhaseTest& f) { DiscardHand(f.First(), true); }, nullptr, false},
                      AutoRow{"NothingToSummon", true, GameState::Summon, false,
                              [](PhaseTest& f) { DiscardHand(f.First(), false); }, nullptr, true},
                      AutoRow{"ACardToSummonWaits", true, GameState::Summon, false,
                              [](PhaseTest& f) { f.First().mana = 99; },
                              [](PhaseTest& f) { ASSERT_TRUE(AnySummon(f.game->GameData)); }, false},
                      AutoRow{"ManaSpentInTheStepStillWaits", true, GameState::Summon, false,
                              [](PhaseTest& f) { f.First().mana = 99; },
                              [](PhaseTest& f) {
                                CGameData& d = f.game->GameData;
                                int i = 0;
                                while (i < f.First().GetHandSize() && !d.CanSummon(true, i)) ++i;
                                ASSERT_LT(i, f.First().GetHandSize());
                                f.First().mana = f.First().GetHandCard(i)->GetCost();
                                bool summoned = false;
                                for (int c = 0; c < kBoardCols && !summoned; ++c)
                                  for (int r = 0; r < kBoardRows && !summoned; ++r)
                                    summoned = d.SummonAt(true, i, r, c);
                                ASSERT_TRUE(summoned);
                                f.game->DoAction(ActionCode::RefreshAll);
                                ASSERT_FALSE(AnySummon(d));
                              },
                              false},
                      AutoRow{"OffNothingToSummonWaits", false, GameState::Summon, false,
                              [](PhaseTest& f) { DiscardHand(f.First(), false); }, nullptr, false}),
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
