#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/ui/button.h"
#include "game/ui/button_ids.h"
#include "platform/dialog/file_dialog.h"
#include "tests/ui/deck_screen.h"

namespace {

using kvrtest::ArtColour;
using kvrtest::NearColour;

struct ListWidgets : kvrtest::DeckScreen {
  // The row of the pool list that shows servant `id`.
  int PoolRowOf(std::int32_t id) { return Collection().FindBrowseServant(id); }
  int CastleRowOf(std::int32_t id) {
    for (int i = 0; i < Collection().GetBrowseCastleCount(); ++i)
      if (Collection().GetBrowseCastle(i)->cardId == id) return i;
    return -1;
  }
  std::vector<std::int32_t> DeckRowIds() {
    std::vector<std::int32_t> ids;
    for (CDeckListWidget* w : deckRows) ids.push_back(w->GetEntry() ? w->GetEntry()->cardId : 0);
    return ids;
  }
};

TEST_F(ListWidgets, TheDeckListShowsThePageAtItsOffset) {
  for (int id = 1; id <= 20; ++id) AddToDeck(id, 1);
  BuildRows();
  std::vector<std::int32_t> first(18);
  for (int i = 0; i < 18; ++i) first[static_cast<std::size_t>(i)] = i + 1;
  EXPECT_EQ(DeckRowIds(), first);

  game->DeckListOffset = 18;
  list.RefreshAll();
  std::vector<std::int32_t> second(18, 0);
  second[0] = 19;
  second[1] = 20;
  EXPECT_EQ(DeckRowIds(), second);
  EXPECT_EQ(deckRows[1]->GetState(), WidgetState::Enabled);
  for (int i = 2; i < 18; ++i) EXPECT_EQ(deckRows[i]->GetState(), WidgetState::Dimmed) << i;

  // An offset below the list's start shows empty rows, never a card before the first.
  game->DeckListOffset = -3;
  list.RefreshAll();
  EXPECT_EQ(deckRows[0]->GetEntry(), nullptr);
  EXPECT_EQ(deckRows[3]->GetEntry()->cardId, 1);
  game->PoolListOffset = -1;
  list.RefreshAll();
  EXPECT_EQ(poolRows[0]->GetEntry(), nullptr);
  EXPECT_EQ(poolRows[0]->GetState(), WidgetState::Dimmed);
}

TEST_F(ListWidgets, PoolRowsAreEnabledWhileTheDeckHasRoomAndCopiesAreLeft) {
  for (int id = 7; id <= 16; ++id) AddToDeck(id, 2);
  BuildRows();
  // Servant 3 is owned with no copies; servant 7 has both its copies in the deck.
  EXPECT_EQ(poolRows[PoolRowOf(3)]->GetState(), WidgetState::Dimmed);
  EXPECT_EQ(poolRows[PoolRowOf(7)]->GetState(), WidgetState::Dimmed);
  EXPECT_EQ(poolRows[PoolRowOf(1)]->GetState(), WidgetState::Enabled);

  // A full main list (40 cards) dims every servant row.
  for (int id = 17; id <= 24; ++id) AddToDeck(id, 2);
  AddToDeck(1, 4);
  ASSERT_EQ(Deck().GetMainCount(), 40);
  Collection().BuildCardLists(Deck(), 1, 0);
  list.RefreshAll();
  for (CPoolListWidget* w : poolRows) EXPECT_NE(w->GetState(), WidgetState::Enabled);

  // The castle tab still takes castles while the sub list has room.
  game->DeckTab = 5;
  list.RefreshAll();
  EXPECT_EQ(Collection().GetBrowseCastleCount(), 2);  // castle 2 has no copies and is not listed
  EXPECT_EQ(poolRows[0]->GetState(), WidgetState::Enabled);
  EXPECT_EQ(poolRows[1]->GetState(), WidgetState::Enabled);
  EXPECT_EQ(poolRows[2]->GetState(), WidgetState::Dimmed);
}

TEST_F(ListWidgets, AddingTakesACopyRemovingGivesItBack) {
  BuildRows();
  CPoolListWidget& row = *poolRows[PoolRowOf(2)];
  const int r = PoolRowOf(2);
  ASSERT_EQ(Collection().GetBrowseServantAvailable(r), 4);
  EXPECT_EQ(ClickAt(230, 75 + 20.0f * static_cast<float>(row.GetId())), ActionCode::RefreshAll);
  list.RefreshAll();
  EXPECT_EQ(Deck().GetMainCount(), 1);
  EXPECT_EQ(Collection().GetBrowseServantAvailable(r), 3);
  EXPECT_EQ(deckRows[0]->GetEntry()->cardId, 2);
  EXPECT_EQ(Deck().GetMainTally(0), 1);

  // A fifth copy is refused: nothing changes and the refusal sound plays.
  AddToDeck(2, 3);
  Collection().ReturnBrowseServant(2);  // the browse list has not caught up with the deck
  list.RefreshAll();
  ASSERT_EQ(row.GetState(), WidgetState::Enabled);
  EXPECT_EQ(row.OnLeftClick(), ActionCode::RefreshAll);
  EXPECT_EQ(row.GetLeftClickSound(), kSndCancel3);
  EXPECT_EQ(Deck().GetMainCount(), 4);

  // Taking the card out again, copy by copy: the last one empties the row.
  for (int i = 0; i < 4; ++i) {
    list.RefreshAll();
    ASSERT_EQ(deckRows[0]->GetState(), WidgetState::Enabled) << i;
    EXPECT_EQ(deckRows[0]->OnLeftClick(), ActionCode::RefreshAll);
    EXPECT_EQ(deckRows[0]->GetLeftClickSound(), kSndCancel3);
  }
  list.RefreshAll();
  EXPECT_EQ(Deck().GetMainCount(), 0);
  EXPECT_EQ(deckRows[0]->GetEntry(), nullptr);
  EXPECT_EQ(deckRows[0]->GetState(), WidgetState::Dimmed);
}

TEST_F(ListWidgets, RemovingTheLastCopyMovesTheRowsBelowUp) {
  AddToDeck(4, 1);
  AddToDeck(5, 2);
  AddToDeck(6, 1);
  BuildRows();
  EXPECT_EQ(DeckRowIds()[0], 4);
  deckRows[0]->OnLeftClick();
  list.RefreshAll();
  EXPECT_EQ(DeckRowIds()[0], 5);
  EXPECT_EQ(DeckRowIds()[1], 6);
  EXPECT_EQ(deckRows[2]->GetState(), WidgetState::Dimmed);
}

TEST_F(ListWidgets, TheRulerTabSetsAndClearsTheRuler) {
  game->DeckTab = 9;
  BuildRows();
  EXPECT_EQ(deckRows[0]->GetState(), WidgetState::Dimmed);
  EXPECT_EQ(poolRows[0]->GetState(), WidgetState::Enabled);
  EXPECT_EQ(poolRows[2]->GetState(), WidgetState::Dimmed);
  poolRows[1]->OnLeftClick();
  EXPECT_EQ(poolRows[1]->GetLeftClickSound(), kSndDecide1);
  ASSERT_NE(Deck().GetRuler(), nullptr);
  list.RefreshAll();
  EXPECT_EQ(deckRows[0]->GetEntry(), Deck().GetRuler());
  deckRows[0]->OnLeftClick();
  EXPECT_EQ(Deck().GetRuler(), nullptr);
}

// The ruler tab shows the count box but no count: a long name still ends before the box.
TEST_F(ListWidgets, ALongRulerNameEndsBeforeTheCountBox) {
  game->DeckTab = 9;
  BuildRows();
  ASSERT_GT(Collection().GetBrowseRulerCount(), 0);
  CServant ruler = *Collection().GetBrowseRuler(0);
  ruler.name = "暁の騎士王レオニス";  // 18 bytes: 130 px from the row's left at 7 px a byte
  Deck().SetRuler(&ruler);
  list.RefreshAll();
  DrawWidgets(-100, -100, 0x181818);
  const int x = 10, y = 70;
  int right = -1;
  for (int j = y + 3; j < y + 18; ++j)
    for (int i = x + 2; i < x + 160; ++i) {
      const std::uint32_t c = Pixel(i, j);
      if (!NearColour(c, ArtColour(kArcDeckMake, 0)) && !NearColour(c, ArtColour(kArcDeckMake, 1)) &&
          c != 0x181818)
        right = std::max(right, i);
    }
  EXPECT_LE(right, x + 128 - 3) << "the name's ink ends before the count box";
  EXPECT_GT(right, x + 128 - 12) << "narrowed, not cut";
  Deck().SetRuler(nullptr);
}

TEST_F(ListWidgets, DeckRowsFadeOutOffTheDeckScreen) {
  AddToDeck(1, 1);
  BuildRows();
  data->GameState = 14;
  list.RefreshAll();
  EXPECT_EQ(deckRows[0]->GetState(), WidgetState::Initial);
  EXPECT_EQ(deckRows[0]->GetAnimType(), WidgetAnim::FadeOut);
  // Still drawn while it fades: 11 frames from alpha 153 down to 0, then gone.
  for (int f = 0; f < 11; ++f) {
    BeginFrame();
    deckRows[0]->Draw();
    const int alpha = (20 - 2 * f) * 153 / 20;
    const std::uint32_t want = kvrtest::Faded(ArtColour(kArcDeckMake, 0), static_cast<std::uint8_t>(alpha));
    EXPECT_TRUE(NearColour(Pixel(110, 85), want, 3)) << f;
  }
  BeginFrame();
  deckRows[0]->Draw();
  EXPECT_EQ(Pixel(110, 85), 0u);
  EXPECT_EQ(deckRows[0]->GetAnimType(), WidgetAnim::None);
  // The pool rows keep what they showed.
  EXPECT_EQ(poolRows[0]->GetState(), WidgetState::Enabled);
}

TEST_F(ListWidgets, ADeckFileLoadedShowsItsCountsInThePoolAtOnce) {
  plat::ScriptedFileDialogs dialogs;
  plat::ScopedFileDialogs useDialogs{&dialogs};
  AddToDeck(1, 4);
  AddToDeck(2, 1);
  Deck().AddSubCard(3, Collection().CastleById(1));
  Deck().AddSubCard(3, Collection().CastleById(1));
  BuildRows();
  auto* save = Add<CButton>(0xB000, ButtonId::SaveDeck, 132, 472, kArcDeckMake, 51, true);
  auto* load = Add<CButton>(0xB000, ButtonId::LoadDeck, 168, 472, kArcDeckMake, 52, true);
  dialogs.Push("whole.dec");
  EXPECT_EQ(save->OnLeftClick(), ActionCode::RefreshAll);
  // The player takes every copy of servant 1, one of servant 2 and a castle out again.
  for (int i = 0; i < 4; ++i) deckRows[0]->OnLeftClick();
  deckRows[0]->OnLeftClick();
  game->DeckTab = 5;
  list.RefreshAll();
  deckRows[0]->OnLeftClick();
  game->DeckTab = 1;
  list.RefreshAll();
  ASSERT_EQ(Collection().GetBrowseServantAvailable(PoolRowOf(1)), 4);
  ASSERT_EQ(poolRows[PoolRowOf(1)]->GetState(), WidgetState::Enabled);

  dialogs.Push("whole.dec");
  EXPECT_EQ(load->OnLeftClick(), ActionCode::RefreshAll);
  list.RefreshAll();
  EXPECT_EQ(Deck().GetMainCount(), 5);
  EXPECT_EQ(Collection().GetBrowseServantAvailable(PoolRowOf(1)), 0);
  EXPECT_EQ(poolRows[PoolRowOf(1)]->GetState(), WidgetState::Dimmed);
  EXPECT_EQ(Collection().GetBrowseServantAvailable(PoolRowOf(2)), 3);
  EXPECT_EQ(Collection().GetBrowseCastleAvailable(CastleRowOf(1)), 1);
  // What the lists show is what a rebuild for the loaded deck gives.
  std::vector<int> shown, rebuilt;
  auto counts = [this](std::vector<int>& out) {
    for (int i = 0; i < Collection().GetBrowseServantCount(); ++i)
      out.push_back(Collection().GetBrowseServantAvailable(i));
    for (int i = 0; i < Collection().GetBrowseCastleCount(); ++i)
      out.push_back(Collection().GetBrowseCastleAvailable(i));
  };
  counts(shown);
  Collection().BuildCardLists(Deck(), 1, data->GetRulesMode());
  counts(rebuilt);
  EXPECT_EQ(shown, rebuilt);

  // A refused or cancelled load leaves the counts of the deck as it is.
  for (int i = 0; i < 4; ++i) deckRows[0]->OnLeftClick();
  dialogs.Push(std::nullopt);
  load->OnLeftClick();
  EXPECT_EQ(Collection().GetBrowseServantAvailable(PoolRowOf(1)), 4);
}

TEST_F(ListWidgets, DeckSlotsOfTheThreeMenus) {
  CDeckEntryWidget* slots[20];
  for (int n = 0; n < 20; ++n)
    slots[n] = Add<CDeckEntryWidget>(0xB000, static_cast<std::int16_t>(n), 210.0f + 100 * (n % 5),
                                     80.0f + 100 * (n / 5), kArcCard, 0, true);
  data->GameState = 14;
  list.RefreshAll();
  for (int n = 0; n < 20; ++n) {
    SCOPED_TRACE(n);
    EXPECT_EQ(slots[n]->GetState(), n < 3 ? WidgetState::Enabled : WidgetState::Dimmed);
    if (n < 3) {
      EXPECT_EQ(slots[n]->GetCard(), data->GetEnemyDeck(n)->GetRuler());
    }
  }

  data->GameState = 11;
  Deck().SetRuler(Collection().RulerById(902));
  list.RefreshAll();
  for (CDeckEntryWidget* s : slots) EXPECT_EQ(s->GetState(), WidgetState::Enabled);
  EXPECT_EQ(slots[0]->GetCard(), Collection().RulerById(902));
  EXPECT_EQ(slots[1]->GetCard(), nullptr);

  // Own decks as opponents: only a complete deck can be chosen.
  for (int id = 1; id <= 20; ++id) AddToDeck(id, 2);
  for (int i = 0; i < 20; ++i) Deck().AddSubCard(4, Collection().CastleById(i % 2 == 0 ? 1 : 3));
  data->GameState = 17;
  list.RefreshAll();
  EXPECT_EQ(slots[0]->GetState(), WidgetState::Enabled);
  EXPECT_EQ(slots[1]->GetState(), WidgetState::Dimmed);
}

TEST_F(ListWidgets, AnOpenEnemyDeckTheRosterLacksCannotBeChosen) {
  // Progress goes on past the four decks of the roster when the roster grows shorter.
  for (int n = 3; n < 6; ++n) Collection().ApplyBattleRewards(*data->GetEnemyDeck(0), n, 1, 1, 10);
  ASSERT_EQ(Collection().GetProgress(), 6);
  data->GameState = 14;
  auto* slot = Add<CDeckEntryWidget>(0xB000, 4, 210, 180, kArcCard, 0, true);
  list.RefreshAll();
  EXPECT_EQ(slot->GetState(), WidgetState::Dimmed);
  const CDeck* before = data->GetSecondDeck();
  EXPECT_EQ(slot->OnLeftClick(), ActionCode::None);
  EXPECT_EQ(data->GetSecondDeck(), before);
}

TEST_F(ListWidgets, ResultCardsShowTheServantRewardsThenTheCastles) {
  Collection().ApplyBattleRewards(*data->GetEnemyDeck(0), 1, 1, 1, data->GetEnemyCount());
  ASSERT_EQ(Collection().GetRewardServantCount(), 3);
  ASSERT_EQ(Collection().GetRewardCastleCount(), 2);
  data->GameState = 15;
  CResultCardWidget* cards[30];
  for (int n = 0; n < 30; ++n)
    cards[n] = Add<CResultCardWidget>(0xB000, static_cast<std::int16_t>(n), 30.0f + 90 * (n % 8),
                                      80.0f + 100 * (n / 8), kArcCard, 0, true);
  list.RefreshAll();
  for (int n = 0; n < 30; ++n)
    EXPECT_EQ(cards[n]->GetState(), n < 5 ? WidgetState::Shown : WidgetState::Dimmed) << n;
  EXPECT_EQ(cards[2]->GetCard(), Collection().GetRewardServant(2));
  EXPECT_EQ(cards[3]->GetCard(), Collection().GetRewardCastle(0));
  EXPECT_EQ(cards[5]->GetCard(), nullptr);
  // A right click pins the card in the detail panel; the hover shows it.
  cards[4]->OnRightClick();
  EXPECT_EQ(game->DetailCard, Collection().GetRewardCastle(1));
  EXPECT_TRUE(game->DetailPinned);
  DrawWidgets(40, 90);
  EXPECT_EQ(game->DetailCard, cards[0]->GetCard());
}

TEST_F(ListWidgets, AListPagePicture) {
  for (int id = 1; id <= 5; ++id) AddToDeck(id, id % 3 + 1);
  BuildRows();
  for (int f = 0; f < 12; ++f) DrawWidgets(300, 95, 0x181818);
  EXPECT_TRUE(Shot("deck_list_page.png"));
  // A row with a card: its body, the count box, the name and the count over them.
  const int dx = 10, dy = 70;
  EXPECT_TRUE(NearColour(Pixel(dx + 100, dy + 10), ArtColour(kArcDeckMake, 0)));
  EXPECT_TRUE(NearColour(Pixel(dx + 165, dy + 17), ArtColour(kArcDeckMake, 1)));
  auto Differs = [&](int x0, int y0, int w, int h, std::uint32_t colour) {
    int n = 0;
    for (int y = y0; y < y0 + h; ++y)
      for (int x = x0; x < x0 + w; ++x) n += !NearColour(Pixel(x, y), colour);
    return n;
  };
  EXPECT_GT(Differs(dx + 2, dy + 3, 50, 12, ArtColour(kArcDeckMake, 0)), 20);   // the name
  EXPECT_GT(Differs(dx + 130, dy + 3, 14, 12, ArtColour(kArcDeckMake, 1)), 5);  // "X2"
  // An empty deck row: the box only, dimmed.
  const int ey = 70 + 20 * 10;
  EXPECT_EQ(Differs(dx + 2, ey + 3, 50, 12, Pixel(dx + 60, ey + 10)), 0);
  EXPECT_TRUE(
      NearColour(Pixel(dx + 100, ey + 10), kvrtest::FadedOver(ArtColour(kArcDeckMake, 0), 153, 0x181818), 3));
  // The hovered pool row carries the highlight.
  EXPECT_FALSE(NearColour(Pixel(300, 95), ArtColour(kArcDeckMake, 0)));
}

}  // namespace
