/*
 * Builds lists of widget placements for the deck-construction screen and the match's bars, and
 * turns them into widgets in a test UI environment that draws and saves pictures. Placed rows are
 * plain data. DetailPanel and SkillPanel are shared pieces that DeckScreen and MatchBars append
 * after their own rows. LayoutEnv::Build adds each row as a button or a detail card, then
 * refreshes the list once. The picture methods set the game state and detail card before Build,
 * then draw twelve frames with the mouse at a chosen point before saving a shot.
 */
#pragma once
// The buttons and the detail card laid out as the deck-construction and match screens
// place them, and the pictures of them a person judges.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/carddata/servant.h"
#include "game/ui/button.h"
#include "game/ui/button_ids.h"
#include "game/ui/detail_card.h"
#include "platform/glyph/glyph_source.h"
#include "tests/ui/ui_env.h"

namespace kvrtest::layout {

// fixed and detailCard are the last two positional values, so a row that stops at image is a fixed
// button.
struct Placed {
  std::uint16_t priority;
  std::int16_t id;
  float x, y;
  int archive, image;
  bool fixed = true;
  bool detailCard = false;
};

// The detail panel: bars, the card, its range grid, the skill panel (ids as given;
// `pinned` moves them to the pinned panel of a match).
inline std::vector<Placed> DetailPanel(std::uint16_t priority, bool pinned) {
  // Pinned ids are the unpinned ones moved by ButtonId::PinnedOffset.
  const int shift = pinned ? ButtonId::PinnedOffset : 0;
  // The first row, at (390, 50), has priority 0xF000 and id 19 when pinned, and 0 for both
  // otherwise. The last row is the fixed detail card.
  std::vector<Placed> rows = {
      {pinned ? std::uint16_t{0xF000} : std::uint16_t{0}, static_cast<std::int16_t>(pinned ? 19 : 0), 390, 50,
       kArcDeckMake, 14},
      {priority, static_cast<std::int16_t>(8 + shift), 400, 70, kArcResBox, 6},
      {priority, static_cast<std::int16_t>(17 + shift), 400, 98, kArcResBox, 6},
      {priority, static_cast<std::int16_t>(18 + shift), 400, 126, kArcResBox, 8},
      {priority, static_cast<std::int16_t>(pinned ? 1 : 0), 400, 154, kArcCard, 0, true, true},
  };
  // Four bars in a column at x 640, 28 apart (images 9 to 12), and four buttons in a two-by-two
  // block: n = 3 gives (658, 412).
  for (int n = 0; n < 4; ++n) {
    rows.push_back(
        {priority, static_cast<std::int16_t>(13 + shift + n), 640, 70.0f + 28 * n, kArcResBox, 9 + n});
    rows.push_back({priority, static_cast<std::int16_t>(9 + shift + n), 530.0f + 128 * (n / 2),
                    380.0f + 32 * (n % 2), kArcResBox, 7});
  }
  // The range grid is 3 rows by 11 columns, ids gridFirst + 3c + r, 33 cells in all.
  const int gridFirst = pinned ? ButtonId::PinnedRangeFirst : ButtonId::RangeFirst;
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c <= 10; ++c) {
      // Priority falls by 3 per column plus the row: with base 0xD000, c=0 r=0 gets 0xD000 + 30
      // and c=10 r=2 gets 0xD000 + 2. Each column steps 28 right and 14 up, so c=10 r=0 sits at
      // (700, 200). Cells are fixed only in the pinned panel.
      rows.push_back({static_cast<std::uint16_t>(priority + 3 * (10 - c) + r),
                      static_cast<std::int16_t>(gridFirst + 3 * c + r), 420.0f + 25 * r + 28 * c,
                      340.0f + 14 * r - 14 * c, kArcDeckMake, 18, pinned});
    }
  }
  return rows;
}

// The priority is passed in, so the deck screen places this panel at 0xD000 and the match places
// it at 0xF014.
inline std::vector<Placed> SkillPanel(std::uint16_t priority) {
  return {{priority, 31, 150, 510, kArcResBox, 6},
          {priority, 33, 150, 538, kArcResBox, 6},
          {priority, 32, 150, 566, kArcResBox, 6},
          {priority, 34, 278, 510, kArcResBox, 13}};
}

// Tabs, backgrounds and page buttons first, then the unpinned detail panel and the skill panel,
// both at 0xD000.
inline std::vector<Placed> DeckScreen() {
  std::vector<Placed> rows = {
      {0x9000, 45, 0, 0, kArcDeckMake, 3, false},
      {0x9000, 47, 160, 0, kArcDeckMake, 5, false},
      {0x9000, 48, 320, 0, kArcDeckMake, 6, false},
      {0x9000, 49, 480, 0, kArcDeckMake, 7, false},
      {0x9000, 46, 640, 0, kArcDeckMake, 4, false},
      {0x1000, 0, 0, 40, kArcDeckMake, 15, false},
      {0x1000, 0, 180, 50, kArcDeckMake, 16, false},
      {0x9000, 39, 170, 65, kArcDeckMake, 25, false},
      {0x9000, 38, 250, 40, kArcDeckMake, 10, false},
      {0x9000, 37, 250, 440, kArcDeckMake, 12, false},
      {0xB000, 0, 0, 472, kArcBg, 0},
      {0xB000, 0, 400, 472, kArcBg, 1},
      {0xB000, 43, 132, 472, kArcDeckMake, 51},
      {0xB000, 44, 168, 472, kArcDeckMake, 52},
  };
  // Twelve buttons, ids 54 to 65, 36 apart from x 252, with images 26, 28 and on up to 48: n = 11
  // sits at x 648.
  for (int n = 0; n < 12; ++n) {
    rows.push_back(
        {0xB000, static_cast<std::int16_t>(54 + n), 252.0f + 36 * n, 473, kArcDeckMake, 26 + 2 * n});
  }
  for (const Placed& p : DetailPanel(0xD000, false)) rows.push_back(p);
  for (const Placed& p : SkillPanel(0xD000)) rows.push_back(p);
  return rows;
}

inline std::vector<Placed> MatchBars() {
  std::vector<Placed> rows = {
      {0x6000, 1, 140, 460, kArcResBox, 0}, {0x5FFF, 0, 640, 460, kArcResBox, 1},
      {0x6000, 2, 140, 400, kArcResBox, 2}, {0x5FFF, 0, 640, 400, kArcResBox, 3},
      {0xD000, 8, 140, 510, kArcResBox, 6}, {0xD000, 17, 140, 538, kArcResBox, 6},
      {0xB000, 0, 0, 472, kArcBg, 0},       {0xB000, 0, 400, 472, kArcBg, 1},
      {0xD000, 7, 250, 0, kArcSys, 0},      {0xD000, 40, 0, 0, kArcSys, 9},
      {0xD000, 41, 0, 50, kArcSys, 13},     {0xD000, 42, 120, 50, kArcSys, 14},
  };
  // Thirty buttons, ids 78 to 107, 22 apart, the last at x 773.
  for (int n = 0; n < 30; ++n) {
    rows.push_back({0x6000, static_cast<std::int16_t>(78 + n), 135.0f + 22 * n, 445, kArcResBox, 14});
  }
  // Twelve id-0 pieces at fixed x positions along y 440.
  for (float x : {142, 230, 274, 340, 406, 450, 472, 516, 582, 648, 692, 780}) {
    rows.push_back({0x6000, 0, x, 440, kArcSys, 18});
  }
  // These bars sit in two columns of two: n = 3 gives (401, 538) for the bar and (662, 542) for
  // the button.
  for (int n = 0; n < 4; ++n) {
    rows.push_back({0xD000, static_cast<std::int16_t>(13 + n), 273.0f + 128 * (n / 2), 510.0f + 28 * (n % 2),
                    kArcResBox, 9 + n});
    rows.push_back({0xD000, static_cast<std::int16_t>(9 + n), 534.0f + 128 * (n / 2), 510.0f + 32 * (n % 2),
                    kArcResBox, 7});
  }
  // Twelve ids, 66 to 77, across the top, 38 apart from 315, the last at x 733.
  for (int n = 0; n < 12; ++n) {
    rows.push_back({0xD000, static_cast<std::int16_t>(66 + n), 315.0f + 38 * n, 0, kArcSys, 19});
  }
  // The skill panel is appended first, then the pinned detail panel, both with priorities from
  // 0xF000 up.
  for (const Placed& p : SkillPanel(0xF014)) rows.push_back(p);
  for (const Placed& p : DetailPanel(0xF000, true)) rows.push_back(p);
  return rows;
}

struct LayoutEnv : UiEnv {
  explicit LayoutEnv(plat::GlyphSource* artGlyphs) : UiEnv(artGlyphs) {}

  CServant knight;
  CSkill arrow, flight;

  // Every row is added in order; the whole list is refreshed once, after the last one.
  void Build(const std::vector<Placed>& rows) {
    for (const Placed& p : rows) {
      if (p.detailCard) {
        Add<CDetailCardWidget>(p.priority, p.id, p.x, p.y, p.archive, p.image, p.fixed);
      } else {
        Add<CButton>(p.priority, p.id, p.x, p.y, p.archive, p.image, p.fixed);
      }
    }
    list.RefreshAll();
  }

  // A servant with one magic skill of two uses and one physical nature. The skill's range covers
  // columns 6 to 8 of the second pattern row; the move pattern covers columns 4 and 6 of that row
  // plus cell 5 of the first.
  void MakeKnight() {
    arrow.name = "炎の矢";
    arrow.text = "前方の敵一体に魔法の炎を放つ。火の元素を一つ使う。";
    arrow.attribute = SkillAttribute::Magic;
    arrow.maxUses = 2;
    for (int c : {6, 7, 8}) arrow.rangePattern[static_cast<std::size_t>(kPatternCols + c)] = 1;
    flight.name = "飛行";
    flight.attribute = SkillAttribute::Physical;
    knight.name = "見張りの騎士";
    knight.kind = 12;
    knight.imageNo = 2;
    knight.manaValue = 4;
    knight.elements = {1, 2, 0, 0, 0, 1};
    knight.stats = {12, 7, 4, 6, 2, 1};
    knight.holdPoints = 2;
    knight.deathPoints = 1;
    knight.skills = {&arrow, nullptr};
    knight.natures = {&flight, nullptr};
    for (int c : {4, 6}) knight.movePattern[static_cast<std::size_t>(kPatternCols + c)] = 1;
    knight.movePattern[static_cast<std::size_t>(5)] = 1;
  }

  // The sample set's longest name, and values whose gauges run past the number's place.
  void MakeLongNamedRuler() {
    // Starts from the knight, then changes the name, kind and stats, keeping skills, natures and
    // patterns.
    MakeKnight();
    knight.name = "暁の騎士王レオニス";
    knight.kind = CardKind::Ruler;
    knight.stats = {30, 13, 99, 12, 0, 0};
  }

  // The detail bars of the card under the mouse, on the screen built in `gameState`.
  void HoverBarsPicture(std::int32_t gameState, const std::vector<Placed>& rows, const std::string& shot) {
    // The same setup as DeckScreenPicture, but for any state and rows, with the mouse at (-100,
    // -100), outside the 800 by 600 picture.
    data->GameState = gameState;
    game->DeckTab = DeckTabNo::Servants;
    game->ListPageSize = 18;
    data->ResetDecksForNewGame();
    game->DetailCard = &knight;
    Build(rows);
    for (int f = 0; f < 12; ++f) DrawWidgets(-100, -100, 0x202020);
    EXPECT_TRUE(Shot(shot));
  }

  void DeckScreenPicture(const std::string& shot) {
    MakeKnight();
    data->GameState = GameStateNo::DeckConstruction;
    game->DeckTab = DeckTabNo::Servants;
    game->ListPageSize = 18;
    data->ResetDecksForNewGame();
    game->DetailCard = &knight;
    Build(DeckScreen());
    // DetailSkill is cleared before each frame, so the check after the loop shows the last frame's
    // drawing set it again.
    for (int f = 0; f < 12; ++f) {
      game->DetailSkill = nullptr;
      // The mouse rests on the skill-0 bar, which shows the skill and its range.
      DrawWidgets(535, 385, 0x202020);
    }
    EXPECT_EQ(game->DetailSkill, &arrow);
    EXPECT_TRUE(Shot(shot));
  }

  void MatchPicture(const std::string& shot) {
    MakeKnight();
    // Three rulers on row 1: the first side's at columns 1 and 4, the other side's at column 8.
    for (auto [first, col] : {std::pair{true, 1}, std::pair{true, 4}, std::pair{false, 8}}) {
      AddServant(first, 1, col).kind = CardKind::Ruler;
    }
    CServant& a = AddServant(true, 0, 3);
    CServant& b = AddServant(false, 2, 6);
    b.imageNo = 1;
    // The board is recalculated after every servant is placed and before the current unit is
    // chosen.
    data->RecalcBoard();
    data->GameState = GameStateNo::UnitActions;
    ASSERT_TRUE(MakeCurrent(&a));
    game->DetailCard = &knight;
    game->DetailPinned = true;
    Build(MatchBars());
    for (int f = 0; f < 12; ++f) {
      game->DetailSkill = nullptr;
      DrawWidgets(255, 5, 0x202020);  // over the end-step button
    }
    EXPECT_TRUE(Shot(shot));
  }
};

}  // namespace kvrtest::layout
