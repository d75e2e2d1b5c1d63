#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <utility>

#include "game/ui/button.h"
#include "game/ui/button_ids.h"
#include "tests/ui/match_screen.h"

namespace {

using kvrtest::ArtColour;
using kvrtest::FadedOver;
using kvrtest::NearColour;
using Cells = std::set<std::pair<int, int>>;

struct MatchWidgets : kvrtest::MatchScreen {
  Cells CellsIn(std::int16_t state) {
    Cells out;
    for (CBoardCellWidget* c : cells)
      if (c->GetState() == state) out.insert({c->Row(), c->Col()});
    return out;
  }
  Cells Marked(std::int32_t image) {
    Cells out;
    for (CBoardCellWidget* c : cells)
      if (c->MarkImage() == image) out.insert({c->Row(), c->Col()});
    return out;
  }
  static CardPattern Pattern(std::initializer_list<std::pair<int, int>> set) {
    CardPattern p{};
    for (auto [r, c] : set) p[static_cast<std::size_t>(r * kPatternCols + c)] = 1;
    return p;
  }
  CSkill skills[2];
};

TEST_F(MatchWidgets, AHeldCastleEnablesExactlyTheEmptyCellsOfTheActingSidesLand) {
  data->GameState = 3;
  GiveHand(true, CastleCard());
  AddServant(true, 2, 0);
  game->HeldCard = hand[0];
  Refresh();
  // The first ruler at (1, 0) claims its cross; a servant stands on (2, 0).
  EXPECT_EQ(CellsIn(WidgetState::Enabled), (Cells{{0, 0}, {1, 1}}));
  EXPECT_EQ(Cell(2, 0).GetState(), WidgetState::Shown);
  EXPECT_EQ(Cell(1, 0).GetState(), WidgetState::Shown);

  game->SecondPlayerActing = true;
  Refresh();
  EXPECT_EQ(CellsIn(WidgetState::Enabled), (Cells{{0, 9}, {2, 9}, {1, 8}}));

  game->HeldCard = nullptr;
  Refresh();
  EXPECT_TRUE(CellsIn(WidgetState::Enabled).empty());
}

TEST_F(MatchWidgets, ASkillReachingFiveColumnsBehindMarksAndEnablesThroughEitherSlot) {
  CServant& unit = AddServant(true, 1, 5);
  // Pattern column 10 lies five columns behind the unit: for the first player, column 0.
  skills[0].rangePattern = skills[1].rangePattern = Pattern({{1, 10}, {0, 9}});
  for (int slot : {0, 1}) {
    SCOPED_TRACE(slot);
    unit.skills = {};
    unit.skills[static_cast<std::size_t>(slot)] = &skills[slot];
    ASSERT_TRUE(MakeCurrent(&unit));
    data->GameState = 7;
    game->CommandMode = CommandModeNo::FirstSkill + slot;
    Refresh();
    const std::int32_t mark = slot == 0 ? 5 : 6;
    EXPECT_EQ(Marked(mark), (Cells{{1, 0}, {0, 1}}));
    // Only cells with a unit can be chosen: the ruler at (1, 0); (0, 1) is empty.
    EXPECT_EQ(CellsIn(WidgetState::Enabled), (Cells{{1, 0}}));
  }

  // The second player's unit faces the other way: column 10 lies towards its own side.
  game->HotSeat = true;
  game->SecondPlayerActing = true;
  CServant& enemy = AddServant(false, 1, 4);
  enemy.skills = {};
  enemy.skills[0] = &skills[0];
  ASSERT_TRUE(MakeCurrent(&enemy));
  game->CommandMode = CommandModeNo::FirstSkill;
  Refresh();
  EXPECT_EQ(Marked(5), (Cells{{1, 9}, {2, 8}}));
  EXPECT_EQ(CellsIn(WidgetState::Enabled), (Cells{{1, 9}}));
}

TEST_F(MatchWidgets, TheDetailCardsPatternWinsOverTheHeldCastlesPreview) {
  data->GameState = 3;
  GiveHand(true, CastleCard(Pattern({{1, 5}, {1, 4}, {0, 5}})));
  game->HeldCard = hand[0];
  CBoardCellWidget::HoveredCellId = 3 * 1 + 1;  // (1, 1)
  Refresh();
  // Preview around the hovered cell: itself, one column on, one row up.
  EXPECT_EQ(Marked(7), (Cells{{1, 1}, {1, 2}, {0, 1}}));

  // A unit on the board shows its own movement instead.
  CServant& s = AddServant(true, 0, 3);
  s.movePattern = Pattern({{1, 4}, {2, 5}});
  game->DetailCard = &s;
  EXPECT_EQ(Marked(7), (Cells{{0, 4}, {1, 3}}));

  // A card that is not on the board (a hand card) shows nothing at all.
  game->DetailCard = hand[0]->GetCard();
  EXPECT_TRUE(Marked(7).empty());

  // A skill command wins over both.
  game->DetailCard = &s;
  s.skills[0] = &skills[0];
  skills[0].rangePattern = Pattern({{1, 6}});
  ASSERT_TRUE(MakeCurrent(&s));
  game->CommandMode = CommandModeNo::FirstSkill;
  EXPECT_TRUE(Marked(7).empty());
  EXPECT_EQ(Marked(5), (Cells{{0, 2}}));
}

TEST_F(MatchWidgets, ClicksThatCameTooLateChangeNothing) {
  // A cell still enabled from before the card was dropped: nothing is placed.
  data->GameState = 3;
  GiveHand(true, CastleCard());
  EXPECT_EQ(Cell(0, 0).OnLeftClick(), ActionCode::None);
  EXPECT_EQ(Side(true).GetCastleListSize(), 0);
  // The pile is never picked up as a hand card.
  EXPECT_EQ(pile->OnLeftClick(), ActionCode::None);
  EXPECT_EQ(game->HeldCard, nullptr);
  EXPECT_EQ(hand[3]->OnLeftClick(), ActionCode::None);  // an empty slot
  EXPECT_EQ(game->HeldCard, nullptr);
  // A move or attack after the unit's turn has ended.
  data->GameState = 7;
  game->CommandMode = CommandModeNo::Move;
  EXPECT_EQ(Cell(0, 1).OnLeftClick(), ActionCode::None);
  game->CommandMode = CommandModeNo::FirstSkill;
  EXPECT_EQ(Cell(0, 1).OnLeftClick(), ActionCode::None);
  EXPECT_EQ(game->CommandMode, CommandModeNo::FirstSkill);
}

TEST(MarkPulse, PeaksAt170) {
  const std::pair<int, int> rows[] = {{0, 0}, {2, 17}, {10, 85}, {18, 153}, {20, 170}, {22, 153}, {38, 17}};
  for (auto [t, alpha] : rows) EXPECT_EQ(MarkPulseAlpha(t), alpha) << t;
}

// A skill's name ends before the uses box at 128 px, narrowed where it would run into it.
TEST_F(MatchWidgets, ALongSkillNameStaysLeftOfTheUsesBox) {
  CServant& unit = AddServant(true, 1, 2);
  CSkill& s = skills[0];
  s.name = "暁の騎士王レオニス";  // 18 bytes: 131 px of ink at 7 px a byte
  s.maxUses = 3;
  unit.skills[0] = &s;
  unit.usesLeft[0] = 2;
  ASSERT_TRUE(MakeCurrent(&unit));
  data->GameState = 7;
  Refresh();
  for (CCommandMenuWidget* m : menu) FinishAnimation(*m);
  DrawWidgets();
  const ScreenPoint p = menu[1]->ScreenPos();
  const int x = static_cast<int>(p.x), y = static_cast<int>(p.y);
  int right = -1;
  for (int j = y + 5; j < y + 20; ++j)
    for (int i = x + 5; i < x + 133; ++i) {
      const std::uint32_t c = Pixel(i, j);
      if (c != 0 && c != ArtColour(kArcResBox, 6) && c != ArtColour(kArcResBox, 17))
        right = std::max(right, i);
    }
  EXPECT_LE(right, x + 128 - 3) << "the name's ink ends before the uses box";
  EXPECT_GT(right, x + 128 - 12) << "narrowed, not cut";
  EXPECT_TRUE(NearColour(Pixel(x + 130, y + 2), ArtColour(kArcResBox, 17))) << "the uses box";
}

TEST_F(MatchWidgets, HoversShowTheirCardOrSkillUnlessADetailIsPinned) {
  CServant& unit = AddServant(true, 0, 4);
  CSkill& s = skills[0];
  s.name = "skill";
  s.maxUses = 3;
  unit.skills[0] = &s;
  unit.usesLeft[0] = 2;
  GiveHand(true, ServantCard());
  ASSERT_TRUE(MakeCurrent(&unit));
  data->GameState = 7;
  Refresh();
  for (int f = 0; f < 12; ++f) DrawWidgets();

  EXPECT_EQ(Cell(0, 4).OnHover(), 0);
  EXPECT_EQ(game->DetailCard, &unit);
  EXPECT_EQ(CBoardCellWidget::HoveredCellId, 12);
  Cell(1, 4).OnHover();  // an empty cell clears the detail
  EXPECT_EQ(game->DetailCard, nullptr);
  EXPECT_EQ(CBoardCellWidget::HoveredCellId, 13);
  hand[0]->OnHover();
  EXPECT_EQ(game->DetailCard, hand[0]->GetCard());
  pile->OnHover();
  EXPECT_EQ(game->DetailCard, nullptr);

  Cell(0, 4).OnRightClick();
  ASSERT_TRUE(game->DetailPinned);
  Cell(1, 4).OnHover();
  hand[0]->OnHover();
  EXPECT_EQ(game->DetailCard, &unit);
  EXPECT_EQ(CBoardCellWidget::HoveredCellId, 13);

  menu[1]->OnHover();
  EXPECT_EQ(game->DetailSkill, &s);
  menu[0]->OnHover();
  EXPECT_EQ(game->DetailSkill, nullptr);

  // A skill with uses per battle shows the box of uses left beside its name.
  BeginFrame();
  menu[1]->DrawOverlay(255);
  const ScreenPoint p = menu[1]->ScreenPos();
  EXPECT_TRUE(NearColour(Pixel(static_cast<int>(p.x) + 128 + 25, static_cast<int>(p.y) + 20),
                         ArtColour(kArcResBox, 17)));
  EXPECT_NE(Pixel(static_cast<int>(p.x) + 6, static_cast<int>(p.y) + 8), 0u);  // the name's ink
}

TEST(HitPointGauge, SegmentsLit) {
  struct Row {
    const char* name;
    std::int32_t hp;
    std::uint16_t max;
    int lit;
  };
  const Row rows[] = {
      {.name = "1 of 100", .hp = 1, .max = 100, .lit = 0},
      {.name = "9 of 100", .hp = 9, .max = 100, .lit = 2},
      {.name = "50 of 100", .hp = 50, .max = 100, .lit = 7},
      {.name = "eleven twelfths", .hp = 92, .max = 100, .lit = 12},
      {.name = "full", .hp = 100, .max = 100, .lit = 12},
      {.name = "raised above the maximum", .hp = 250, .max = 100, .lit = 12},
      {.name = "no hit points", .hp = 0, .max = 100, .lit = 0},
      {.name = "below 0", .hp = -5, .max = 100, .lit = 0},
      {.name = "no maximum", .hp = 30, .max = 0, .lit = 0},
      {.name = "the largest values", .hp = 2147483647, .max = 65535, .lit = 12},
  };
  for (const Row& r : rows) EXPECT_EQ(LitGaugeSegments(r.hp, r.max), r.lit) << r.name;
}

TEST_F(MatchWidgets, TheHandIsLaidOutForEachCommandMode) {
  struct Row {
    const char* name;
    std::int32_t mode;
    float slot2x, slot2y, slot5x, slot5y, pileX, pileY;
  };
  const Row rows[] = {
      {.name = "drawing",
       .mode = 1,
       .slot2x = 350,
       .slot2y = 80,
       .slot5x = 250,
       .slot5y = 180,
       .pileX = 550,
       .pileY = 80},
      {.name = "placing",
       .mode = 2,
       .slot2x = 350,
       .slot2y = 120,
       .slot5x = 250,
       .slot5y = 220,
       .pileX = 550,
       .pileY = 120},
      {.name = "second player's castles",
       .mode = 3,
       .slot2x = 645,
       .slot2y = 165,
       .slot5x = 690,
       .slot5y = 165,
       .pileX = 600,
       .pileY = 165},
      {.name = "menu open",
       .mode = 4,
       .slot2x = 645,
       .slot2y = 215,
       .slot5x = 690,
       .slot5y = 215,
       .pileX = 600,
       .pileY = 215},
  };
  for (int i = 0; i < 6; ++i) GiveHand(true, ServantCard());
  data->GameState = 7;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    game->CommandMode = r.mode;
    for (CHandSlotWidget* w : {hand[2], hand[5], pile}) {
      w->Refresh();
      FinishAnimation(*w);
    }
    EXPECT_EQ(std::make_pair(hand[2]->GetX(), hand[2]->GetY()), std::make_pair(r.slot2x, r.slot2y));
    EXPECT_EQ(std::make_pair(hand[5]->GetX(), hand[5]->GetY()), std::make_pair(r.slot5x, r.slot5y));
    EXPECT_EQ(std::make_pair(pile->GetX(), pile->GetY()), std::make_pair(r.pileX, r.pileY));
  }
  // A slot without a card stays where it is, unseen.
  hand[6]->Refresh();
  EXPECT_EQ(hand[6]->GetState(), WidgetState::Initial);
  EXPECT_EQ(hand[6]->GetAnimType(), WidgetAnim::None);
}

TEST_F(MatchWidgets, ANewCardFliesOutOfThePileFrameByFrame) {
  data->GameState = 1;
  game->CommandMode = CommandModeNo::Drawing;
  GiveHand(true, ServantCard());
  GiveHand(true, ServantCard());
  Refresh();
  // Slot 1 jumps onto the pile and slides to (250, 80) over six drawn frames.
  EXPECT_EQ(hand[1]->GetState(), WidgetState::Shown);
  EXPECT_EQ(hand[1]->GetX(), 550);
  BeginFrame();
  const float xs[] = {550, 490, 430, 370, 310, 250};
  for (float x : xs) {
    BeginFrame();
    hand[1]->Draw();
    EXPECT_TRUE(NearColour(Pixel(static_cast<int>(x) + 70, 130), ArtColour(kArcCard, 0))) << x;
    EXPECT_EQ(Pixel(static_cast<int>(x) - 1, 130), 0u) << x;
  }
  BeginFrame();
  hand[1]->Draw();  // the seventh frame commits the move and draws it plainly
  EXPECT_EQ(hand[1]->GetAnimType(), WidgetAnim::None);
  EXPECT_EQ(hand[1]->GetX(), 250);
  EXPECT_EQ(hand[1]->GetAnimCounter(), 2);
  EXPECT_TRUE(NearColour(Pixel(320, 130), ArtColour(kArcCard, 0)));
}

TEST_F(MatchWidgets, TheHandSetsTheCommandModeOfItsStep) {
  struct Row {
    const char* name;
    std::int32_t gameState;
    bool second;
    std::uint8_t fastPhases;
    std::int32_t before, after;
  };
  const Row rows[] = {
      {.name = "draw step", .gameState = 2, .second = false, .fastPhases = 0, .before = 0, .after = 1},
      {.name = "draw step, a mode set",
       .gameState = 2,
       .second = false,
       .fastPhases = 0,
       .before = 5,
       .after = 5},
      {.name = "castle step", .gameState = 3, .second = false, .fastPhases = 0, .before = 0, .after = 2},
      {.name = "summon step", .gameState = 6, .second = false, .fastPhases = 0, .before = 0, .after = 2},
      {.name = "second player's castles",
       .gameState = 3,
       .second = true,
       .fastPhases = 0,
       .before = 3,
       .after = 0},
      {.name = "second player's castles, fast",
       .gameState = 3,
       .second = true,
       .fastPhases = 1,
       .before = 3,
       .after = 3},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    kvrtest::WriteFileBytes("config.dat",
                            std::string("\x01\x01\x01\x00\x00", 5) + static_cast<char>(r.fastPhases));
    data->LoadConfig();
    data->GameState = r.gameState;
    game->SecondPlayerActing = r.second;
    game->CommandMode = r.before;
    pile->Refresh();
    EXPECT_EQ(game->CommandMode, r.after);
  }
}

TEST_F(MatchWidgets, TheCommandMenuFollowsTheUnitThenLinesUpAtTheLeft) {
  CServant& unit = AddServant(true, 2, 3);
  ASSERT_TRUE(MakeCurrent(&unit));
  data->GameState = 7;
  game->CommandMode = CommandModeNo::None;
  Refresh();
  EXPECT_EQ(game->CommandMode, CommandModeNo::MenuOpen);
  for (CCommandMenuWidget* m : menu) FinishAnimation(*m);
  for (int e = 0; e < 4; ++e) {
    SCOPED_TRACE(e);
    EXPECT_FALSE(menu[e]->IsScreenFixed());
    EXPECT_EQ(menu[e]->GetX(), 2 * 70 + 120 + 3 * 80);
    EXPECT_EQ(menu[e]->GetY(), 2 * 40 + 200 - 3 * 40 + e * 32);
  }
  // No skills: both skill entries dimmed, with no name to show.
  EXPECT_EQ(menu[1]->GetState(), WidgetState::Dimmed);
  EXPECT_EQ(menu[1]->GetSkill(), nullptr);

  game->CommandMode = CommandModeNo::Move;
  Refresh();
  for (CCommandMenuWidget* m : menu) FinishAnimation(*m);
  for (int e = 0; e < 4; ++e) {
    SCOPED_TRACE(e);
    EXPECT_TRUE(menu[e]->IsScreenFixed());
    EXPECT_EQ(menu[e]->GetX(), e == 0 ? 30 : 10);
    EXPECT_EQ(menu[e]->GetY(), 160 + e * 32);
  }

  // The computer's unit: the entries fade out and stay hidden.
  unit.side = 0;
  Refresh();
  for (CCommandMenuWidget* m : menu) {
    EXPECT_EQ(m->GetState(), WidgetState::Initial);
    EXPECT_EQ(m->GetAnimType(), WidgetAnim::FadeOut);
  }
  Refresh();
  EXPECT_EQ(menu[0]->GetAnimType(), WidgetAnim::FadeOut);
}

TEST_F(MatchWidgets, TheHeldCardIsDrawnOnceAtTheMouseAndItsSlotStillSettles) {
  data->GameState = 3;
  GiveHand(true, CastleCard());
  game->CommandMode = CommandModeNo::Placing;
  Refresh();
  for (CHandSlotWidget* w : hand) FinishAnimation(*w);
  ASSERT_EQ(hand[0]->GetX(), 150);
  ASSERT_EQ(ClickAt(151, 121), ActionCode::RefreshAll);
  ASSERT_EQ(game->HeldCard, hand[0]);
  Refresh();  // picking up ends the placing mode: the hand slides to its row at the right
  ASSERT_EQ(hand[0]->GetAnimType(), WidgetAnim::Slide);
  const float mouseX = 300, mouseY = 400;
  std::int16_t counter = hand[0]->GetAnimCounter();
  for (int frame = 0; frame < 7; ++frame) {
    SCOPED_TRACE(frame);
    DrawWidgets(mouseX, mouseY);
    DrawHeldCard(game.get(), mouseX, mouseY);
    EXPECT_TRUE(NearColour(Pixel(370, 450), ArtColour(kArcCard, 0)));
    EXPECT_EQ(hand[0]->GetAnimCounter(), frame < 6 ? counter + 2 : 2);
    counter = hand[0]->GetAnimCounter();
  }
  EXPECT_EQ(hand[0]->GetX(), 615);
  EXPECT_EQ(hand[0]->GetY(), 215);
  EXPECT_EQ(hand[0]->GetAnimType(), WidgetAnim::None);
  // Dropped: nothing at the mouse.
  game->HeldCard = nullptr;
  DrawWidgets(mouseX, mouseY);
  DrawHeldCard(game.get(), mouseX, mouseY);
  EXPECT_FALSE(NearColour(Pixel(370, 450), ArtColour(kArcCard, 0)));
}

TEST_F(MatchWidgets, AnOrderLeftFromAnEarlierMatchShowsNowhereOutsideTheUnitActions) {
  // The last match ended while the first ruler was acting; the new match's board puts a
  // ruler on that cell again, and the battle field keeps its order until the next one.
  CServant& ruler = *Side(true).GetRuler();
  ASSERT_TRUE(MakeCurrent(&ruler));
  std::vector<CButton*> strip;
  for (int n = 0; n < 3; ++n) {
    strip.push_back(Add<CButton>(0xD000, static_cast<std::int16_t>(ButtonId::StripFirst + n), 315.0f + 38 * n,
                                 0, kArcSys, 4, true));
  }
  const int px = 100, py = 240;  // the ruler's cell (1, 0) on the map
  const std::uint32_t figure = ArtColour(kArcMapCharactor, 1);
  Refresh();
  FinishAnimation(Cell(1, 0));  // the fade-in of a new board
  for (std::int32_t state : {1, 2, 3, 6}) {
    SCOPED_TRACE(state);
    data->GameState = state;
    Refresh();
    game->DetailCard = nullptr;
    for (CButton* b : strip) b->OnHover();
    EXPECT_EQ(game->DetailCard, nullptr) << "no strip entry gives a unit to show";
    BeginFrame();
    for (CButton* b : strip) b->Draw();
    Cell(1, 0).Draw();
    for (int n = 0; n < 3; ++n) EXPECT_EQ(Pixel(315 + 38 * n + 20, 20), 0u) << "strip entry " << n;
    EXPECT_TRUE(NearColour(Pixel(px + 20, py - 45), figure)) << "no marker over the ruler";
  }
  // In the unit actions the same order is the step's own and shows.
  data->GameState = 7;
  Refresh();
  game->DetailCard = nullptr;
  strip[0]->OnHover();
  EXPECT_EQ(game->DetailCard, &ruler);
  BeginFrame();
  Cell(1, 0).Draw();
  EXPECT_TRUE(NearColour(Pixel(px + 20, py - 45), FadedOver(ArtColour(kArcMap, 9), 170, figure), 3));
}

TEST_F(MatchWidgets, ABoardWithUnitsPicture) {
  GiveHand(true, CastleCard());
  GiveHand(true, ServantCard());
  AddCastle(true, 0, 0, Pattern({{1, 5}, {1, 4}, {0, 4}, {2, 4}}));
  CServant& unit = AddServant(true, 1, 2, 100);
  unit.hp = 50;
  AddServant(false, 2, 7);
  ASSERT_TRUE(MakeCurrent(&unit));
  data->GameState = 7;
  Refresh();
  for (int f = 0; f < 12; ++f) DrawWidgets(Centre(Cell(2, 7)).x, Centre(Cell(2, 7)).y, 0x102030);
  EXPECT_TRUE(Shot("board_cells_with_units.png"));

  // The unit's cell (1, 2) alone, at map (260, 160): its figure (side 1: image 3 x 2 - 1)
  // above the cell, the plate on it, 7 of 12 gauge segments lit below, the marker of the
  // acting unit.
  const std::uint32_t bg = 0x102030;
  BeginFrame(bg);
  Cell(1, 2).Draw();
  const int px = 260, py = 160;
  EXPECT_TRUE(NearColour(Pixel(px + 5, py - 40), ArtColour(kArcMapCharactor, 5)));
  EXPECT_TRUE(NearColour(Pixel(px + 5, py + 10), ArtColour(kArcMap, 10)));
  EXPECT_TRUE(NearColour(Pixel(px + 50, py + 30), ArtColour(kArcMap, 0)));
  EXPECT_TRUE(NearColour(Pixel(px + 50 + 4 * 6 + 1, py + 57), FadedOver(ArtColour(kArcSys, 8), 153, bg), 3));
  EXPECT_TRUE(NearColour(Pixel(px + 50 + 4 * 7 + 1, py + 57), FadedOver(ArtColour(kArcSys, 7), 153, bg), 3));
  EXPECT_TRUE(NearColour(Pixel(px + 20, py - 45),
                         FadedOver(ArtColour(kArcMap, 9), 170, ArtColour(kArcMapCharactor, 5)), 3));
  EXPECT_TRUE(Shot("board_cell_with_unit.png"));
}

}  // namespace
