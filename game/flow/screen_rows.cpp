/*
 * Turns constant row, grid and tile descriptions into widgets on the game's WidgetList. AddRows,
 * AddGrid and AddTiles work out each widget's id, position, priority and image. They pass these to
 * Add, which makes the widget for its kind, initialises it with the game's image, and inserts it.
 * A widget whose allocation fails, or whose kind is not handled, is skipped silently.
 */
#include "game/flow/screen_rows.h"

#include <new>

#include "game/flow/game.h"
#include "game/ui/board_cell.h"
#include "game/ui/button.h"
#include "game/ui/command_menu.h"
#include "game/ui/deck_entry_widget.h"
#include "game/ui/detail_card.h"
#include "game/ui/hand_slot.h"
#include "game/ui/list_row.h"
#include "game/ui/result_card.h"

namespace {

// The nothrow new gives null on allocation failure; an unhandled kind also gives null.
CWidget* MakeWidget(WidgetKind kind) {
  switch (kind) {
    case WidgetKind::Button: return new (std::nothrow) CButton;
    case WidgetKind::DetailCard: return new (std::nothrow) CDetailCardWidget;
    case WidgetKind::BoardCell: return new (std::nothrow) CBoardCellWidget;
    case WidgetKind::HandSlot: return new (std::nothrow) CHandSlotWidget;
    case WidgetKind::CommandMenu: return new (std::nothrow) CCommandMenuWidget;
    case WidgetKind::DeckList: return new (std::nothrow) CDeckListWidget;
    case WidgetKind::PoolList: return new (std::nothrow) CPoolListWidget;
    case WidgetKind::DeckEntry: return new (std::nothrow) CDeckEntryWidget;
    case WidgetKind::ResultCard: return new (std::nothrow) CResultCardWidget;
  }
  return nullptr;
}

void Add(kvrCGame& game, WidgetKind kind, std::uint16_t priority, int id, float x, float y, ArchiveNo archive,
         int image, bool fixed) {
  CWidget* w = MakeWidget(kind);
  if (!w) return;
  // The id is narrowed to 16 bits, and the fixed flag becomes 1 or 0.
  w->Init(&game.WidgetList, priority, static_cast<std::int16_t>(id), x, y, game.GetImage(archive, image),
          fixed ? 1 : 0);
  game.WidgetList.Insert(w);
}

}  // namespace

// Item n is at column n % wrap and block n / wrap. For example, with wrap 4, n = 5 is at (x + ax +
// bx, y + ay + by) and takes id + 5 and image + 5·imageStep. The wrap must be non-zero for any row
// with a count.
void AddRows(kvrCGame& game, std::span<const WidgetRow> rows) {
  for (const WidgetRow& r : rows) {
    for (int n = 0; n < r.count; ++n) {
      const auto a = static_cast<float>(n % r.wrap);
      const auto b = static_cast<float>(n / r.wrap);
      Add(game, r.kind, r.priority, r.id + n, r.x + r.ax * a + r.bx * b, r.y + r.ay * a + r.by * b, r.archive,
          r.image + r.imageStep * n, r.fixed);
    }
  }
}

// The grid always has 3 rows. Lower columns get higher priority, three steps per column.
void AddGrid(kvrCGame& game, const GridRow& g) {
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < g.cols; ++c) {
      const auto fr = static_cast<float>(r);
      const auto fc = static_cast<float>(c);
      Add(game, g.kind, static_cast<std::uint16_t>(g.priority + 3 * (10 - c) + r), g.id + 3 * c + r,
          g.x + g.xr * fr + g.xc * fc, g.y + g.yr * fr + g.yc * fc, g.archive, g.image, g.fixed);
    }
  }
}

// Both ranges are inclusive, with 128 px tiles; tile (2, 1) lands at (256, 128). Every tile uses
// image 17 of kArcDeckMake, with priority 0, id 0 and a scrolling position.
void AddTiles(kvrCGame& game, const TileRange& t) {
  for (int j = t.firstJ; j <= t.lastJ; ++j) {
    for (int i = t.firstI; i <= t.lastI; ++i)
      Add(game, WidgetKind::Button, 0, 0, 128.0f * static_cast<float>(i), 128.0f * static_cast<float>(j),
          kArcDeckMake, 17, false);
  }
}
