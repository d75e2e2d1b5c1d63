#include "game/ui/detail_card.h"

#include "game/resource/resource.h"

void CDetailCardWidget::Refresh() {
  SetState(WidgetState::Shown);
  const kvrCResource* game = GetOwnerApp();
  if (GetId() == kPinnedOnly && !(game && game->DetailPinned)) {
    card_ = nullptr;
    SetState(WidgetState::OverlayOnly);
  }
}

// The card and the state chosen here hold from the next frame on, so the empty frame
// shows one frame late and lingers one frame after the card goes.
void CDetailCardWidget::DrawOverlay(std::uint8_t alpha) {
  const kvrCResource* game = GetOwnerApp();
  const bool hiddenUnpinned = GetId() == kPinnedOnly && !(game && game->DetailPinned);
  if (hiddenUnpinned || !game || !game->DetailCard) {
    card_ = nullptr;
    SetState(WidgetState::OverlayOnly);
    return;
  }
  card_ = game->DetailCard;
  SetState(WidgetState::Shown);
  DrawCardFace(alpha);
}
