/*
 * Handles one cell of the match board. Refresh reads the cell's unit and enables the cell when the
 * game state and command mode allow a click there. OnLeftClick then turns a click into placing a
 * castle, summoning, moving or choosing an attack target, and returns an action code to its
 * caller. OnHover and OnRightClick choose the card whose details are shown, and DrawOverlay paints
 * the territory, a pattern mark, the unit with its stats and gauge, and a turn marker from the
 * state Refresh left.
 */
#include "game/ui/board_cell.h"

#include <cstdio>

#include "game/carddata/castle.h"
#include "game/carddata/servant.h"
#include "game/ui/button_ids.h"
#include "game/ui/match_side.h"

namespace {

// Indices of images in the map archive, drawn with kArcMap; the two gauge images below are indices
// in the sys archive.
constexpr std::int32_t kFirstLand = 1, kSecondLand = 2, kHoverMark = 3, kFirstSkillMark = 5,
                       kSecondSkillMark = 6, kPatternMark = 7, kSecondMarker = 8, kFirstMarker = 9,
                       kPlate = 10;
constexpr std::int32_t kGaugeEmpty = 7, kGaugeFull = 8;
constexpr int kGaugeSegments = 12;

// Whether the pattern of skill `slot` of `unit`, laid on the unit for `side`, covers (r, c).
bool SkillCovers(const CCard* unit, int slot, int r, int c, std::uint8_t side) {
  // The board cell is turned into the pattern's coordinates around the unit, seen from side, and
  // the pattern's bounds are checked before the skill is asked; a missing unit or skill covers
  // nothing.
  if (!unit) return false;
  const CSkill* skill = unit->GetSkill(slot);
  const PatternCell p = PatternCellOf(r, c, unit->GetRow(), unit->GetCol(), side);
  return skill && InPattern(p) && skill->IsInRange(p.row, p.col);
}

}  // namespace

int LitGaugeSegments(std::int32_t hp, std::uint16_t maxHp) {
  // A unit below 0 hit points would wrap round in unsigned arithmetic and show full.
  if (hp <= 0 || maxHp == 0) return 0;
  // The product is taken in 64 bits so it cannot overflow. For example, hp 50 of 100 gives n = 6
  // and 7 lit segments, hp 5 of 100 gives n = 0 and none, and hp 95 of 100 gives n = 11 and all
  // 12; hp above the maximum also shows 12.
  const std::int64_t n = std::int64_t{hp} * kGaugeSegments / maxHp;
  if (n < 1) return 0;
  return n >= kGaugeSegments - 1 ? kGaugeSegments : static_cast<int>(n) + 1;
}

// The cell needs both owners and a non-negative id whose row and column lie on the board; Refresh,
// OnLeftClick and DrawOverlay check this before they touch the game data.
bool CBoardCellWidget::OnBoardCell() const {
  return GetOwnerApp() && GetOwnerGame() && GetId() >= 0 && IsOnBoard(Row(), Col());
}

void CBoardCellWidget::Refresh() {
  // A widget still in its initial state fades in once. Every refresh resets it to Shown, and only
  // the cases below raise it to Enabled.
  if (GetState() == WidgetState::Initial) StartAnim(WidgetAnim::FadeIn, 0, 0);
  SetState(WidgetState::Shown);
  // Off the board the cell forgets its unit, so hovering or right-clicking it shows no card.
  if (!OnBoardCell()) {
    card_ = nullptr;
    return;
  }
  kvrCResource* game = GetOwnerApp();
  CGameData* data = GetOwnerGame();
  const int r = Row(), c = Col();
  const BoardCell& cell = data->GetCell(r, c);
  card_ = cell.GetUnit();
  const std::int32_t state = data->GameState;
  if (state == GameStateNo::Castles || state == GameStateNo::Summon) {
    // Territory is positive for the first player and negative for the second; a cell is enabled
    // only while a card is held, the cell is empty and it lies in the acting player's territory.
    const bool own = FirstPlayerActs(*game) ? cell.GetTerritory() > 0 : cell.GetTerritory() < 0;
    if (game->HeldCard && !card_ && own) SetState(WidgetState::Enabled);
  } else if (state == GameStateNo::UnitActions) {
    const std::int32_t mode = game->CommandMode;
    if (mode == CommandModeNo::Move) {
      if (data->IsReachable(r, c)) SetState(WidgetState::Enabled);
    } else if ((mode == CommandModeNo::FirstSkill || mode == CommandModeNo::SecondSkill) && card_) {
      // The slot is the mode's offset from FirstSkill, the same 0 and 1 that MarkImage uses; the
      // cell is enabled only if it is occupied, covered by the current unit's skill and accepted
      // by CheckSkillTarget.
      const int slot = mode - CommandModeNo::FirstSkill;
      const CCard* unit = data->GetCurrentUnit();
      if (SkillCovers(unit, slot, r, c, ActingSide(*game)) && data->CheckSkillTarget(unit, slot, card_))
        SetState(WidgetState::Enabled);
    }
  }
}

std::int32_t CBoardCellWidget::OnLeftClick() {
  if (!OnBoardCell()) return ActionCode::None;
  kvrCResource* game = GetOwnerApp();
  CGameData* data = GetOwnerGame();
  const int r = Row(), c = Col();
  const bool first = FirstPlayerActs(*game);
  switch (data->GameState) {
    case GameStateNo::Castles:
    case GameStateNo::Summon: {
      // A click left over from before the card was dropped places nothing.
      if (!game->HeldCard) return ActionCode::None;
      // The held widget's id is the hand slot. HeldCard is cleared first, so a second click finds
      // no held card and places nothing.
      const int slot = game->HeldCard->GetId();
      game->HeldCard = nullptr;
      if (data->GameState == GameStateNo::Castles) {
        data->PlaceCastleAt(first, slot, r, c);
        return ActionCode::Forward;
      }
      data->SummonAt(first, slot, r, c);
      return ActionCode::RefreshAll;
    }
    case GameStateNo::UnitActions: {
      const CCard* unit = data->GetCurrentUnit();
      if (game->CommandMode == CommandModeNo::Move) {
        if (!unit) return ActionCode::None;
        data->MoveUnit(unit->GetRow(), unit->GetCol(), r, c);
        // The mode goes back to None, so the next refresh enables no cells for a move.
        game->CommandMode = CommandModeNo::None;
        return ActionCode::RefreshAndCentre;
      }
      if (game->CommandMode == CommandModeNo::FirstSkill || game->CommandMode == CommandModeNo::SecondSkill) {
        // The target is read from the cell now, not from card_; an empty cell does nothing.
        CCard* target = data->GetCell(r, c).GetUnit();
        if (!target) return ActionCode::None;
        data->SelectAttack(game->CommandMode - CommandModeNo::FirstSkill, target);
        return ActionCode::Attack;
      }
      return ActionCode::None;
    }
    default: return ActionCode::None;
  }
}

std::int32_t CBoardCellWidget::OnRightClick() {
  kvrCResource* game = GetOwnerApp();
  // This pins the cell's unit as the detail card, so OnHover stops replacing it; an empty cell
  // leaves the detail as it was.
  if (game && card_) {
    game->DetailCard = card_;
    game->DetailPinned = true;
  }
  return 0;
}

std::int32_t CBoardCellWidget::OnHover() {
  kvrCResource* game = GetOwnerApp();
  if (!game) return 0;
  const ScreenPoint p = ScreenPos();
  DrawImage(kArcMap, kHoverMark, p.x, p.y - 5, MarkPulseAlpha(GetAnimCounter()));
  if (!game->DetailPinned) game->DetailCard = card_;
  // Records this cell for the castle territory preview in MarkImage.
  HoveredCellId = GetId();
  return 0;
}

// At most one mark is chosen, and the first case that applies wins. A skill mode shows the current
// unit's skill range. Otherwise a detail card shows its move or territory pattern. Otherwise a
// held castle shows its territory as if placed on the hovered cell. -1 means no mark.
std::int32_t CBoardCellWidget::MarkImage() const {
  const kvrCResource* game = GetOwnerApp();
  CGameData* data = GetOwnerGame();
  const int r = Row(), c = Col();
  const std::uint8_t side = ActingSide(*game);
  switch (game->CommandMode) {
    case CommandModeNo::FirstSkill:
      return SkillCovers(data->GetCurrentUnit(), 0, r, c, side) ? kFirstSkillMark : -1;
    case CommandModeNo::SecondSkill:
      return SkillCovers(data->GetCurrentUnit(), 1, r, c, side) ? kSecondSkillMark : -1;
    default: break;
  }
  if (const CCard* detail = game->DetailCard) {
    if (!IsOnBoard(detail->GetRow(), detail->GetCol())) return -1;
    const PatternCell p = PatternCellOf(r, c, detail->GetRow(), detail->GetCol(), detail->GetSide());
    if (!InPattern(p)) return -1;
    if (detail->IsServant())
      return static_cast<const CServant*>(detail)->IsMoveCell(p.row, p.col) ? kPatternMark : -1;
    if (detail->IsCastle())
      return static_cast<const CCastle*>(detail)->IsTerritoryCell(p.row, p.col) ? kPatternMark : -1;
    return -1;
  }
  if (game->HeldCard && data->GameState == GameStateNo::Castles) {
    const CCard* held = ActingPlayer(*data, *game).GetHandCard(game->HeldCard->GetId());
    if (!held || !held->IsCastle()) return -1;
    const std::int32_t hovered = HoveredCellId;
    // The hovered id is split as row = id % 3 and column = id / 3; id 7, for example, gives row 1,
    // column 2.
    const PatternCell p = PatternCellOf(r, c, hovered % 3, hovered / 3, side);
    return InPattern(p) && static_cast<const CCastle*>(held)->IsTerritoryCell(p.row, p.col) ? kPatternMark
                                                                                            : -1;
  }
  return -1;
}

void CBoardCellWidget::DrawUnit(const CCard& unit, float px, float py, std::uint8_t alpha) const {
  const std::int32_t image = unit.GetImageNo();
  if (unit.IsCastle()) {
    DrawImage(kArcMapCastle, image - 1, px, py - 30, alpha);
  } else {
    // Character images come two to an image number: side 1 takes image*2-1 and the other side
    // image*2-2, so image 3 gives 5 or 4. Castles take image-1.
    DrawImage(kArcMapCharactor, unit.GetSide() == 1 ? image * 2 - 1 : image * 2 - 2, px, py - 45, alpha);
  }
  DrawImage(kArcMap, kPlate, px, py, 255);
  char values[64];
  // Shows hit points, then stats 1 to 3; snprintf cuts the text to the buffer.
  std::snprintf(values, sizeof values, "%d/%d/%d/%d", unit.GetHitPoints(), unit.GetStat(1), unit.GetStat(2),
                unit.GetStat(3));
  DrawTextAt(values, px + 50, py + 45, 255);
  const int lit = LitGaugeSegments(unit.GetHitPoints(), unit.GetBaseStat(StatMaxHp));
  for (int i = 0; i < kGaugeSegments; ++i) {
    // Segments are 4 pixels apart, starting 50 right of the cell, at alpha 153 whatever the
    // overlay's alpha.
    DrawImageScaled(kArcSys, i < lit ? kGaugeFull : kGaugeEmpty, px + 50 + 4.0f * static_cast<float>(i),
                    py + 55, 153, 1, 1);
  }
}

void CBoardCellWidget::DrawOverlay(std::uint8_t alpha) {
  if (!OnBoardCell()) return;
  const kvrCResource* game = GetOwnerApp();
  CGameData* data = GetOwnerGame();
  const ScreenPoint p = ScreenPos();
  const std::int16_t territory = data->GetCell(Row(), Col()).GetTerritory();
  if (territory > 0) DrawImage(kArcMap, kFirstLand, p.x, p.y, alpha);
  if (territory < 0) DrawImage(kArcMap, kSecondLand, p.x, p.y, alpha);
  const std::uint8_t pulse = MarkPulseAlpha(GetAnimCounter());
  if (const std::int32_t mark = MarkImage(); mark >= 0) DrawImage(kArcMap, mark, p.x, p.y - 5, pulse);
  if (card_) DrawUnit(*card_, p.x, p.y, alpha);
  // Outside the unit actions a current unit is one left over from an older order.
  const bool acting = card_ && card_ == data->GetCurrentUnit() && data->GameState == GameStateNo::UnitActions;
  // An enabled cell shows the acting player's pulsing marker. Otherwise the acting unit's cell
  // shows its own side's marker at a fixed alpha of 170, side 1 taking the first player's marker.
  if (GetState() == WidgetState::Enabled) {
    DrawImage(kArcMap, game->SecondPlayerActing ? kSecondMarker : kFirstMarker, p.x + 10, p.y - 50, pulse);
  } else if (acting) {
    DrawImage(kArcMap, card_->GetSide() == 1 ? kFirstMarker : kSecondMarker, p.x + 10, p.y - 50, 170);
  }
}
