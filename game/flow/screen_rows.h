#pragma once
// A screen is a table of rows; one loop turns the rows into widgets. A row may
// stand for a run of widgets: widget n of the run (n from 0) has
//   id    = id + n,          image = image + imageStep * n,
//   x     = x + ax * (n % wrap) + bx * (n / wrap),
//   y     = y + ay * (n % wrap) + by * (n / wrap).
#include <cstdint>
#include <span>

#include "game/resource/resource.h"

class kvrCGame;

enum class WidgetKind : std::uint8_t {
  Button,
  DetailCard,
  BoardCell,
  HandSlot,
  CommandMenu,
  DeckList,
  PoolList,
  DeckEntry,
  ResultCard,
};

// A row's `fixed`: drawn at its screen position, or on the map, moving with its scroll.
inline constexpr bool kFixed = true;
inline constexpr bool kMap = false;

struct WidgetRow {
  WidgetKind kind = WidgetKind::Button;
  std::uint16_t priority = 0;
  std::int16_t id = 0;
  float x = 0;
  float y = 0;
  ArchiveNo archive = kArcDeckMake;
  std::int16_t image = 0;
  bool fixed = false;
  int count = 1;
  int wrap = 1 << 20;
  float ax = 0, ay = 0, bx = 0, by = 0;
  std::int16_t imageStep = 0;
};

// Rows as the tables read: one widget, or a run of `count` built from one.
constexpr WidgetRow One(WidgetKind kind, std::uint16_t priority, std::int16_t id, float x, float y,
                        ArchiveNo archive, std::int16_t image, bool fixed) {
  return {.kind = kind,
          .priority = priority,
          .id = id,
          .x = x,
          .y = y,
          .archive = archive,
          .image = image,
          .fixed = fixed};
}
constexpr WidgetRow Btn(std::uint16_t priority, std::int16_t id, float x, float y, ArchiveNo archive,
                        std::int16_t image, bool fixed) {
  return One(WidgetKind::Button, priority, id, x, y, archive, image, fixed);
}
// A straight run: each widget (dx, dy) on from the one before.
constexpr WidgetRow Line(WidgetRow r, int count, float dx, float dy, std::int16_t imageStep = 0) {
  r.count = count;
  r.ax = dx;
  r.ay = dy;
  r.imageStep = imageStep;
  return r;
}
// A run in blocks of `wrap`: (ax, ay) on within a block, (bx, by) on per block.
constexpr WidgetRow Blocks(WidgetRow r, int count, int wrap, float ax, float ay, float bx, float by,
                           std::int16_t imageStep = 0) {
  r.count = count;
  r.wrap = wrap;
  r.ax = ax;
  r.ay = ay;
  r.bx = bx;
  r.by = by;
  r.imageStep = imageStep;
  return r;
}

// A 3-row isometric grid of `cols` columns, rows outer and columns inner: the cell
// (r, c) has id id + 3c + r, priority priority + 3 (10 - c) + r and position
// (x + xr r + xc c, y + yr r + yc c), so cells further back are drawn first.
struct GridRow {
  WidgetKind kind = WidgetKind::Button;
  std::uint16_t priority = 0;
  std::int16_t id = 0;
  int cols = 10;
  float x = 0, xr = 0, xc = 0;
  float y = 0, yr = 0, yc = 0;
  ArchiveNo archive = kArcDeckMake;
  std::int16_t image = 0;
  bool fixed = false;
};

// A detail panel's 3 x 11 range grid: the cells its card's skill reaches.
constexpr GridRow DetailRange(std::uint16_t priority, std::int16_t id, bool fixed) {
  return {.kind = WidgetKind::Button,
          .priority = priority,
          .id = id,
          .cols = 11,
          .x = 420,
          .xr = 25,
          .xc = 28,
          .y = 340,
          .yr = 14,
          .yc = -14,
          .archive = kArcDeckMake,
          .image = 18,
          .fixed = fixed};
}

// Background tiles of deckmake2 17 at (128 i, 128 j).
struct TileRange {
  int firstI, lastI, firstJ, lastJ;
};
inline constexpr TileRange kMenuTiles{0, 6, 0, 3};
inline constexpr TileRange kMapTiles{-5, 9, -8, 5};

// The match and result screens share the detail bar of the card under the mouse
// and the panel of the pinned card.
inline constexpr WidgetRow kDetailBar[] = {
    Btn(0xD000, 8, 140, 510, kArcResBox, 6, kFixed),
    Btn(0xD000, 17, 140, 538, kArcResBox, 6, kFixed),
    Blocks(Btn(0xD000, 13, 273, 510, kArcResBox, 9, kFixed), 4, 2, 0, 28, 128, 0, 1),
    Blocks(Btn(0xD000, 9, 534, 510, kArcResBox, 7, kFixed), 4, 2, 0, 32, 128, 0),
};
inline constexpr WidgetRow kPinnedDetail[] = {
    Btn(0xF000, 19, 390, 50, kArcDeckMake, 14, kFixed),
    Btn(0xF000, 20, 400, 70, kArcResBox, 6, kFixed),
    Btn(0xF000, 29, 400, 98, kArcResBox, 6, kFixed),
    Btn(0xF000, 30, 400, 126, kArcResBox, 8, kFixed),
    One(WidgetKind::DetailCard, 0xF000, 1, 400, 154, kArcCard, 0, kFixed),
    Line(Btn(0xF000, 25, 640, 70, kArcResBox, 9, kFixed), 4, 0, 28, 1),
    Blocks(Btn(0xF000, 21, 530, 380, kArcResBox, 7, kFixed), 4, 2, 0, 32, 128, 0),
};

void AddRows(kvrCGame& game, std::span<const WidgetRow> rows);
void AddGrid(kvrCGame& game, const GridRow& grid);
void AddTiles(kvrCGame& game, const TileRange& tiles);
