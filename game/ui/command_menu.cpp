/*
 * Each entry decides on every refresh whether the menu is up, and if so whether its command can be
 * used now. It then slides either beside the current unit's map cell or into a column at the
 * screen's left, depending on the command mode shared in the app object. Refresh clears skill_ and
 * sets it again for the two skill slots. OnHover publishes skill_ as the app's DetailSkill, and
 * DrawOverlay draws its name and uses left. A click writes the chosen command into the shared mode
 * and returns RefreshAll, so every entry lays itself out again.
 */
#include "game/ui/command_menu.h"

#include <cstdio>

#include "game/ui/button_ids.h"
#include "game/ui/match_side.h"

namespace {

constexpr std::int32_t kHoverImage = 2;  // deckmake2
constexpr std::int32_t kUsesBox = 17;    // resbox
constexpr float kUsesBoxX = 128;

}  // namespace

void CCommandMenuWidget::Refresh() {
  skill_ = nullptr;
  kvrCResource* game = GetOwnerApp();
  CGameData* data = GetOwnerGame();
  const CCard* unit = data ? data->GetCurrentUnit() : nullptr;
  // The menu hides unless an app, game data and a current unit exist and the game is in the
  // unit-actions state. A unit on side 0 also hides it, except in hot seat.
  if (!game || !data || data->GameState != GameStateNo::UnitActions || !unit ||
      (unit->GetSide() == 0 && !game->HotSeat)) {
    // The fade runs only on the first hiding refresh; after it the state is already Initial.
    if (GetState() != WidgetState::Initial) StartAnim(WidgetAnim::FadeOut, GetX(), GetY());
    SetState(WidgetState::Initial);
    return;
  }
  const std::int16_t e = GetId();
  switch (e) {
    case kMove:
      SetState(unit->HasFlag(CardFlag::MayMove) ? WidgetState::Enabled : WidgetState::Dimmed);
      break;
    case kFirstSkill:
    case kSecondSkill: {
      // kFirstSkill gives slot 0 and kSecondSkill slot 1.
      const int slot = e - kFirstSkill;
      // skill_ is kept even when the entry stays dimmed, so hover and the overlay still show the
      // skill.
      SetState(WidgetState::Dimmed);
      skill_ = unit->GetSkill(slot);
      if (skill_ && unit->HasFlag(CardFlag::MayAct) &&
          data->CheckSkillCost(unit, slot, &ActingPlayer(*data, *game)))
        SetState(WidgetState::Enabled);
      break;
    }
    case kWait: SetState(WidgetState::Enabled); break;
    default: break;
  }
  // The first entry that refreshes with no mode opens the menu for all, since the mode lives in
  // the shared app object.
  if (game->CommandMode == CommandModeNo::None) game->CommandMode = CommandModeNo::MenuOpen;
  const std::int32_t mode = game->CommandMode;
  float tx = 0, ty = 0;
  if (mode == CommandModeNo::MenuOpen) {
    // The column of entries stands 90 px right of the unit's cell on the map.
    const int r = unit->GetRow(), c = unit->GetCol();
    SetScreenFixed(false);
    // Unit at row 1, col 2: tx = 70 + 120 + 160 = 350; the wait entry (e = 3) gets ty = 40 + 200 -
    // 80 + 96 = 256.
    tx = static_cast<float>(r * 70 + 120 + c * 80);
    ty = static_cast<float>(r * 40 + 200 - c * 40 + e * 32);
  } else if (mode >= CommandModeNo::Move && mode <= CommandModeNo::SecondSkill) {
    // The chosen entry is the one whose id equals the mode's offset from Move; it sits 20 px
    // further right than the rest.
    const bool chosen = e == mode - CommandModeNo::Move;
    SetScreenFixed(true);
    tx = chosen ? 30.0f : 10.0f;
    ty = static_cast<float>(160 + e * 32);
  } else {
    // In any other mode the entries stay where they are.
    return;
  }
  // StartAnim takes the distance still to travel, not the target point.
  StartAnim(WidgetAnim::Slide, tx - GetX(), ty - GetY());
}

std::int32_t CCommandMenuWidget::OnLeftClick() {
  kvrCResource* game = GetOwnerApp();
  if (!game) return ActionCode::None;
  switch (GetId()) {
    case kMove: game->CommandMode = CommandModeNo::Move; return ActionCode::RefreshAll;
    case kFirstSkill: game->CommandMode = CommandModeNo::FirstSkill; return ActionCode::RefreshAll;
    case kSecondSkill: game->CommandMode = CommandModeNo::SecondSkill; return ActionCode::RefreshAll;
    // Wait clears the mode and ends the unit's turn instead of refreshing the menu.
    case kWait: game->CommandMode = CommandModeNo::None; return ActionCode::UnitDone;
    default: return ActionCode::None;
  }
}

std::int32_t CCommandMenuWidget::OnHover() {
  kvrCResource* game = GetOwnerApp();
  if (!game) return 0;
  const ScreenPoint p = ScreenPos();
  DrawImage(kArcDeckMake, kHoverImage, p.x, p.y, HoverAlpha());
  // For move and wait, skill_ is null after Refresh, so the detail skill is cleared.
  game->DetailSkill = skill_;
  return 0;
}

void CCommandMenuWidget::DrawOverlay(std::uint8_t alpha) {
  const ScreenPoint p = ScreenPos();
  switch (GetId()) {
    case kMove: DrawTextAt("移動", p.x + 5, p.y + 5, alpha); return;
    case kWait: DrawTextAt("待機", p.x + 5, p.y + 5, alpha); return;
    case kFirstSkill:
    case kSecondSkill: break;
    default: return;
  }
  if (!skill_) return;
  // The name stays left of the uses box, which only skills with uses show.
  DrawTextInField(skill_->name.c_str(), p.x + 5, p.y + 5, p.x + kUsesBoxX, alpha);
  if (skill_->GetMaxUses() < 1) return;
  DrawImage(kArcResBox, kUsesBox, p.x + kUsesBoxX, p.y, alpha);
  const CGameData* data = GetOwnerGame();
  if (const CCard* unit = data ? data->GetCurrentUnit() : nullptr) {
    char uses[32];
    // Uses are read from the current unit for slot id - kFirstSkill. snprintf cuts the text at 32
    // bytes.
    std::snprintf(uses, sizeof uses, "残:%d", unit->GetUsesLeft(GetId() - kFirstSkill));
    DrawTextAt(uses, p.x + 133, p.y + 5, alpha);
  }
}
