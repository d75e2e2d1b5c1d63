/*
 * Rows of the deck-construction screen. CDeckListWidget shows the selected deck's contents on the
 * current tab, and CPoolListWidget shows the collection's browse list. Both share CListRowWidget's
 * lookups, its hover and DrawRow. Each row's index comes from RowIndex applied to the app's scroll
 * offset for its list. Refresh picks entry_ and the state for that row, and a click moves a card
 * between the deck and the collection, returning RefreshAll so every row reads the result.
 * DrawOverlay adds the name and a count: the deck's tally or the copies still available.
 */
#include "game/ui/list_row.h"

#include <cstdio>

#include "game/gamedata/game_data_holder.h"
#include "game/resource/resource.h"
#include "game/ui/button_ids.h"

namespace {

constexpr std::int32_t kCountBox = 1, kHoverImage = 2;  // deckmake2
constexpr float kCountBoxX = 128;
// Pool rows dim once the deck holds 40 main or 20 sub cards, the same sizes at which a deck counts
// as complete on the slot menus.
constexpr int kFullMain = 40, kFullSub = 20;

}  // namespace

// Both helpers return null when there is no game data.
CDeckEntry* CListRowWidget::SelectedDeck() const {
  CGameData* data = GetOwnerGame();
  return data ? data->GetSelectedDeck() : nullptr;
}

CCardCollection* CListRowWidget::Collection() const {
  CGameData* data = GetOwnerGame();
  return data ? &data->GetCollection() : nullptr;
}

std::int32_t CListRowWidget::OnHover() {
  kvrCResource* game = GetOwnerApp();
  // A row with no entry neither highlights nor changes the detail card.
  if (!game || !entry_) return 0;
  const ScreenPoint p = ScreenPos();
  DrawImage(kArcDeckMake, kHoverImage, p.x, p.y, HoverAlpha());
  game->DetailCard = entry_;
  return 0;
}

void CListRowWidget::DrawRow(std::uint8_t alpha, int count) const {
  const ScreenPoint p = ScreenPos();
  // The count box is drawn even on an empty row.
  DrawImage(kArcDeckMake, kCountBox, p.x + kCountBoxX, p.y, alpha);
  if (!entry_) return;
  // The name ends before the count box, which stands on the ruler tab too.
  DrawTextInField(entry_->name.c_str(), p.x + 2, p.y + 3, p.x + kCountBoxX, alpha);
  // A count of -1 means no count is shown, as on the ruler tab.
  if (count < 0) return;
  char text[16];
  // A count of 3 prints "X3"; the 16-byte buffer cuts longer text.
  std::snprintf(text, sizeof text, "X%d", count);
  DrawTextAt(text, p.x + 130, p.y + 3, alpha);
}

int CDeckListWidget::Row() const {
  const kvrCResource* game = GetOwnerApp();
  return RowIndex(game ? game->DeckListOffset : 0);
}

void CDeckListWidget::Refresh() {
  // A row that is sliding away keeps its entry and state until the slide ends.
  if (GetAnimType() == WidgetAnim::SlideAway) return;
  SetStackCount(1);
  const kvrCResource* game = GetOwnerApp();
  const CGameData* data = GetOwnerGame();
  if (!game || !data) return;
  const CDeckEntry* deck = SelectedDeck();
  const int r = Row();
  // A row before the list's start (an offset gone below 0) is empty like one past its end.
  if (game->DeckTab == DeckTabNo::Ruler) {
    entry_ = deck ? deck->GetRuler() : nullptr;
  } else {
    const bool castles = game->DeckTab == DeckTabNo::Castles;
    // With 12 distinct servants, rows 0 to 11 show cards and every later row is empty.
    const int n = !deck ? 0 : castles ? deck->GetDistinctSubCount() : deck->GetDistinctMainCount();
    if (r >= 0 && r < n) {
      entry_ =
          castles ? static_cast<const CCard*>(deck->GetDistinctSubCard(r)) : deck->GetDistinctMainCard(r);
    } else {
      entry_ = nullptr;
      StartAnim(WidgetAnim::None, 0, 0);
    }
  }
  // Outside deck construction, the rows fade out once and then stay Initial.
  if (data->GameState == GameStateNo::DeckConstruction) {
    SetState(entry_ ? WidgetState::Enabled : WidgetState::Dimmed);
  } else {
    if (GetState() != WidgetState::Initial) StartAnim(WidgetAnim::FadeOut, 0, 0);
    SetState(WidgetState::Initial);
  }
}

std::int32_t CDeckListWidget::OnLeftClick() {
  const kvrCResource* game = GetOwnerApp();
  CDeckEntry* deck = SelectedDeck();
  CCardCollection* collection = Collection();
  if (entry_ && game && deck && collection) {
    const int r = Row();
    if (game->DeckTab == DeckTabNo::Ruler) {
      // On the ruler tab, a click only clears the deck's ruler.
      deck->SetRuler(nullptr);
    } else if (game->DeckTab == DeckTabNo::Castles) {
      if (const CCastle* card = deck->GetDistinctSubCard(r)) {
        // The card's id is read from row r before the row is removed, so the right card goes back
        // to the collection.
        collection->ReturnBrowseCastle(card->cardId);
        deck->RemoveSubCard(r);
      }
    } else if (const CServant* card = deck->GetDistinctMainCard(r)) {
      collection->ReturnBrowseServant(card->cardId);
      deck->RemoveMainCard(r);
    }
    // The cancel sound is set only when a removal was attempted; a click on an empty row still
    // refreshes all rows.
    SetLeftClickSound(kSndCancel3);
  }
  return ActionCode::RefreshAll;
}

void CDeckListWidget::DrawOverlay(std::uint8_t alpha) {
  const kvrCResource* game = GetOwnerApp();
  const CDeckEntry* deck = SelectedDeck();
  int count = -1;
  // Servant and castle rows show the deck's tally for the row; the ruler tab keeps -1.
  if (game && deck && game->DeckTab == DeckTabNo::Servants) count = deck->GetMainTally(Row());
  if (game && deck && game->DeckTab == DeckTabNo::Castles) count = deck->GetSubTally(Row());
  DrawRow(alpha, count);
}

int CPoolListWidget::Row() const {
  const kvrCResource* game = GetOwnerApp();
  return RowIndex(game ? game->PoolListOffset : 0);
}

void CPoolListWidget::Refresh() {
  if (GetAnimType() == WidgetAnim::SlideAway) return;
  const kvrCResource* game = GetOwnerApp();
  const CGameData* data = GetOwnerGame();
  const CCardCollection* c = Collection();
  // When these checks fail, the row keeps its previous entry and state.
  if (!game || !data || !c || data->GameState != GameStateNo::DeckConstruction) return;
  entry_ = nullptr;
  const CDeckEntry* deck = SelectedDeck();
  const int r = Row();
  switch (game->DeckTab) {
    case DeckTabNo::Ruler:
      if (r >= 0 && r < c->GetBrowseRulerCount()) {
        entry_ = c->GetBrowseRuler(r);
        SetState(WidgetState::Enabled);
      } else {
        SetState(WidgetState::Dimmed);
      }
      SetStackCount(1);
      return;
    case DeckTabNo::Castles:
      if (r >= 0 && r < c->GetBrowseCastleCount()) {
        entry_ = c->GetBrowseCastle(r);
        const bool room = deck && deck->GetSubCount() < kFullSub;
        // A castle row is enabled only when the deck has room for sub cards and at least one copy
        // is available.
        SetState(room && c->GetBrowseCastleAvailable(r) != 0 ? WidgetState::Enabled : WidgetState::Dimmed);
      } else {
        SetState(WidgetState::Dimmed);
      }
      return;
    default:
      if (r >= 0 && r < c->GetBrowseServantCount()) {
        entry_ = c->GetBrowseServant(r);
        const bool room = deck && deck->GetMainCount() < kFullMain;
        SetState(room && c->GetBrowseServantAvailable(r) != 0 ? WidgetState::Enabled : WidgetState::Dimmed);
      } else {
        SetState(WidgetState::Dimmed);
      }
      return;
  }
}

std::int32_t CPoolListWidget::OnLeftClick() {
  const kvrCResource* game = GetOwnerApp();
  CDeckEntry* deck = SelectedDeck();
  CCardCollection* c = Collection();
  if (!game || !deck || !c || !entry_) return ActionCode::RefreshAll;
  const int r = Row();
  switch (game->DeckTab) {
    case DeckTabNo::Servants: {
      const CServant* card = c->GetBrowseServant(r);
      // A copy leaves the browse list only when AddMainCard accepts it, and the sound reports
      // whether it did.
      const bool added = card && deck->AddMainCard(c->GetBrowseServantAvailable(r), card);
      if (added) c->TakeBrowseServant(r);
      SetLeftClickSound(added ? kSndDecide9 : kSndCancel3);
      break;
    }
    case DeckTabNo::Castles: {
      const CCastle* card = c->GetBrowseCastle(r);
      const bool added = card && deck->AddSubCard(c->GetBrowseCastleAvailable(r), card);
      if (added) c->TakeBrowseCastle(r);
      SetLeftClickSound(added ? kSndDecide9 : kSndCancel3);
      break;
    }
    default:
      // Any other tab sets the ruler: from the ruler list on the Ruler tab, and from the servant
      // list otherwise.
      deck->SetRuler(game->DeckTab == DeckTabNo::Ruler ? c->GetBrowseRuler(r) : c->GetBrowseServant(r));
      SetLeftClickSound(kSndDecide1);
      break;
  }
  return ActionCode::RefreshAll;
}

void CPoolListWidget::DrawOverlay(std::uint8_t alpha) {
  const kvrCResource* game = GetOwnerApp();
  const CCardCollection* c = Collection();
  int count = -1;
  // Pool rows show the number of copies still available, not the deck's tally.
  if (game && c && game->DeckTab == DeckTabNo::Servants) count = c->GetBrowseServantAvailable(Row());
  if (game && c && game->DeckTab == DeckTabNo::Castles) count = c->GetBrowseCastleAvailable(Row());
  DrawRow(alpha, count);
}
