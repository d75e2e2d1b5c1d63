// The slot menus: the start menu, the choice of the enemy deck and the choice of
// an own deck as the opponent.
#include "game/flow/game.h"
#include "game/flow/screen_rows.h"

namespace {

using enum WidgetKind;

constexpr WidgetRow kRulesMarkers[] = {
    Btn(0x9000, 52, 10, 80, kArcSys, 15, kMap),
    Btn(0x9000, 53, 10, 150, kArcSys, 16, kMap),
};

constexpr WidgetRow kBack[] = {Btn(0x9000, 45, 0, 0, kArcDeckMake, 3, kMap)};

constexpr WidgetRow kSlots[] = {
    Blocks(One(DeckEntry, 0xB000, 0, 210, 80, kArcCard, 0, kFixed), 20, 5, 100, 0, 0, 100),
    Btn(0xB000, 0, 0, 472, kArcBg, 0, kFixed),
    Btn(0xB000, 0, 400, 472, kArcBg, 1, kFixed),
};

}  // namespace

void kvrCGame::BuildMenuScreen() {
  WidgetList.Clear();
  AddTiles(*this, kMenuTiles);
  const std::int32_t state = GameData.GameState;
  if (state == GameState::StartMenu) AddRows(*this, kRulesMarkers);
  if (state == GameState::EnemyChoice || state == GameState::OwnDeckChoice) AddRows(*this, kBack);
  AddRows(*this, kSlots);
  RefreshWidgets();
}
