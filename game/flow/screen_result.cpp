// The result screen: the rewards of the match and the detail panel.
#include "game/flow/game.h"
#include "game/flow/screen_rows.h"

namespace {

using enum WidgetKind;

constexpr WidgetRow kRows[] = {
    Btn(0x9000, 46, 0, 0, kArcDeckMake, 3, kMap),
    Blocks(One(ResultCard, 0xB000, 0, 30, 80, kArcCard, 0, kFixed), 30, 8, 90, 0, 0, 100),
};

constexpr WidgetRow kFrames[] = {
    Btn(0xB000, 0, 0, 472, kArcBg, 0, kFixed),
    Btn(0xB000, 0, 400, 472, kArcBg, 1, kFixed),
};

}  // namespace

void kvrCGame::BuildResultScreen() {
  WidgetList.Clear();
  AddTiles(*this, kMenuTiles);
  AddRows(*this, kRows);
  AddRows(*this, kDetailBar);
  AddRows(*this, kFrames);
  AddRows(*this, kPinnedDetail);
  RefreshWidgets();
}
