#pragma once
// The card data of deck construction and the slot menus: a small master set, a save
// with copies of every card and three enemy decks open, a roster of four enemy decks,
// and the rows and slots as the screen builders make them.
#include "game/carddata/master_data.h"
#include "game/ui/deck_entry_widget.h"
#include "game/ui/list_row.h"
#include "game/ui/result_card.h"
#include "tests/carddata/fixtures.h"
#include "tests/ui/ui_env.h"

namespace kvrtest {

constexpr int kServantCount = 24;
// Copies owned of servants 1..6 (the rest: 2 each) and castles 1..3.
inline const std::vector<std::uint8_t> kFirstCopies = {4, 4, 0, 1, 2, 3}, kCastleCopies = {3, 0, 2};

inline void WriteCardData() {
  MasterSet set = SmallMasterSet();
  for (int id = 7; id <= kServantCount; ++id) {
    ServantSpec s = set.servants[static_cast<std::size_t>(id % 6)];
    s.id = s.sameKey = id;
    s.name = "servant" + std::to_string(id);
    set.servants.push_back(s);
  }
  // Pictures 1, 2, 3 ... of the portrait archives.
  for (std::size_t i = 0; i < set.servants.size(); ++i)
    set.servants[i].image = static_cast<std::int32_t>(i % 6 + 1);
  for (std::size_t i = 0; i < set.rulers.size(); ++i) set.rulers[i].image = static_cast<std::int32_t>(i + 1);
  for (std::size_t i = 0; i < set.castles.size(); ++i)
    set.castles[i].image = static_cast<std::int32_t>(i + 1);
  set.Write(kMasterFileKey);
  SaveSpec save;
  save.progress = 3;
  save.rulers = {901, 902};
  for (int id = 1; id <= kServantCount; ++id) {
    save.servants.push_back(static_cast<std::int16_t>(id));
    save.servantCopies.push_back(id <= 6 ? kFirstCopies[static_cast<std::size_t>(id - 1)] : 2);
  }
  save.castles = {1, 2, 3};
  save.castleCopies = kCastleCopies;
  WriteFile("save/save_basic.dat", SaveFile(save));
  std::vector<EnemySpec> roster;
  for (int n = 0; n < 4; ++n) {
    EnemySpec e;
    e.ruler = n % 2 == 0 ? 901 : 902;
    e.main = {1, 2, 4};
    e.sub = {1};
    e.rewards = {14, 14, 14, 13, 13};  // three servants of any element, two castles
    roster.push_back(e);
  }
  WriteFile("data/basic/enemydeck_basic.dat", RosterFile(roster));
}

struct DeckScreen : UiEnv {
  CDeckListWidget* deckRows[18] = {};
  CPoolListWidget* poolRows[18] = {};

  explicit DeckScreen(plat::GlyphSource* artGlyphs = nullptr) : UiEnv(artGlyphs) {
    WriteCardData();
    data->Init();
    data->GameState = 10;
    game->DeckTab = 1;
    game->ListPageSize = 18;
  }
  CDeckEntry& Deck() { return *data->GetSelectedDeck(); }
  CCardCollection& Collection() { return data->GetCollection(); }
  // The deck screen's lists for the current tab, after the browse lists are built.
  void BuildRows() {
    Collection().BuildCardLists(Deck(), 1, 0);
    Deck().RebuildTallies();
    const int deckCount = game->DeckTab == 9 ? 1 : 18;
    for (int i = 0; i < deckCount; ++i)
      deckRows[i] = Add<CDeckListWidget>(0x9000, static_cast<std::int16_t>(i), 10, 70.0f + 20 * i,
                                         kArcDeckMake, 0, false);
    for (int i = 0; i < 18; ++i)
      poolRows[i] = Add<CPoolListWidget>(0x9000, static_cast<std::int16_t>(i), 220, 70.0f + 20 * i,
                                         kArcDeckMake, 0, false);
    list.RefreshAll();
  }
  void AddToDeck(std::int32_t servantId, int copies) {
    for (int i = 0; i < copies; ++i) Deck().AddMainCard(4, Collection().ServantById(servantId));
  }
};

}  // namespace kvrtest
