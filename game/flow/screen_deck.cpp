// The deck-construction screen of the selected deck slot, by the current tab.
#include "game/flow/game.h"
#include "game/flow/screen_rows.h"

namespace {

using enum WidgetKind;

// The top row: five buttons 160 px apart, then two more below them.
constexpr WidgetRow kTop[] = {
    Btn(0x9000, 45, 0, 0, kArcDeckMake, 3, kMap),    Btn(0x9000, 47, 160, 0, kArcDeckMake, 5, kMap),
    Btn(0x9000, 48, 320, 0, kArcDeckMake, 6, kMap),  Btn(0x9000, 49, 480, 0, kArcDeckMake, 7, kMap),
    Btn(0x9000, 46, 640, 0, kArcDeckMake, 4, kMap),  Btn(0x1000, 0, 0, 40, kArcDeckMake, 15, kMap),
    Btn(0x1000, 0, 180, 50, kArcDeckMake, 16, kMap),
};

// The servant and castle tabs: a page of the deck and a page of the pool, with
// the deck list's page buttons.
constexpr WidgetRow kPagedLists[] = {
    Line(One(DeckList, 0x9000, 0, 10, 70, kArcDeckMake, 0, kMap), 18, 0, 20),
    Line(One(PoolList, 0x9000, 0, 220, 70, kArcDeckMake, 0, kMap), 18, 0, 20),
    Btn(0x9000, 36, 8, 40, kArcDeckMake, 10, kMap),
    Btn(0x9000, 35, 8, 440, kArcDeckMake, 12, kMap),
};

// The ruler tab: the deck holds one ruler.
constexpr WidgetRow kRulerLists[] = {
    One(DeckList, 0x9000, 0, 10, 70, kArcDeckMake, 0, kMap),
    Line(One(PoolList, 0x9000, 0, 220, 70, kArcDeckMake, 0, kMap), 18, 0, 20),
};

// The detail panel and its controls, drawn in fixed screen position.
constexpr WidgetRow kPanels[] = {
    Btn(0x9000, 39, 170, 65, kArcDeckMake, 25, kMap),
    Btn(0x9000, 38, 250, 40, kArcDeckMake, 10, kMap),
    Btn(0x9000, 37, 250, 440, kArcDeckMake, 12, kMap),
    Btn(0, 0, 390, 50, kArcDeckMake, 14, kFixed),
    Btn(0xD000, 8, 400, 70, kArcResBox, 6, kFixed),
    Btn(0xD000, 17, 400, 98, kArcResBox, 6, kFixed),
    Btn(0xD000, 18, 400, 126, kArcResBox, 8, kFixed),
    One(DetailCard, 0xD000, 0, 400, 154, kArcCard, 0, kFixed),
    Line(Btn(0xD000, 13, 640, 70, kArcResBox, 9, kFixed), 4, 0, 28, 1),
    Blocks(Btn(0xD000, 9, 530, 380, kArcResBox, 7, kFixed), 4, 2, 0, 32, 128, 0),
};

// The bottom frame and its buttons, also in fixed position.
constexpr WidgetRow kBottom[] = {
    Btn(0xD000, 31, 150, 510, kArcResBox, 6, kFixed),
    Btn(0xD000, 33, 150, 538, kArcResBox, 6, kFixed),
    Btn(0xD000, 32, 150, 566, kArcResBox, 6, kFixed),
    Btn(0xD000, 34, 278, 510, kArcResBox, 13, kFixed),
    Btn(0xB000, 0, 0, 472, kArcBg, 0, kFixed),
    Btn(0xB000, 0, 400, 472, kArcBg, 1, kFixed),
    Btn(0xB000, 43, 132, 472, kArcDeckMake, 51, kFixed),
    Btn(0xB000, 44, 168, 472, kArcDeckMake, 52, kFixed),
    Line(Btn(0xB000, 54, 252, 473, kArcDeckMake, 26, kFixed), 12, 36, 0, 2),
};

// Matches the 18 rows of each list Line above, so one page fills one column of rows.
constexpr int kPageRows = 18;

}  // namespace

// Clears the screen and adds the rows in this order: tiles, top row, the lists of the current tab,
// panels, detail grid, bottom. Tabs other than 1, 5 and 9 get no list widgets.
void kvrCGame::BuildDeckScreen() {
  WidgetList.Clear();
  // With no selected deck, the card lists and tallies are left as they were.
  if (CDeckEntry* deck = GameData.GetSelectedDeck()) {
    GameData.GetCollection().BuildCardLists(*deck, 1, 0);
    deck->RebuildTallies();
  }
  // Both lists open on their first page.
  PoolListOffset = 0;
  DeckListOffset = 0;
  ListPageSize = kPageRows;
  AddTiles(*this, kMenuTiles);
  AddRows(*this, kTop);
  if (DeckTab == 1 || DeckTab == 5) AddRows(*this, kPagedLists);
  if (DeckTab == 9) AddRows(*this, kRulerLists);
  AddRows(*this, kPanels);
  AddGrid(*this, DetailRange(0xD000, 108, kMap));
  AddRows(*this, kBottom);
  RefreshWidgets();
}
