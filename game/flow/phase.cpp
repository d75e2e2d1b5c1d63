// The turn-phase sequencer: everything in a match that happens without a click.
#include "game/flow/game.h"
#include "game/ui/effect_popup.h"

namespace {
// The camera target while the second side acts, except in the upkeep and unit-action steps.
constexpr float kSecondSideScrollX = -300;
constexpr float kSecondSideScrollY = 250;
// One card is drawn every 10 frames, at frames 10 to 80, and the hand is checked at frame 90,
// which is 10 × (8 + 1).
constexpr int kOpeningCards = 8;
constexpr int kDrawFramesPerCard = 10;
// A computer turn that is not fast acts on frame 1 and moves on at frame 31.
constexpr int kComputerStepFrames = 31;
constexpr int kDrawStepFrames = 10;
constexpr int kUnitWaitFrames = 20;
constexpr int kHitFrames = 40;
}  // namespace

// Resets the per-match state and builds the board. The next UpdatePhase starts the match banner.
void kvrCGame::StartGame() {
  GameData.GameState = GameState::MatchBegun;
  Phase = Phase::OpeningBanner;
  PhaseCounter = 0;
  CommandMode = Command::None;
  SecondPlayerActing = false;
  DetailPinned = false;
  DetailCard = nullptr;
  DetailSkill = nullptr;
  openingRedraws_ = 0;
  BuildMapScreen();
}

// Runs one frame of the current phase. FirstPlayer and any unknown phase only reset the counter,
// because clicks drive those phases.
void kvrCGame::UpdatePhase() {
  if (Phase != Phase::FirstPlayer) {
    DetailCard = nullptr;
    DetailSkill = nullptr;
  }
  switch (Phase) {
    case Phase::OpeningBanner: PhaseOpeningBanner(); break;
    case Phase::StepChange: PhaseStepChange(); break;
    case Phase::OpeningDraw: PhaseOpeningDraw(); break;
    case Phase::SecondPlayer: PhaseSecondPlayer(); break;
    case Phase::NextUnit: PhaseNextUnit(); break;
    case Phase::Attack: PhaseAttack(); break;
    default: PhaseCounter = 0; break;
  }
}

// Call 1 shows the effect and calls 2 to 20 count it, so the banner is held for 20 calls and the
// 21st returns false. Callers must reset PhaseCounter to 0 afterwards.
bool kvrCGame::HoldBanner(std::int32_t effect) {
  if (PhaseCounter == 0) {
    ShowEffect(effect, &GameData, this);
    PhaseCounter = 1;
    return true;
  }
  if (PhaseCounter < kBannerFrames) {
    ++PhaseCounter;
    InputLock = true;
    return true;
  }
  return false;
}

void kvrCGame::PhaseOpeningBanner() {
  // The match's first banner holds presses from its first frame.
  InputLock = true;
  if (HoldBanner(kEffectMatchStart)) return;
  Phase = Phase::StepChange;
  PhaseCounter = 0;
}

// Scores are checked before any banner, so a reached score ends the match at the next step change.
void kvrCGame::PhaseStepChange() {
  // The camera goes back to the origin unless the computer is playing fast against the user.
  if (HotSeat || !FastComputer()) ScrollTargetX = ScrollTargetY = 0;
  if (GameData.GetFirstPlayer().GetScore() >= kScoreToWin ||
      GameData.GetSecondPlayer().GetScore() >= kScoreToWin) {
    EndOfMatch();
    return;
  }
  std::int32_t& state = GameData.GameState;
  // MatchBegun moves on at once; every other step first holds the step banner.
  if (state != GameState::MatchBegun && HoldBanner(kEffectStepBanner)) return;
  SecondPlayerActing = false;
  const CPlayer& first = GameData.GetFirstPlayer();
  switch (state) {
    case GameState::MatchBegun:
      Phase = Phase::OpeningDraw;
      state = GameState::OpeningDraw;
      CommandMode = Command::Draw;
      RefreshWidgets();
      break;
    case GameState::OpeningDraw:
    case GameState::Draw: {
      const bool afterDraw = state == GameState::Draw;
      Phase = Phase::FirstPlayer;
      state = GameState::Castle;
      CommandMode = Command::None;
      RefreshWidgets();
      InputLock = false;
      // Auto commands skip the user's castle step only after a normal draw, and only when no
      // castle is in hand or none can be placed.
      if (afterDraw && AutoCommands()) {
        bool castleInHand = false;
        for (int i = 0; i < first.GetHandSize(); ++i) {
          const CCard* card = first.GetHandCard(i);
          if (card && card->IsCastle()) castleInHand = true;
        }
        if (!castleInHand || !GameData.CanPlaceCastle(true)) {
          Phase = Phase::SecondPlayer;
          InputLock = true;
        }
      }
      break;
    }
    case GameState::Castle:
      state = GameState::Upkeep;
      GameData.FirstPlayerUpkeep();
      Phase = Phase::SecondPlayer;
      break;
    case GameState::Upkeep:
      state = GameState::Summon;
      CommandMode = Command::None;
      Phase = Phase::FirstPlayer;
      RefreshWidgets();
      InputLock = false;
      if (AutoCommands()) {
        bool canSummon = false;
        // Summoning is possible when any hand index passes CanSummon.
        for (int i = 0; i < first.GetHandSize(); ++i) canSummon = canSummon || GameData.CanSummon(true, i);
        if (!canSummon) {
          Phase = Phase::SecondPlayer;
          InputLock = true;
        }
      }
      break;
    case GameState::Summon:
      CommandMode = Command::None;
      Phase = Phase::NextUnit;
      // The action order is built here. PhaseNextUnit then takes units from it until none is left.
      GameData.BuildActionOrder();
      state = GameState::UnitActions;
      RefreshWidgets();
      break;
    case GameState::UnitActions:
      // The turn has ended; the user's next draw waits for clicks.
      GameData.EndTurn();
      CommandMode = Command::None;
      Phase = Phase::FirstPlayer;
      state = GameState::Draw;
      RefreshWidgets();
      InputLock = false;
      break;
    default: break;
  }
  PhaseCounter = 0;
}

// The first player counts as the winner whenever its score has reached kScoreToWin, even if both
// scores have. The banner holds through repeated calls from the caller.
void kvrCGame::EndOfMatch() {
  const bool won = GameData.GetFirstPlayer().GetScore() >= kScoreToWin;
  if (HoldBanner(won ? kEffectMatchWon : kEffectMatchLost)) return;
  GameData.GameState = GameState::Result;
  // The result screen shows what this match gave: nothing after a loss, not the
  // rewards of an earlier win.
  GameData.GetCollection().ClearRewards();
  if (won) GameData.GrantEnemyRewards();
  BuildResultScreen();
  InputLock = false;
  Phase = Phase::FirstPlayer;
  // Both the camera and its target are reset, so the result screen opens unscrolled.
  ScrollX = ScrollY = 0;
  ScrollTargetX = ScrollTargetY = 0;
}

void kvrCGame::PhaseOpeningDraw() {
  ++PhaseCounter;
  if (PhaseCounter == kDrawFramesPerCard * (kOpeningCards + 1)) {
    // A hand without a castle is discarded and drawn again, but only while the
    // piles can still give a new hand, and not for ever.
    const CPlayer& side = GameData.GetFirstPlayer();
    // A redraw needs a non-empty first hand, fewer than 10 earlier redraws, and
    // CheckFirstHandCastle returning true. The counter then restarts for a new round of eight
    // draws.
    const bool mayRedraw = side.GetHandSize() > 0 && openingRedraws_ < kMaxOpeningRedraws;
    if (mayRedraw && GameData.CheckFirstHandCastle()) {
      ++openingRedraws_;
    } else {
      // After the second side's draw the step changes; after the first side's, the second side
      // draws.
      Phase = SecondPlayerActing ? Phase::StepChange : Phase::SecondPlayer;
    }
    PhaseCounter = 0;
    RefreshWidgets();
  } else if (PhaseCounter % kDrawFramesPerCard == 0 && PhaseCounter >= kDrawFramesPerCard) {
    if (SecondPlayerActing) {
      GameData.SecondPlayerDraw();
    } else {
      GameData.FirstPlayerDraw();
    }
    RefreshWidgets();
  }
}

// The input lock is set from the hot seat mode, the speed setting and the step. The camera moves
// to the second side's corner except in upkeep and unit actions. SecondPlayerActing tells the draw
// and step code which side is playing.
void kvrCGame::PhaseSecondPlayer() {
  std::int32_t state = GameData.GameState;
  if (!HotSeat && (FastComputer() || state == GameState::OpeningDraw || state == GameState::Draw)) {
    InputLock = true;
  } else {
    InputLock = !FastComputer();
    if (state != GameState::Upkeep && state != GameState::UnitActions) {
      ScrollTargetX = kSecondSideScrollX;
      ScrollTargetY = kSecondSideScrollY;
    }
  }
  SecondPlayerActing = true;
  switch (state) {
    case GameState::OpeningDraw:
      if (HotSeat) {
        Phase = Phase::OpeningDraw;
        CommandMode = Command::Draw;
        RefreshWidgets();
      } else {
        GameData.CpuDrawOpeningHand();
        Phase = Phase::StepChange;
      }
      break;
    case GameState::Draw:
      // Waits 10 frames and refreshes the widgets once, on the first frame.
      if (PhaseCounter < kDrawStepFrames) {
        if (PhaseCounter == 0) RefreshWidgets();
        ++PhaseCounter;
        break;
      }
      if (HotSeat) {
        Phase = Phase::FirstPlayer;
        CommandMode = Command::Draw;
        InputLock = false;
      } else {
        GameData.CpuDraw();
        Phase = Phase::StepChange;
      }
      PhaseCounter = 0;
      break;
    case GameState::Castle:
    case GameState::Summon: {
      const bool castle = state == GameState::Castle;
      if (HotSeat) {
        Phase = Phase::FirstPlayer;
        CommandMode = castle ? Command::SecondCastle : Command::None;
        InputLock = false;
        RefreshWidgets();
        break;
      }
      auto act = [&] {
        if (castle) {
          GameData.CpuPlaceCastles();
        } else {
          GameData.CpuSummonServants();
        }
        RefreshWidgets();
      };
      // A fast computer acts and hands over in the same frame.
      if (FastComputer()) {
        act();
        Phase = Phase::StepChange;
        break;
      }
      ++PhaseCounter;
      if (PhaseCounter == 1) act();
      if (PhaseCounter == kComputerStepFrames) {
        Phase = Phase::StepChange;
        PhaseCounter = 0;
      }
      break;
    }
    case GameState::Upkeep:
      Phase = Phase::StepChange;
      GameData.SecondPlayerUpkeep();
      RefreshWidgets();
      break;
    case GameState::UnitActions:
      // Nothing is counted until the camera has reached the acting unit; then 20 frames pass.
      if (!CameraOnTarget()) break;
      if (PhaseCounter < kUnitWaitFrames) {
        ++PhaseCounter;
        break;
      }
      if (HotSeat) {
        Phase = Phase::FirstPlayer;
        InputLock = false;
      } else {
        // When CpuActUnit returns true, the attack phase shows the strike before the next unit.
        Phase = GameData.CpuActUnit() ? Phase::Attack : Phase::NextUnit;
      }
      RefreshWidgets();
      PhaseCounter = 0;
      break;
    default: break;
  }
}

// Locks input first, so the lock stays on through an ending banner or a step change. Side 1 is
// handed to click-driven play and every other side to PhaseSecondPlayer.
void kvrCGame::PhaseNextUnit() {
  InputLock = true;
  if (GameData.GetFirstPlayer().GetScore() >= kScoreToWin ||
      GameData.GetSecondPlayer().GetScore() >= kScoreToWin) {
    EndOfMatch();
    return;
  }
  CCard* unit = GameData.NextActingUnit();
  if (!unit) {
    Phase = Phase::StepChange;
    return;
  }
  InputLock = false;
  FollowUnit(unit);
  if (unit->GetSide() == 1) {
    Phase = Phase::FirstPlayer;
    SecondPlayerActing = false;
  } else {
    Phase = Phase::SecondPlayer;
    SecondPlayerActing = true;
  }
  RefreshWidgets();
}

// Counter 0 aims at the target and counter 1 waits for the camera, then runs AttackStep. While
// AttackStep returns false, the hit effect runs until counter 40, and the counter goes back to 0
// to aim and strike again.
void kvrCGame::PhaseAttack() {
  InputLock = true;
  CCard* unit = GameData.GetCurrentUnit();
  if (PhaseCounter == 0) {
    if (unit) CentreOnUnit(unit->GetTarget());
    PhaseCounter = 1;
    return;
  }
  if (PhaseCounter == 1) {
    if (!CameraOnTarget()) return;
    // An attack ordered without a unit (a click at the wrong time) is simply over.
    if (unit && !GameData.AttackStep()) {
      ShowEffect(kEffectHit, &GameData, this);
      PhaseCounter = 2;
      return;
    }
    // A missing unit counts as the second side's.
    const bool secondSide = !unit || unit->GetSide() != 1;
    if (secondSide && !HotSeat) {
      Phase = Phase::NextUnit;
    } else {
      Phase = Phase::FirstPlayer;
      InputLock = false;
    }
    // With flag 1 the move reach is recalculated and the phase chosen above stands. Otherwise the
    // sequencer goes straight to the next unit with input locked.
    if (unit && unit->HasFlag(1)) {
      GameData.RecalcBoard();
      GameData.CalcMoveReach();
    } else {
      GameData.RecalcBoard();
      Phase = Phase::NextUnit;
      InputLock = true;
    }
    CommandMode = Command::None;
    // What follows counts from 0, so a banner after the attack (the end of the match,
    // the step change after the turn's last unit) starts and runs its frames.
    PhaseCounter = 0;
    RefreshWidgets();
    return;
  }
  if (PhaseCounter < kHitFrames) {
    ++PhaseCounter;
    return;
  }
  PhaseCounter = 0;
}
