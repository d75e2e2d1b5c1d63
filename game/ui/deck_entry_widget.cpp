/*
 * Each deck-slot widget takes its ruler card and its state from the game state on every refresh. A
 * click records the choice and either starts a battle or selects the slot. In enemy choice the id
 * indexes the enemy decks. In own-deck choice and every other state it indexes the player's deck
 * slots.
 */
#include "game/ui/deck_entry_widget.h"

#include "game/gamedata/game_data_holder.h"
#include "game/resource/resource.h"
#include "game/ui/button_ids.h"

namespace {

constexpr std::int32_t kHoverImage = 1;  // card archive
constexpr int kFullMain = 40, kFullSub = 20;

// A null deck is never complete. A full deck needs at least 40 main cards, 20 sub cards and a
// ruler.
bool IsComplete(const CDeckEntry* deck) {
  return deck && deck->GetMainCount() >= kFullMain && deck->GetSubCount() >= kFullSub && deck->GetRuler();
}

}  // namespace

void CDeckEntryWidget::Refresh() {
  // Any animation left from an earlier screen is cleared first.
  StartAnim(WidgetAnim::None, 0, 0);
  CGameData* data = GetOwnerGame();
  if (!data) return;
  const int id = GetId();
  switch (data->GameState) {
    case GameStateNo::EnemyChoice:
      // An open deck the roster does not hold (or one without a ruler) cannot be played.
      if (const CDeckEntry* enemy =
              id < data->GetCollection().GetProgress() ? data->GetEnemyDeck(id) : nullptr) {
        card_ = enemy->GetRuler();
        SetState(WidgetState::Enabled);
      } else {
        SetState(WidgetState::Dimmed);
      }
      return;
    case GameStateNo::OwnDeckChoice:
      if (!IsComplete(data->GetDeckSlot(id))) {
        SetState(WidgetState::Dimmed);
        return;
      }
      // A complete own deck falls through to the common path below, like every other state.
      break;
    default: break;
  }
  const CDeckEntry* slot = data->GetDeckSlot(id);
  card_ = slot ? slot->GetRuler() : nullptr;
  // Here the slot is enabled even when it is empty, and card_ is then null.
  SetState(WidgetState::Enabled);
}

std::int32_t CDeckEntryWidget::OnLeftClick() {
  CGameData* data = GetOwnerGame();
  if (!data) return ActionCode::None;
  const int id = GetId();
  switch (data->GameState) {
    case GameStateNo::EnemyChoice: {
      const CDeckEntry* enemy = data->GetEnemyDeck(id);
      if (!enemy) return ActionCode::None;
      // The chosen enemy is stored one-based; 0 is stored when the opponent is one of the player's
      // own decks.
      data->SetSelectedEnemy(id + 1);
      data->StartBattle(data->GetSelectedDeck(), enemy);
      return ActionCode::Forward;
    }
    case GameStateNo::OwnDeckChoice: {
      const CDeckEntry* own = data->GetDeckSlot(id);
      if (!own) return ActionCode::None;
      data->SetSelectedEnemy(0);
      data->StartBattle(data->GetSelectedDeck(), own);
      return ActionCode::Forward;
    }
    // In any other state, a click picks the deck slot to work on.
    default: data->SetSelectedSlot(id); return ActionCode::Forward;
  }
}

std::int32_t CDeckEntryWidget::OnHover() {
  const ScreenPoint p = ScreenPos();
  DrawImage(kArcCard, kHoverImage, p.x, p.y, HoverAlpha());
  return 0;
}
