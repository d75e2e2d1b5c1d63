/*
 * Maps each result widget's id onto the reward list, servants first and castles after, and hands
 * the card to the game object's detail view. A hover sets the detail card, and a right click also
 * pins it.
 */
#include "game/ui/result_card.h"

#include "game/gamedata/game_data_holder.h"
#include "game/resource/resource.h"

namespace {
constexpr std::int32_t kHoverImage = 1;  // card archive
}  // namespace

void CResultCardWidget::Refresh() {
  CGameData* data = GetOwnerGame();
  if (!data) return;
  const CCardCollection& rewards = data->GetCollection();
  const int id = GetId(), servants = rewards.GetRewardServantCount();
  // Example: with 3 reward servants, id 4 shows reward castle 1. An id past both lists dims the
  // widget instead.
  if (id >= 0 && id < servants) {
    card_ = rewards.GetRewardServant(id);
    SetState(WidgetState::Shown);
  } else if (id >= 0 && id - servants < rewards.GetRewardCastleCount()) {
    card_ = rewards.GetRewardCastle(id - servants);
    SetState(WidgetState::Shown);
  } else {
    SetState(WidgetState::Dimmed);
  }
}

std::int32_t CResultCardWidget::OnRightClick() {
  kvrCResource* game = GetOwnerApp();
  if (game && card_) {
    game->DetailCard = card_;
    game->DetailPinned = true;
  }
  return 0;
}

std::int32_t CResultCardWidget::OnHover() {
  kvrCResource* game = GetOwnerApp();
  if (!game || !card_) return 0;
  const ScreenPoint p = ScreenPos();
  // The highlight sits at the widget's screen position and pulses with the widget's own counter.
  DrawImage(kArcCard, kHoverImage, p.x, p.y, HoverAlpha());
  game->DetailCard = card_;
  return 0;
}
