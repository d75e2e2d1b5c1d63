// One frame, the input the window hands over, and what each action code does.
#include <cmath>

#include "game/flow/game.h"
#include "game/ui/hand_slot.h"

namespace {

// The mouse this many pixels or fewer from an edge of the screen scrolls the map.
constexpr std::int32_t kEdgeBand = 20;

// One axis of the scroll easing: a fixed step, landing exactly on the target.
void EaseAxis(float& value, float target, float step) {
  if (value == target) return;
  if (std::fabs(value - target) <= step) {
    value = target;
  } else {
    value += value < target ? step : -step;
  }
}

}  // namespace

void kvrCGame::Frame() {
  const float step = GameData.GetConfig().fastScroll != 0 ? 40.0f : 20.0f;
  const auto istep = static_cast<std::int32_t>(step);
  // The camera on its way to a unit whose action begins gets there first.
  if (followingUnit_ && CameraOnTarget()) followingUnit_ = false;
  if (!InputLock && !followingUnit_) EdgeScroll(istep);
  GetDirectGraphics()->BeginFrame();
  if (plat::Device* device = GetDirectGraphics()->GetDevice()) Set2DStates(*device);
  UpdatePhase();
  EaseScroll(step);
  HandleLeftClick();
  HandleRightClick();
  DetailSkill = nullptr;
  CWidget* hovered = WidgetList.FindHovered(MouseX - ScrollX, MouseY - ScrollY);
  WidgetList.DrawAll(hovered);
  DrawHeldCard(this, MouseX, MouseY);
  RunTasks();
  GetDirectGraphics()->EndFrame();
  PlayMusicForState();
}

void kvrCGame::EdgeScroll(std::int32_t step) {
  if (!MouseInWindow) return;
  const bool top = MouseY <= kEdgeBand, bottom = MouseY >= kScreenHeight - kEdgeBand;
  const bool left = MouseX <= kEdgeBand, right = MouseX >= kScreenWidth - kEdgeBand;
  if (!top && !bottom && !left && !right) return;
  // A mouse resting on a button is not asking for the map to move, though the
  // end-step button reaches into the top band.
  const CWidget* under = WidgetList.FindClickable(MouseX - ScrollX, MouseY - ScrollY);
  if (under && under->IsScreenFixed()) return;
  if (top) ScrollBy(step, 0);
  if (bottom) ScrollBy(-step, 0);
  if (left) ScrollBy(0, step);
  if (right) ScrollBy(0, -step);
}

void kvrCGame::FollowUnit(const CCard* unit) {
  if (!unit) return;
  CentreOnUnit(unit);
  followingUnit_ = true;
}

void kvrCGame::EaseScroll(float step) {
  EaseAxis(ScrollY, ScrollTargetY, step);
  EaseAxis(ScrollX, ScrollTargetX, step);
}

void kvrCGame::PlayMusicForState() {
  plat::SoundSegment* wanted =
      MusicSegments[GameState::InMatch(GameData.GameState) ? kMusicMatch : kMusicOutsideMatch].get();
  if (!MusicPlayer.IsPlaying(wanted)) MusicPlayer.PlaySegment(wanted, 0, nullptr, nullptr);
}

void kvrCGame::RunTasks() { TaskCall(); }

void kvrCGame::ScrollBy(std::int32_t dy, std::int32_t dx) {
  if (!GameState::InMatch(GameData.GameState)) return;
  AimCamera(ScrollX + static_cast<float>(dx), ScrollY + static_cast<float>(dy));
}

void kvrCGame::OnMouseMove(std::int32_t x, std::int32_t y) {
  MouseX = static_cast<float>(x);
  MouseY = static_cast<float>(y);
  MouseInWindow = true;
}

void kvrCGame::OnMouseLeave() { MouseInWindow = false; }

void kvrCGame::OnLButtonDown(std::int32_t, std::int32_t) {
  if (!InputLock) LeftClickPending = true;
}

void kvrCGame::OnLButtonUp(std::int32_t, std::int32_t) {}

void kvrCGame::OnRButtonDown(std::int32_t, std::int32_t) {
  if (!InputLock) RightClickPending = true;
}

void kvrCGame::OnMouseWheel(std::uint32_t, std::uint32_t delta, std::int32_t, std::int32_t) {
  // The sign gives the way and whole notches the distance; a part of a notch still counts
  // as one, and no turn at all scrolls nothing.
  const std::int32_t turn = static_cast<std::int16_t>(delta);
  if (turn == 0) return;
  std::int32_t notches = turn / plat::kWheelNotch;
  if (notches == 0) notches = turn > 0 ? 1 : -1;
  ScrollBy(-40 * notches, 40 * notches);
}

void kvrCGame::HandleLeftClick() {
  if (!LeftClickPending) return;
  DoAction(WidgetList.LeftClick(MouseX - ScrollX, MouseY - ScrollY));
  LeftClickPending = false;
}

void kvrCGame::HandleRightClick() {
  if (!RightClickPending) return;
  const bool commandActive = CommandMode == Command::Move || CommandMode == Command::FirstSkill ||
                             CommandMode == Command::SecondSkill;
  if (commandActive || HeldCard || DetailPinned) {
    HeldCard = nullptr;
    DetailPinned = false;
  } else {
    WidgetList.RightClick(MouseX - ScrollX, MouseY - ScrollY);
  }
  CommandMode = Command::None;
  RefreshWidgets();
  RightClickPending = false;
}

bool kvrCGame::HasOpponent() const {
  const CDeck* first = GameData.GetFirstDeck();
  const CDeck* second = GameData.GetSecondDeck();
  return first && second && first->GetRuler() && second->GetRuler();
}

void kvrCGame::DoAction(std::int32_t code) {
  std::int32_t& state = GameData.GameState;
  switch (code) {
    case ActionCode::Forward:
      switch (state) {
        case GameState::StartMenu:
          Phase = Phase::FirstPlayer;
          state = GameState::DeckConstruction;
          DeckTab = 1;
          BuildDeckScreen();
          break;
        case GameState::DeckConstruction:
          state = GameState::EnemyChoice;
          GameData.SaveAll();
          BuildMenuScreen();
          break;
        case GameState::EnemyChoice:
        case GameState::OwnDeckChoice:
          // A slot without a playable deck behind it (a roster shorter than the
          // progress, a deck without a ruler) starts nothing.
          if (!HasOpponent()) {
            BuildMenuScreen();
            break;
          }
          if (state == GameState::OwnDeckChoice) HotSeat = true;
          StartGame();
          break;
        case GameState::Result:
          GameData.SaveAll();
          state = GameState::StartMenu;
          BuildMenuScreen();
          break;
        default:
          CommandMode = Command::None;
          HeldCard = nullptr;
          Phase = SecondPlayerActing ? Phase::StepChange : Phase::SecondPlayer;
          RefreshWidgets();
          break;
      }
      break;
    case ActionCode::Back:
      if (state == GameState::DeckConstruction) {
        GameData.SaveAll();
        state = GameState::StartMenu;
        BuildMenuScreen();
      } else if (state == GameState::EnemyChoice || state == GameState::OwnDeckChoice) {
        state = GameState::StartMenu;
        BuildMenuScreen();
      }
      break;
    case ActionCode::RefreshAll: RefreshWidgets(); break;
    case ActionCode::UnitDone:
      CommandMode = Command::None;
      HeldCard = nullptr;
      Phase = Phase::NextUnit;
      RefreshWidgets();
      break;
    case ActionCode::Attack:
      Phase = Phase::Attack;
      RefreshWidgets();
      break;
    case ActionCode::RefreshAndCentre:
      RefreshWidgets();
      FollowUnit(GameData.GetCurrentUnit());
      break;
    case ActionCode::Rebuild:
      if (state == GameState::DeckConstruction) {
        DetailCard = nullptr;
        BuildDeckScreen();
      } else if (state == GameState::EnemyChoice || state == GameState::OwnDeckChoice) {
        BuildMenuScreen();
      }
      break;
    default: break;
  }
}
