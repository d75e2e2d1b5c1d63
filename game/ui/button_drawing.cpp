// What a button draws over its body image, and the display states its drawing decides.
#include <cstdio>

#include "game/carddata/castle.h"
#include "game/carddata/servant.h"
#include "game/gamedata/game_data_holder.h"
#include "game/resource/resource.h"
#include "game/ui/button.h"
#include "game/ui/button_ids.h"

namespace {

bool In(int id, int first, int last) { return id >= first && id <= last; }

// Game states 0 to 7 are the steps of a match; deck construction (10) and the later screens fall
// outside.
bool InMatch(std::int32_t gameState) { return gameState >= 0 && gameState <= GameStateNo::LastMatchStep; }

// Stat bars start 38 pixels into the bar and step 6: a stat of 3 draws at 38, 44 and 50.
constexpr float kStatBarStep = 6;
constexpr float kStatBarLeft = 38;
// Element pips step 10 from -5: the fourth pip overall sits at 25.
constexpr float kPipStep = 10;

}  // namespace

// Besides drawing, several branches set the display state themselves: status, bars, panels, step
// picture, acting marks, land and grids. A missing app or game draws nothing.
void CButton::DrawOverlay(std::uint8_t alpha) {
  kvrCResource* game = GetOwnerApp();
  CGameData* data = GetOwnerGame();
  if (!game || !data) return;
  const int id = GetId();
  const ScreenPoint p = ScreenPos();
  if (id == ButtonId::FirstStatus || id == ButtonId::SecondStatus) {
    DrawStatusBar(alpha);
  } else if (In(id, ButtonId::DetailFirst, ButtonId::PinnedLast)) {
    DrawDetailBar(alpha);
  } else if (In(id, ButtonId::SkillName, ButtonId::SkillText)) {
    DrawSkillPanel(alpha);
  } else if (id == ButtonId::DeckCounter) {
    DrawDeckCounter(alpha);
  } else if (id == ButtonId::StepPicture) {
    // The step picture is always shown; in states other than the four match steps it keeps
    // whatever image it had.
    SetState(WidgetState::Shown);
    int picture = -1;
    switch (data->GameState) {
      case GameStateNo::Draw: picture = 9; break;
      case GameStateNo::Castles: picture = 10; break;
      case GameStateNo::Summon: picture = 11; break;
      case GameStateNo::UnitActions: picture = 12; break;
      default: break;
    }
    if (picture >= 0) SetImage(ArchiveImage(kArcSys, picture));
  } else if (id == ButtonId::FirstActing) {
    SetState(game->SecondPlayerActing ? WidgetState::OverlayOnly : WidgetState::Shown);
  } else if (id == ButtonId::SecondActing) {
    SetState(game->SecondPlayerActing ? WidgetState::Shown : WidgetState::OverlayOnly);
  } else if (id == ButtonId::BasicRules) {
    DrawImage(kArcSys, 17, p.x + 165, p.y + 5, alpha);
  } else if (In(id, ButtonId::StripFirst, ButtonId::StripLast)) {
    DrawStrip(alpha);
  } else if (In(id, ButtonId::LandFirst, ButtonId::LandLast)) {
    DrawLandBar(alpha);
  } else if (In(id, ButtonId::RangeFirst, ButtonId::PinnedRangeLast)) {
    DrawRangeGrid(alpha);
  } else if (In(id, ButtonId::SortFirst, ButtonId::SortLast)) {
    // Sort and filter buttons draw their overlay only when not selected; the image index follows
    // the id as 2 x id - 81, so id 54 uses 27 and id 65 uses 49.
    if (data->GetCollection().GetSortKey() != id - ButtonId::SortFirst + 1) {
      DrawImage(kArcDeckMake, 2 * id - 81, p.x, p.y, alpha);
    }
  } else if (In(id, ButtonId::FilterFirst, ButtonId::FilterLast)) {
    if (!(data->GetCollection().GetFilterFlags() & (1u << (id - ButtonId::FilterFirst)))) {
      DrawImage(kArcDeckMake, 2 * id - 81, p.x, p.y, alpha);
    }
  }
}

// Draws one player's row, the first player's 10 pixels down and the second's 20. It shows the six
// element resources at 130, 180 and on to 380, then the score out of 10. Next come castles against
// the limit that CastleLimitForLand gives for the player's land, then the land size.
void CButton::DrawStatusBar(std::uint8_t alpha) {
  CGameData* data = GetOwnerGame();
  const bool first = GetId() == ButtonId::FirstStatus;
  const CPlayer& player = first ? data->GetFirstPlayer() : data->GetSecondPlayer();
  const int land = first ? data->GetFirstLandSize() : data->GetSecondLandSize();
  const ScreenPoint p = ScreenPos();
  const float y = p.y + (first ? 10.0f : 20.0f);
  char text[32];
  auto number = [&](float dx, int value) {
    std::snprintf(text, sizeof text, "%d", value);
    DrawTextAt(text, p.x + dx, y, alpha);
  };
  number(35, player.GetMana());
  number(80, player.GetIncome());
  for (int e = 0; e < 6; ++e) number(130.0f + 50.0f * static_cast<float>(e), player.GetElementResource(e));
  std::snprintf(text, sizeof text, "%d/10", player.GetScore());
  DrawTextAt(text, p.x + 418, y, alpha);
  std::snprintf(text, sizeof text, "%d/%d", player.GetCastleCount(), CBattleField::CastleLimitForLand(land));
  DrawTextAt(text, p.x + 480, y, alpha);
  number(535, land);
  SetState(WidgetState::Shown);
}

// Checks run in order. Pinned bars hide while nothing is pinned. During a match, unpinned bars
// hide while a detail is pinned or a skill is shown. Without a detail card a bar hides; otherwise
// it draws its content. A bar that gets past the early returns is forced shown on the deck
// construction screen, even with no card.
void CButton::DrawDetailBar(std::uint8_t alpha) {
  const kvrCResource* game = GetOwnerApp();
  const std::int32_t gameState = GetOwnerGame()->GameState;
  const int id = GetId();
  const bool pinnedBar = id >= ButtonId::PinnedFrame;
  if (pinnedBar && !game->DetailPinned) {
    SetState(WidgetState::OverlayOnly);
    return;
  }
  if (!pinnedBar && InMatch(gameState) && (game->DetailPinned || game->DetailSkill)) {
    SetState(WidgetState::OverlayOnly);
    return;
  }
  if (!game->DetailCard) {
    SetState(WidgetState::OverlayOnly);
  } else {
    SetState(WidgetState::Shown);
    // The pinned frame has no content; pinned bars 20 to 30 reuse the unpinned layout 12 lower, so
    // id 20 draws the name like id 8.
    if (id != ButtonId::PinnedFrame) DrawDetailContent(pinnedBar ? id - ButtonId::PinnedOffset : id, alpha);
  }
  if (gameState == GameStateNo::DeckConstruction) SetState(WidgetState::Shown);
}

// bar is an unpinned id from 8 to 18; DetailCard must be set, which DrawDetailBar checks before
// calling.
void CButton::DrawDetailContent(int bar, std::uint8_t alpha) {
  const CCard& c = *GetOwnerApp()->DetailCard;
  const ScreenPoint p = ScreenPos();
  const float edge = p.x + GetWidth();
  char text[32];
  if (bar == ButtonId::DetailName) {
    DrawTextInField(c.name.c_str(), p.x + 5, p.y + 3, edge, alpha);
  } else if (In(bar, 9, 12)) {
    const int slot = bar - 9;
    const CSkill* skill = slot < 2 ? c.GetSkill(slot) : c.GetNature(slot - 2);
    if (skill) DrawTextInField(skill->name.c_str(), p.x + 5, p.y + 3, edge, alpha);
  } else if (In(bar, ButtonId::DetailStatFirst, 16)) {
    const std::uint16_t s = c.GetStat(bar - ButtonId::DetailStatFirst);
    // A value from a card can reach 65535; the bars end at the bar's right edge.
    for (int j = 0; j < s; ++j) {
      const float dx = kStatBarLeft + kStatBarStep * static_cast<float>(j);
      if (dx >= GetWidth()) break;
      DrawImageScaled(kArcSys, 8, p.x + dx, p.y + 3, 170, 1.5f, 2.0f);
    }
    // From twelve bars on the gauge reaches the value: it goes over them, rimmed dark.
    std::snprintf(text, sizeof text, "%d", s);
    kvrCResource* game = GetOwnerApp();
    game->Font.DrawTextRimmed(*game, text, p.x + 108, p.y + 5, alpha);
  } else if (bar == ButtonId::DetailMana) {
    // The cost box image depends on whether the card is a castle; the cost is written just left of
    // it.
    DrawImage(kArcResBox, c.IsCastle() ? 5 : 4, p.x + 100, p.y - 5, alpha);
    std::snprintf(text, sizeof text, "%d", c.GetCost());
    DrawTextAt(text, p.x + 90, p.y + 5, alpha);
    // k counts pips across all six elements, so each element's pips follow the previous ones:
    // elements of 2 and 1 put pips at -5, 5 and 15.
    int k = 0;
    for (int e = 0; e < 6; ++e) {
      for (int n = 0; n < c.GetElement(e); ++n, ++k) {
        const float dx = -5 + kPipStep * static_cast<float>(k);
        // Past the right edge the inner loop stops without counting, so the later elements stop at
        // once as well.
        if (dx >= GetWidth()) break;
        DrawImage(kArcCard, 4 + e, p.x + dx, p.y + 2, 255);
      }
    }
  } else if (bar == ButtonId::DetailKind) {
    DrawTextInField(CardClassName(c.GetKind()), p.x + 5, p.y + 5, edge, alpha);
  }
}

void CButton::DrawSkillPanel(std::uint8_t alpha) {
  const CSkill* s = GetOwnerApp()->DetailSkill;
  if (!s) {
    SetState(WidgetState::OverlayOnly);
    return;
  }
  SetState(WidgetState::Shown);
  const ScreenPoint p = ScreenPos();
  char text[48];
  switch (GetId()) {
    case ButtonId::SkillName:
      DrawTextInField(s->name.c_str(), p.x + 5, p.y + 3, p.x + GetWidth(), alpha);
      break;
    case ButtonId::SkillUses:
      // A skill whose maximum uses is 0 shows two dashes instead of a count.
      if (s->GetMaxUses() != 0) {
        std::snprintf(text, sizeof text, "スキル使用回数:%d", s->GetMaxUses());
      } else {
        std::snprintf(text, sizeof text, "--");
      }
      DrawTextAt(text, p.x + 5, p.y + 3, alpha);
      break;
    case ButtonId::SkillAttribute: {
      const char* name = nullptr;
      // Only three attributes have a label; any other draws nothing.
      switch (s->GetAttribute()) {
        case SkillAttribute::Physical: name = "属性:物理"; break;
        case SkillAttribute::Magic: name = "属性:魔法"; break;
        case SkillAttribute::Breath: name = "属性:ブレス"; break;
        default: break;
      }
      if (name) DrawTextAt(name, p.x + 5, p.y + 3, alpha);
      break;
    }
    case ButtonId::SkillText: {
      kvrCResource* game = GetOwnerApp();
      game->Font.DrawText(*game, s->GetText().c_str(), p.x + 10, p.y + 20, 45, 16, alpha);
      break;
    }
    default: break;
  }
}

// Shows the open tab's count over the number needed, the same 40, 20 and one ruler that
// DeckComplete checks. With no deck or an unknown tab it draws nothing and leaves the state alone.
void CButton::DrawDeckCounter(std::uint8_t alpha) {
  const CDeckEntry* deck = GetOwnerGame()->GetSelectedDeck();
  if (!deck) return;
  const ScreenPoint p = ScreenPos();
  char count[16];
  const char* needed = nullptr;
  switch (GetOwnerApp()->DeckTab) {
    case DeckTabNo::Servants:
      std::snprintf(count, sizeof count, "%d", deck->GetMainCount());
      needed = "40";
      break;
    case DeckTabNo::Castles:
      std::snprintf(count, sizeof count, "%d", deck->GetSubCount());
      needed = "20";
      break;
    case DeckTabNo::Ruler:
      std::snprintf(count, sizeof count, "%s", deck->GetRuler() ? "1" : "0");
      needed = "1";
      break;
    default: return;
  }
  DrawTextAt(count, p.x + 8, p.y + 2, alpha);
  DrawTextAt(needed, p.x + 8, p.y + 22, alpha);
}

void CButton::DrawStrip(std::uint8_t alpha) {
  const CCard* unit = nullptr;
  if (!StripUnit(&unit) || !unit) return;
  const ScreenPoint p = ScreenPos();
  DrawImage(kArcSys, unit->GetSide() != 0 ? 20 : 21, p.x, p.y, alpha);
  DrawPortrait(*unit, p.x, p.y, alpha, 0.4f);
}

// The 30 segments fill from the left with the first player's land and from the right with the
// second's. With lands 4 and 6, segments 0 to 3 and 24 to 29 are lit (29 - 24 = 5 < 6). Where both
// would claim a segment, the first player's wins.
void CButton::DrawLandBar(std::uint8_t alpha) {
  const CGameData* data = GetOwnerGame();
  SetState(WidgetState::Shown);
  const int k = GetId() - ButtonId::LandFirst;
  const ScreenPoint p = ScreenPos();
  if (k < data->GetFirstLandSize()) {
    DrawImage(kArcResBox, 15, p.x, p.y, alpha);
  } else if (29 - k < data->GetSecondLandSize()) {
    DrawImage(kArcResBox, 16, p.x, p.y, alpha);
  }
}

// Pinned grids hide while nothing is pinned; otherwise the grid shows even without a detail card,
// just empty.
void CButton::DrawRangeGrid(std::uint8_t alpha) {
  const kvrCResource* game = GetOwnerApp();
  const int id = GetId();
  const bool pinnedGrid = id >= ButtonId::PinnedRangeFirst;
  if (pinnedGrid && !game->DetailPinned) {
    SetState(WidgetState::OverlayOnly);
    return;
  }
  SetState(WidgetState::Shown);
  const CCard* c = game->DetailCard;
  if (!c) return;
  // Cells are numbered column x 3 + row over 3 rows and 11 columns, so k 16 is row 1, column 5,
  // the centre where the portrait goes.
  const int k = id - (pinnedGrid ? ButtonId::PinnedRangeFirst : ButtonId::RangeFirst);
  const int row = k % 3;
  const int col = k / 3;
  const ScreenPoint p = ScreenPos();
  if (const CSkill* s = game->DetailSkill) {
    // The mark image tells which slot the shown skill is in; a skill in none of the card's four
    // slots keeps image 0.
    int image = 0;
    if (s == c->GetSkill(0)) {
      image = 19;
    } else if (s == c->GetSkill(1)) {
      image = 20;
    } else if (s == c->GetNature(0)) {
      image = 22;
    } else if (s == c->GetNature(1)) {
      image = 23;
    }
    if (s->IsInRange(row, col)) DrawImage(kArcDeckMake, image, p.x, p.y, alpha);
  } else if (c->IsServant()) {
    if (static_cast<const CServant*>(c)->IsMoveCell(row, col)) DrawImage(kArcDeckMake, 21, p.x, p.y, alpha);
  } else if (c->IsCastle()) {
    if (static_cast<const CCastle*>(c)->IsTerritoryCell(row, col))
      DrawImage(kArcDeckMake, 21, p.x, p.y, alpha);
  }
  if (k == ButtonId::RangeCentre) {
    // Castles draw at half scale 20 pixels up; other cards at 0.7, 40 pixels up and 5 left.
    if (c->IsCastle()) {
      DrawPortrait(*c, p.x, p.y - 20, alpha, 0.5f);
    } else {
      DrawPortrait(*c, p.x - 5, p.y - 40, alpha, 0.7f);
    }
  }
}
