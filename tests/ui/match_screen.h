/*
 * Extends UiEnv into a match fixture: it registers the board cells, pile, hand slots and menu
 * entries, and sets both rulers up as live, acting units. Helpers create card records, put them
 * into a hand or onto the board, and click a widget at its centre. Records are kept in deques, so
 * pointers given to the game stay valid as more are added. After each board change it calls
 * data->RecalcBoard before any refresh reads the board.
 */
#pragma once
// The match widgets as the match screen builds them (30 board cells, the pile, 8 hand
// slots and 4 command-menu entries) over a field with both rulers on the board, and
// card records to put into the hands.
#include <deque>

#include "game/carddata/castle.h"
#include "game/carddata/servant.h"
#include "game/ui/board_cell.h"
#include "game/ui/command_menu.h"
#include "game/ui/hand_slot.h"
#include "game/ui/match_side.h"
#include "tests/ui/ui_env.h"

namespace kvrtest {

struct MatchScreen : UiEnv {
  CBoardCellWidget* cells[30] = {};
  CHandSlotWidget* pile = nullptr;
  CHandSlotWidget* hand[8] = {};
  CCommandMenuWidget* menu[4] = {};
  std::deque<CServant> servantCards;
  std::deque<CCastle> castleCards;

  explicit MatchScreen(plat::GlyphSource* artGlyphs = nullptr) : UiEnv(artGlyphs) {
    for (int r = 0; r < 3; ++r) {
      for (int c = 0; c < 10; ++c) {
        // Cells are stored column by column at index 3 * col + row, the same index Cell() reads.
        // For example, row 1, column 2 is index 7 and is placed at (70 + 30 + 160, 40 + 200 - 80)
        // = (260, 160).
        cells[3 * c + r] = Add<CBoardCellWidget>(
            static_cast<std::uint16_t>(0x1000 + 3 * (10 - c) + r), static_cast<std::int16_t>(3 * c + r),
            70.0f * r + 30 + 80.0f * c, 40.0f * r + 200 - 40.0f * c, kArcMap, 0, false);
      }
    }
    pile = Add<CHandSlotWidget>(0x9000, CHandSlotWidget::kPileId, 550, 80, kArcCard, 2, true);
    for (int n = 0; n < 8; ++n)
      hand[n] = Add<CHandSlotWidget>(0x9000, static_cast<std::int16_t>(n), 0, 0, kArcCard, 0, true);
    for (int n = 0; n < 4; ++n)
      menu[n] = Add<CCommandMenuWidget>(0x9000, static_cast<std::int16_t>(n), 0, 0, kArcResBox, 6, false);
    for (bool first : {true, false}) {
      CServant& ruler = *Side(first).GetRuler();
      ruler.kind = CardKind::Ruler;
      ruler.flags = CardFlag::Alive | CardFlag::MayAct;
      ruler.baseStats = ruler.stats = {50, 8, 6, 4, 1, 5};
      ruler.hp = 50;
      ruler.imageNo = 1;
    }
    // Recalculated only after both rulers are changed, so the board sees them as alive.
    data->RecalcBoard();
  }

  CBoardCellWidget& Cell(int row, int col) { return *cells[3 * col + row]; }

  const CServant* ServantCard(int mana = 1) {
    // Ids count up from 1 in the order the cards are made; CastleCard numbers its cards the same
    // way.
    CServant& s = servantCards.emplace_back(
        MakeServant(static_cast<std::int32_t>(servantCards.size() + 1), {20, 8, 4, 5, 0, 2}));
    s.manaValue = mana;
    s.imageNo = 2;
    return &s;
  }
  const CCastle* CastleCard(CardPattern territory = {}) {
    CCastle& c = castleCards.emplace_back();
    c.kind = 100;
    c.cardId = static_cast<std::int32_t>(castleCards.size());
    c.name = "castle";
    c.baseStats = c.stats = {30, 0, 5, 1, 1, 1};
    c.hp = 30;
    c.imageNo = 1;
    c.territoryPattern = territory;
    return &c;
  }
  // Draws the card into the side's hand (the scripted generator takes the first card).
  void GiveHand(bool first, const CCard* card) {
    CPlayer& p = Side(first);
    // Emptying both lists leaves this card as the only one DrawCard can take. Anything already in
    // the side's lists is discarded.
    p.mainList.clear();
    p.subList.clear();
    if (card->IsCastle()) {
      p.subList.push_back(static_cast<const CCastle*>(card));
    } else {
      p.mainList.push_back(static_cast<const CServant*>(card));
    }
    p.DrawCard();
  }
  CCastle& AddCastle(bool first, int row, int col, CardPattern territory = {}) {
    // Stores a copy of the new record in the side's castle list. The reference returned points at
    // that copy, not at the entry in castleCards.
    CCastle& c = Side(first).castles.emplace_back(*CastleCard(territory));
    c.side = first ? 1 : 0;
    c.flags = CardFlag::Alive;
    c.SetPosition(static_cast<std::uint8_t>(row), static_cast<std::uint8_t>(col));
    data->RecalcBoard();
    return c;
  }
  void Refresh() { list.RefreshAll(); }
  // The centre of a widget on the screen.
  static ScreenPoint Centre(const CWidget& w) {
    const ScreenPoint p = w.ScreenPos();
    return {p.x + w.GetWidth() / 2, p.y + w.GetHeight() / 2};
  }
  std::int32_t Click(const CWidget& w) {
    const ScreenPoint p = Centre(w);
    return ClickAt(p.x, p.y);
  }
};

}  // namespace kvrtest
