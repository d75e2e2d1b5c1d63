// The match screen.
#include "game/flow/game.h"
#include "game/flow/screen_rows.h"

namespace {

using enum WidgetKind;

// AddGrid lays out 3 rows of 10 columns, 30 cells in all. Cell (r, c) sits at (30 + 70r + 80c, 200
// + 40r − 40c), which CentreOn mirrors. Priority is 0x1000 + 3·(10 − c) + r and id is 3c + r; for
// example, (1, 2) is at (260, 160) with priority 0x1019 and id 7.
constexpr GridRow kBoard{.kind = BoardCell,
                         .priority = 0x1000,
                         .id = 0,
                         .cols = 10,
                         .x = 30,
                         .xr = 70,
                         .xc = 80,
                         .y = 200,
                         .yr = 40,
                         .yc = -40,
                         .archive = kArcMap,
                         .image = 0,
                         .fixed = kMap};

// The hand slots, the two button panels and the fixed status markers along y = 440.
constexpr WidgetRow kRows[] = {
    One(HandSlot, 0x9000, 100, 550, 80, kArcCard, 2, kFixed),
    Line(One(HandSlot, 0x9000, 0, 0, 0, kArcCard, 0, kFixed), 8, 0, 0),
    Btn(0x6000, 1, 140, 460, kArcResBox, 0, kFixed),
    Btn(0x5FFF, 0, 640, 460, kArcResBox, 1, kFixed),
    Btn(0x6000, 2, 140, 400, kArcResBox, 2, kFixed),
    Btn(0x5FFF, 0, 640, 400, kArcResBox, 3, kFixed),
    Line(Btn(0x6000, 78, 135, 445, kArcResBox, 14, kFixed), 30, 22, 0),
    Btn(0x6000, 0, 142, 440, kArcSys, 18, kFixed),
    Btn(0x6000, 0, 230, 440, kArcSys, 18, kFixed),
    Btn(0x6000, 0, 274, 440, kArcSys, 18, kFixed),
    Btn(0x6000, 0, 340, 440, kArcSys, 18, kFixed),
    Btn(0x6000, 0, 406, 440, kArcSys, 18, kFixed),
    Btn(0x6000, 0, 450, 440, kArcSys, 18, kFixed),
    Btn(0x6000, 0, 472, 440, kArcSys, 18, kFixed),
    Btn(0x6000, 0, 516, 440, kArcSys, 18, kFixed),
    Btn(0x6000, 0, 582, 440, kArcSys, 18, kFixed),
    Btn(0x6000, 0, 648, 440, kArcSys, 18, kFixed),
    Btn(0x6000, 0, 692, 440, kArcSys, 18, kFixed),
    Btn(0x6000, 0, 780, 440, kArcSys, 18, kFixed),
};

// After the detail bar.
constexpr WidgetRow kLowerRows[] = {
    Btn(0xF014, 31, 150, 510, kArcResBox, 6, kFixed),
    Btn(0xF014, 33, 150, 538, kArcResBox, 6, kFixed),
    Btn(0xF014, 32, 150, 566, kArcResBox, 6, kFixed),
    Btn(0xF014, 34, 278, 510, kArcResBox, 13, kFixed),
    Btn(0xB000, 0, 0, 472, kArcBg, 0, kFixed),
    Btn(0xB000, 0, 400, 472, kArcBg, 1, kFixed),
    Btn(0xD000, 7, 250, 0, kArcSys, 0, kFixed),
    Line(Btn(0xD000, 66, 315, 0, kArcSys, 19, kFixed), 12, 38, 0),
    Btn(0xD000, 40, 0, 0, kArcSys, 9, kFixed),
    Btn(0xD000, 41, 0, 50, kArcSys, 13, kFixed),
    Btn(0xD000, 42, 120, 50, kArcSys, 14, kFixed),
    Line(One(CommandMenu, 0x9000, 0, 0, 0, kArcResBox, 6, kMap), 4, 0, 0),
};

}  // namespace

// The font's glyphs are released before the widgets are rebuilt. The pinned detail and its grid
// are added after the lower rows.
void kvrCGame::BuildMapScreen() {
  Font.ReleaseGlyphs();
  WidgetList.Clear();
  AddTiles(*this, kMapTiles);
  AddGrid(*this, kBoard);
  AddRows(*this, kRows);
  AddRows(*this, kDetailBar);
  AddRows(*this, kLowerRows);
  AddRows(*this, kPinnedDetail);
  AddGrid(*this, DetailRange(0xF000, 141, kFixed));
  RefreshWidgets();
}
