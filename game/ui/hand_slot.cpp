/*
 * Each widget is a hand slot, with its id as the hand index, or the draw pile when the id is
 * kPileId. Refresh reads its card, state and priority from the game state and slides the widget to
 * the spot LayoutOf gives for the current command mode. Refresh also moves a mode of None to
 * Drawing or Placing, so whichever slot refreshes first sets the layout the others follow.
 * Clicking the pile in the draw step draws a card. Clicking a hand card in the castle or summon
 * step makes the widget the app's HeldCard, and DrawHeldCard then draws it at the mouse.
 */
#include "game/ui/hand_slot.h"

#include "game/ui/button_ids.h"
#include "game/ui/match_side.h"

namespace {

constexpr std::int32_t kHoverImage = 1;

struct Point {
  float x, y;
};

// Where slot i (or the pile) stands in each command mode.
Point LayoutOf(std::int32_t mode, int i, bool pile) {
  const auto fi = static_cast<float>(i);
  const auto col = static_cast<float>(i % 4), row = static_cast<float>(i / 4);
  switch (mode) {
    case CommandModeNo::Drawing: return pile ? Point{550, 80} : Point{150 + col * 100, 80 + row * 100};
    case CommandModeNo::Placing: return pile ? Point{550, 120} : Point{150 + col * 100, 120 + row * 100};
    case CommandModeNo::SecondCastles: return pile ? Point{600, 165} : Point{615 + fi * 15, 165};
    default: return pile ? Point{600, 215} : Point{615 + fi * 15, 215};
  }
}

}  // namespace

void CHandSlotWidget::SlideTo(float x, float y) { StartAnim(WidgetAnim::Slide, x - GetX(), y - GetY()); }

void CHandSlotWidget::Refresh() {
  kvrCResource* game = GetOwnerApp();
  CGameData* data = GetOwnerGame();
  card_ = nullptr;
  if (!game || !data) return;
  const bool pile = IsPile();
  const bool first = FirstPlayerActs(*game);
  if (pile) {
    // The pile fades in and takes its priority only once, on the refresh that finds it still
    // Initial.
    if (GetState() == WidgetState::Initial) {
      StartAnim(WidgetAnim::FadeIn, 0, 0);
      SetState(WidgetState::Enabled);
      SetPriority(0x9014);
    }
  } else {
    SetPriority(static_cast<std::uint16_t>(0x9000 + GetId()));
    // In hot seat, while the second player acts, the slots show the second player's hand. In every
    // other case they show the first player's hand.
    const CPlayer& shown = !first && game->HotSeat ? data->GetSecondPlayer() : data->GetFirstPlayer();
    card_ = shown.GetHandCard(GetId());
  }
  const CPlayer& acting = ActingPlayer(*data, *game);
  switch (data->GameState) {
    case GameStateNo::Draw:
      SetState(WidgetState::Dimmed);
      // Only the pile can be enabled in the draw step, and only while the acting hand is below
      // kHandLimit.
      if (pile && acting.GetHandSize() < kHandLimit) SetState(WidgetState::Enabled);
      if (game->CommandMode == CommandModeNo::None) game->CommandMode = CommandModeNo::Drawing;
      break;
    case GameStateNo::Castles:
    case GameStateNo::Summon: {
      if (!game->HeldCard && game->CommandMode == CommandModeNo::None)
        game->CommandMode = CommandModeNo::Placing;
      // Empty hand slots are hidden and occupied ones start dimmed; a slot is enabled only when
      // its card can be played now.
      SetState(!pile && !card_ ? WidgetState::Initial : WidgetState::Dimmed);
      const bool playable = data->GameState == GameStateNo::Castles
                                ? card_ && card_->IsCastle() && data->CanPlaceCastle(first)
                                : card_ && data->CanSummon(first, GetId());
      if (playable) SetState(WidgetState::Enabled);
      // With the mode cleared, LayoutOf falls to its default row.
      if (!first && data->GetConfig().Byte(5) == 0) game->CommandMode = CommandModeNo::None;
      break;
    }
    case GameStateNo::UnitActions:
      SetState(!pile && !card_ ? WidgetState::Initial : WidgetState::Shown);
      break;
    default: break;
  }
  if (pile || card_) {
    const std::int32_t mode = game->CommandMode;
    // A card appearing in Drawing mode starts at the pile's Drawing spot and slides from there to
    // its grid cell.
    if (!pile && mode == CommandModeNo::Drawing && GetState() == WidgetState::Initial) {
      // A new card flies out of the pile.
      SetX(550);
      SetY(80);
      SetState(WidgetState::Shown);
    }
    const Point to = LayoutOf(mode, GetId(), pile);
    SlideTo(to.x, to.y);
  }
  // An empty hand slot ends hidden whatever the switch chose, including in unlisted states.
  if (!pile && !card_) SetState(WidgetState::Initial);
}

std::int32_t CHandSlotWidget::OnLeftClick() {
  kvrCResource* game = GetOwnerApp();
  CGameData* data = GetOwnerGame();
  if (!game || !data) return ActionCode::None;
  switch (data->GameState) {
    case GameStateNo::Draw:
      if (!IsPile()) return ActionCode::None;
      if (FirstPlayerActs(*game)) {
        data->FirstPlayerDraw();
      } else {
        data->SecondPlayerDraw();
      }
      return ActionCode::Forward;
    case GameStateNo::Castles:
    case GameStateNo::Summon:
      // Only a card of the hand can be picked up, never the pile.
      if (IsPile() || !card_) return ActionCode::None;
      // The app gets a plain pointer to this widget and does not own it.
      game->HeldCard = this;
      game->CommandMode = CommandModeNo::None;
      return ActionCode::RefreshAll;
    default: return ActionCode::None;
  }
}

std::int32_t CHandSlotWidget::OnHover() {
  kvrCResource* game = GetOwnerApp();
  if (!game) return 0;
  const ScreenPoint p = ScreenPos();
  DrawImage(kArcCard, kHoverImage, p.x, p.y, HoverAlpha());
  // A pinned detail card is left in place.
  if (!game->DetailPinned) game->DetailCard = card_;
  return 0;
}

// Nothing is drawn with no held card, no image, an Initial state, or a hidden card that is not
// OverlayOnly. Stack copies are drawn from the deepest up, 3 px apart; a stack of 3 is drawn at
// offsets 6, 3 and 0. A dimmed card uses alpha 153. The position is moved to the mouse only so
// that DrawOverlay draws there.
void DrawHeldCard(kvrCResource* game, float mouseX, float mouseY) {
  CWidget* held = game ? game->HeldCard : nullptr;
  if (!held || !held->GetImage()) return;
  const std::int16_t state = held->GetState();
  if (state == WidgetState::Initial || (held->IsHidden() && state != WidgetState::OverlayOnly)) return;
  const std::uint8_t alpha = state == WidgetState::Dimmed ? 153 : 255;
  const float keepX = held->GetX(), keepY = held->GetY();
  held->SetX(mouseX);
  held->SetY(mouseY);
  if (state != WidgetState::OverlayOnly) {
    for (int n = held->GetStackCount() - 1; n >= 0; --n) {
      const float step = 3.0f * static_cast<float>(n);
      game->DrawTexture(held->GetImage(), mouseX + step, mouseY + step, alpha);
    }
  }
  held->DrawOverlay(alpha);
  held->SetX(keepX);
  held->SetY(keepY);
}
