/*
 * Runs the generic button's behaviour, with each step chosen by the button's id. Refresh picks a
 * display state from the shared app and game data. OnLeftClick changes tabs, list offsets, sort
 * keys, filters, deck files or the game state, then returns an action code. OnHover draws hover
 * images or points the app's shared detail card and detail skill at what lies under the mouse. The
 * page helpers keep the deck and pool offsets inside their lists, and StripUnit reads the
 * action-order strip from the battle field's order.
 */
#include "game/ui/button.h"

#include "game/gamedata/game_data_holder.h"
#include "game/resource/resource.h"
#include "game/ui/button_ids.h"

namespace {

// A deck counts as complete with at least this many main cards, this many sub cards and a ruler;
// the deck counter in the drawing code shows the same 40 and 20 as text.
constexpr int kMainNeeded = 40;
constexpr int kSubNeeded = 20;

bool In(int id, int first, int last) { return id >= first && id <= last; }

// Skill 0 or 1, nature 0 or 1 of a card for slot 0..3 of a detail bar.
const CSkill* SlotSkill(const CCard& card, int slot) {
  // Slots 0 and 1 are skills, 2 and 3 natures: slot 3 gives nature 1.
  return slot < 2 ? card.GetSkill(slot) : card.GetNature(slot - 2);
}

// A page move of an offset against a list of n rows, kept to the rows that exist.
std::int16_t PageDown(std::int16_t offset, std::int16_t page, int n) {
  // Moves one page on, but stops so the last page ends on row n-1. With page 8 and n 20, offset 0
  // becomes 8, then 8 becomes 12 (8 + 8 + 8 reaches 20), showing rows 12 to 19. A list shorter
  // than a page, such as n 5, gives 5 - 8 = -3, which is held at 0.
  int moved = offset + page;
  if (moved + page >= n) moved = n - page;
  if (moved < 0) moved = 0;
  return static_cast<std::int16_t>(moved > INT16_MAX ? INT16_MAX : moved);
}

// Moves one page back, held at 0: offset 5 with page 8 gives 0.
std::int16_t PageUp(std::int16_t offset, std::int16_t page) {
  const int moved = offset - page;
  return static_cast<std::int16_t>(moved < 0 ? 0 : moved);
}

bool DeckComplete(CDeckEntry* deck) {
  return deck && deck->GetMainCount() >= kMainNeeded && deck->GetSubCount() >= kSubNeeded && deck->GetRuler();
}

}  // namespace

// Pool buttons count the browse list of the open tab, and any tab other than servants and castles
// counts rulers. Deck buttons count distinct main or sub cards, give 0 without a selected deck,
// and give 1 on the ruler tab.
int CButton::PagedListLength() const {
  const kvrCResource* game = GetOwnerApp();
  CGameData* data = GetOwnerGame();
  const int id = GetId();
  if (id == ButtonId::PoolPageDown || id == ButtonId::PoolPageUp) {
    const CCardCollection& c = data->GetCollection();
    if (game->DeckTab == DeckTabNo::Servants) return c.GetBrowseServantCount();
    if (game->DeckTab == DeckTabNo::Castles) return c.GetBrowseCastleCount();
    return c.GetBrowseRulerCount();
  }
  const CDeckEntry* deck = data->GetSelectedDeck();
  if (game->DeckTab == DeckTabNo::Servants) return deck ? deck->GetDistinctMainCount() : 0;
  if (game->DeckTab == DeckTabNo::Castles) return deck ? deck->GetDistinctSubCount() : 0;
  return 1;
}

// Up is possible from any nonzero offset; down only while rows remain past the current page:
// length 20, offset 12, page 8 gives 20 > 20, false, so Refresh dims the button.
bool CButton::PageMovePossible() const {
  const kvrCResource* game = GetOwnerApp();
  const int id = GetId();
  const bool pool = id == ButtonId::PoolPageDown || id == ButtonId::PoolPageUp;
  const std::int16_t offset = pool ? game->PoolListOffset : game->DeckListOffset;
  if (id == ButtonId::PoolPageUp || id == ButtonId::DeckPageUp) return offset != 0;
  return static_cast<std::uint32_t>(PagedListLength()) >
         static_cast<std::uint32_t>(offset + game->ListPageSize);
}

// Strip button k shows order entry p - 1 + k, where p is the order index and 0 means no order.
// Each entry packs a cell as column x 3 + row, so entry 14 is row 2, column 4. With an order of 10
// and p 4, steps 0 to 6 show entries 3 to 9 and steps from 7 on show nothing. The result is true
// with a null unit when the packed position fails IsOnBoard.
bool CButton::StripUnit(const CCard** unit) const {
  const CGameData* data = GetOwnerGame();
  // The battle field keeps an order until the next unit actions build one, even into the
  // next match; only the step that built it shows it.
  if (data->GameState != GameStateNo::UnitActions) return false;
  const int p = data->GetOrderIndex();
  if (p == 0) return false;
  const int step = GetId() - ButtonId::StripFirst;
  if (step >= data->GetOrderSize() - (p - 1)) return false;
  const std::uint8_t entry = data->GetOrderEntry(p - 1 + step);
  if (entry == kOrderRemoved) return false;
  const int row = entry % 3;
  const int col = entry / 3;
  *unit = IsOnBoard(row, col) ? data->GetCell(row, col).GetUnit() : nullptr;
  return true;
}

// Ids not matched below keep Shown; the chosen state is set once at the end, and a missing app or
// game leaves the state as it was.
void CButton::Refresh() {
  const kvrCResource* game = GetOwnerApp();
  CGameData* data = GetOwnerGame();
  if (!game || !data) return;
  const int id = GetId();
  std::int16_t state = WidgetState::Shown;
  if (id == ButtonId::EndStep) {
    state = WidgetState::Enabled;
  } else if (In(id, ButtonId::DetailFirst, ButtonId::DetailKind)) {
    state = data->GameState == GameStateNo::DeckConstruction || game->DetailCard ? WidgetState::Shown
                                                                                 : WidgetState::OverlayOnly;
  } else if (In(id, ButtonId::PinnedFrame, ButtonId::PinnedLast) ||
             In(id, ButtonId::PinnedRangeFirst, ButtonId::PinnedRangeLast)) {
    state = game->DetailPinned ? WidgetState::Shown : WidgetState::OverlayOnly;
  } else if (In(id, ButtonId::SkillName, ButtonId::SkillText)) {
    state = game->DetailSkill ? WidgetState::Shown : WidgetState::OverlayOnly;
  } else if (In(id, ButtonId::DeckPageDown, ButtonId::PoolPageUp)) {
    state = PageMovePossible() ? WidgetState::Enabled : WidgetState::Dimmed;
  } else if (id == ButtonId::FirstActing) {
    state = game->SecondPlayerActing ? WidgetState::OverlayOnly : WidgetState::Shown;
  } else if (id == ButtonId::SecondActing) {
    state = game->SecondPlayerActing ? WidgetState::Shown : WidgetState::OverlayOnly;
  } else if (In(id, ButtonId::SaveDeck, ButtonId::Back) ||
             In(id, ButtonId::TabServants, ButtonId::ChooseOwnDeck) ||
             In(id, ButtonId::SortFirst, ButtonId::FilterLast)) {
    state = WidgetState::Enabled;
  } else if (id == ButtonId::Ok) {
    // The result screen's OK is the only way on: it never waits for a complete deck.
    const bool onResult = data->GameState == GameStateNo::Result;
    state = onResult || DeckComplete(data->GetSelectedDeck()) ? WidgetState::Enabled : WidgetState::Dimmed;
  } else if (id == ButtonId::ExpansionRules) {
    state = WidgetState::Dimmed;
  }
  SetState(state);
}

std::int32_t CButton::OnLeftClick() {
  kvrCResource* game = GetOwnerApp();
  CGameData* data = GetOwnerGame();
  if (!game || !data) return ActionCode::None;
  const int id = GetId();
  CDeckEntry* deck = data->GetSelectedDeck();
  CCardCollection& collection = data->GetCollection();
  // Rebuilds the card lists only when a deck is selected, using the current edition and rules
  // mode.
  auto rebuildLists = [&] {
    if (deck) collection.BuildCardLists(*deck, data->GetEdition(), data->GetRulesMode());
  };
  switch (id) {
    case ButtonId::EndStep:
      // In the unit-action step it ends the acting unit's turn; in any other state it moves the
      // game on.
      return data->GameState == GameStateNo::UnitActions ? ActionCode::UnitDone : ActionCode::Forward;
    case ButtonId::DeckPageDown:
      game->DeckListOffset = PageDown(game->DeckListOffset, game->ListPageSize, PagedListLength());
      return ActionCode::RefreshAll;
    case ButtonId::DeckPageUp:
      game->DeckListOffset = PageUp(game->DeckListOffset, game->ListPageSize);
      return ActionCode::RefreshAll;
    case ButtonId::PoolPageDown:
      game->PoolListOffset = PageDown(game->PoolListOffset, game->ListPageSize, PagedListLength());
      return ActionCode::RefreshAll;
    case ButtonId::PoolPageUp:
      game->PoolListOffset = PageUp(game->PoolListOffset, game->ListPageSize);
      return ActionCode::RefreshAll;
    case ButtonId::SaveDeck:
      if (deck) deck->SaveDecAs(data->GetEdition(), data->GetRulesMode());
      return ActionCode::RefreshAll;
    case ButtonId::LoadDeck:
      // The pool's free copies are counted against the deck; a new deck needs a new count.
      if (deck && deck->OpenDec(collection, data->GetEdition(), data->GetRulesMode())) rebuildLists();
      return ActionCode::RefreshAll;
    case ButtonId::Back: return ActionCode::Back;
    case ButtonId::Ok: return ActionCode::Forward;
    case ButtonId::TabServants: game->DeckTab = DeckTabNo::Servants; return ActionCode::Rebuild;
    case ButtonId::TabCastles: game->DeckTab = DeckTabNo::Castles; return ActionCode::Rebuild;
    case ButtonId::TabRuler: game->DeckTab = DeckTabNo::Ruler; return ActionCode::Rebuild;
    case ButtonId::ChooseEnemy: data->GameState = GameStateNo::EnemyChoice; return ActionCode::Rebuild;
    case ButtonId::ChooseOwnDeck: data->GameState = GameStateNo::OwnDeckChoice; return ActionCode::Rebuild;
    case ButtonId::BasicRules: data->LoadForMode(1); return ActionCode::RefreshAll;
    case ButtonId::ExpansionRules: data->LoadForMode(2); return ActionCode::RefreshAll;
    default: break;
  }
  if (In(id, ButtonId::SortFirst, ButtonId::SortLast)) {
    // Sort buttons 54 to 58 set keys 1 to 5: id 56 sets key 3.
    collection.SetSortKey(static_cast<std::int16_t>(id - ButtonId::SortFirst + 1));
    rebuildLists();
    return ActionCode::RefreshAll;
  }
  if (In(id, ButtonId::FilterFirst, ButtonId::FilterLast)) {
    // Filter button 59 + b owns bit b: id 61 owns bit 4 (1 << 2). A set bit is toggled off; a
    // clear bit is passed alone to SetFilterFlags.
    const auto bit = static_cast<std::uint16_t>(1u << (id - ButtonId::FilterFirst));
    if (collection.GetFilterFlags() & bit) {
      collection.ToggleFilterFlags(bit);
    } else {
      collection.SetFilterFlags(bit);
    }
    rebuildLists();
    return ActionCode::RefreshAll;
  }
  return ActionCode::None;
}

std::int32_t CButton::OnHover() {
  kvrCResource* game = GetOwnerApp();
  CGameData* data = GetOwnerGame();
  if (!game || !data) return 0;
  const int id = GetId();
  const ScreenPoint p = ScreenPos();
  if (id == ButtonId::EndStep) {
    DrawImage(kArcSys, 1, p.x, p.y, 255);
  } else if (In(id, ButtonId::DeckPageDown, ButtonId::PoolPageUp)) {
    const bool up = id == ButtonId::DeckPageUp || id == ButtonId::PoolPageUp;
    DrawImage(kArcDeckMake, up ? 11 : 13, p.x, p.y, 255);
  } else if (In(id, ButtonId::Back, ButtonId::ChooseOwnDeck)) {
    DrawImage(kArcDeckMake, 24, p.x, p.y, HoverAlpha());
  } else if (In(id, ButtonId::SaveDeck, ButtonId::LoadDeck) ||
             In(id, ButtonId::SortFirst, ButtonId::FilterLast)) {
    DrawImage(kArcDeckMake, 50, p.x, p.y, HoverAlpha());
  } else if (In(id, ButtonId::StripFirst, ButtonId::StripLast)) {
    const CCard* unit = nullptr;
    // Hovering a strip entry makes its unit the detail card; an entry whose position fails
    // IsOnBoard sets the card to null, while an entry that shows nothing leaves it unchanged.
    if (StripUnit(&unit)) game->DetailCard = unit;
  } else if (In(id, 9, 12) || In(id, 21, 24)) {
    const bool deckScreen = data->GameState == GameStateNo::DeckConstruction;
    // Pinned slots 21 to 24 always respond; unpinned slots 9 to 12 respond only on the deck
    // construction screen, and both need a detail card.
    if (game->DetailCard && (id >= 21 || deckScreen)) {
      // (id - 9) % 12 maps both sets to slots 0 to 3: id 22 gives 13 % 12 = 1.
      const CSkill* skill = SlotSkill(*game->DetailCard, (id - 9) % ButtonId::PinnedOffset);
      // A slot without a skill keeps the previous detail skill.
      if (skill) game->DetailSkill = skill;
    }
  }
  return 0;
}
