// The screen builders: what each screen holds, where, and in which order.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <typeinfo>
#include <vector>

#include "game/ui/board_cell.h"
#include "game/ui/button.h"
#include "game/ui/deck_entry_widget.h"
#include "game/ui/hand_slot.h"
#include "game/ui/list_row.h"
#include "tests/flow/flow_env.h"

namespace {

struct ScreensTest : kvrtest::FlowEnv {
  void SetUp() override { ASSERT_TRUE(Start()); }
  std::vector<CWidget*> All() const {
    std::vector<CWidget*> out;
    for (CWidget* w = game->WidgetList.GetHead(); w; w = w->GetNext()) out.push_back(w);
    return out;
  }
  template <class W>
  std::vector<W*> Of() const {
    std::vector<W*> out;
    for (CWidget* w : All())
      if (typeid(*w) == typeid(W)) out.push_back(static_cast<W*>(w));
    return out;
  }
  template <class W>
  W* One(int id) const {
    for (W* w : Of<W>())
      if (w->GetId() == id) return w;
    return nullptr;
  }
  void StartMatch() {
    CGameData& data = game->GameData;
    data.GameState = GameState::EnemyChoice;
    data.StartBattle(data.GetSelectedDeck(), data.GetEnemyDeck(0));
    game->DoAction(ActionCode::Forward);
  }
};

TEST_F(ScreensTest, TheMatchScreenHoldsItsWidgetsInDrawingOrder) {
  StartMatch();
  const std::vector<CWidget*> all = All();
  EXPECT_EQ(all.size(), 377u);
  // In priority order as built; hand slots change theirs later, in their refresh.
  std::vector<std::uint16_t> built;
  for (CWidget* w : all)
    if (typeid(*w) != typeid(CHandSlotWidget)) built.push_back(w->GetPriority());
  EXPECT_TRUE(std::is_sorted(built.begin(), built.end()));
  const std::vector<CBoardCellWidget*> cells = Of<CBoardCellWidget>();
  ASSERT_EQ(cells.size(), 30u);
  CBoardCellWidget* front = One<CBoardCellWidget>(0);
  CBoardCellWidget* back = One<CBoardCellWidget>(29);
  ASSERT_TRUE(front && back);
  EXPECT_EQ(front->GetPriority(), 0x101E);
  EXPECT_EQ(back->GetPriority(), 0x1005);
  EXPECT_EQ(back->GetX(), 2 * 70 + 30 + 9 * 80);
  EXPECT_EQ(back->GetY(), 2 * 40 + 200 - 9 * 40);
  EXPECT_FALSE(back->IsScreenFixed());
  int tiles = 0;
  for (CWidget* w : all)
    if (w->GetPriority() == 0 && w->GetId() == 0) ++tiles;
  EXPECT_EQ(tiles, 210);
}

TEST_F(ScreensTest, TheDeckScreenShowsAPageOfEachListOrOneRulerRow) {
  game->DoAction(ActionCode::Forward);  // slot 0 chosen on the start menu
  ASSERT_EQ(game->GameData.GameState, GameState::DeckConstruction);
  EXPECT_EQ(game->DeckTab, 1);
  EXPECT_EQ(Of<CDeckListWidget>().size(), 18u);
  EXPECT_EQ(Of<CPoolListWidget>().size(), 18u);
  EXPECT_EQ(game->DeckListOffset, 0);
  EXPECT_EQ(game->PoolListOffset, 0);
  EXPECT_EQ(game->ListPageSize, 18);
  EXPECT_NE(One<CButton>(35), nullptr);
  game->DeckTab = 9;
  game->DoAction(ActionCode::Rebuild);
  EXPECT_EQ(Of<CDeckListWidget>().size(), 1u);
  EXPECT_EQ(Of<CPoolListWidget>().size(), 18u);
  EXPECT_EQ(One<CButton>(35), nullptr);
  EXPECT_EQ(One<CButton>(36), nullptr);
}

TEST_F(ScreensTest, TheSlotMenusShareTheirSlotsAndDifferInTheirButtons) {
  std::map<int, std::pair<float, float>> menu;
  for (CDeckEntryWidget* w : Of<CDeckEntryWidget>()) menu[w->GetId()] = {w->GetX(), w->GetY()};
  ASSERT_EQ(menu.size(), 20u);
  EXPECT_EQ(menu[7], (std::pair<float, float>{410, 180}));
  EXPECT_EQ(One<CButton>(45), nullptr);  // no way back from the start menu
  EXPECT_NE(One<CButton>(52), nullptr);
  game->GameData.GameState = GameState::EnemyChoice;
  game->BuildMenuScreen();
  for (CDeckEntryWidget* w : Of<CDeckEntryWidget>())
    EXPECT_EQ(menu[w->GetId()], (std::pair<float, float>{w->GetX(), w->GetY()}));
  EXPECT_NE(One<CButton>(45), nullptr);
  EXPECT_EQ(One<CButton>(52), nullptr);
  EXPECT_EQ(One<CButton>(53), nullptr);
}

TEST_F(ScreensTest, BuildingAScreenLeavesStatePhaseAndScrollAlone) {
  game->ScrollX = -30;
  game->Phase = Phase::FirstPlayer;
  for (auto build : {&kvrCGame::BuildMenuScreen, &kvrCGame::BuildDeckScreen, &kvrCGame::BuildResultScreen,
                     &kvrCGame::BuildMapScreen}) {
    (game.get()->*build)();
    EXPECT_EQ(game->GameData.GameState, GameState::StartMenu);
    EXPECT_EQ(game->ScrollX, -30.0f);
    EXPECT_EQ(game->Phase, Phase::FirstPlayer);
    EXPECT_NE(game->WidgetList.GetHead(), nullptr);
  }
}

}  // namespace
