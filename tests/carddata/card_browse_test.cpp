/*
 * Tests how the card collection builds its browse lists: filtering by element and card set,
 * grouping by element, sort keys, and counting the copies still free after a deck takes some.
 * BrowseTest writes a generated master set under kMasterFileKey and then Init reads it, so
 * Servants must run before Load, and any change to the set needs a fresh Init. Cards are then
 * added to the collection, and BuildCardLists fills the lists. The browse accessors read the lists
 * by index, while Take and Return adjust the available counts.
 */
#include <gtest/gtest.h>

#include "game/carddata/card_collection.h"
#include "game/carddata/deck_entry.h"
#include "tests/carddata/card_env.h"
#include "tests/carddata/fixtures.h"

namespace {

struct BrowseTest : ::testing::Test {
  kvrtest::CardEnv env;
  CCardCollection c;
  kvrtest::MasterSet set;

  // Servants of the given elements (one string per servant, e.g. "02" for elements
  // 0 and 2, "" for none), mana values and set flags; ids from 1.
  void Servants(std::vector<std::string> elements, std::vector<int> mana = {}, std::vector<int> flags = {}) {
    // Starts from the small set but replaces its servants, keeping its castles and rulers.
    set = kvrtest::SmallMasterSet();
    set.servants.clear();
    for (std::size_t i = 0; i < elements.size(); ++i) {
      kvrtest::ServantSpec s;
      s.id = static_cast<std::int32_t>(i + 1);
      s.sameKey = s.id;
      for (char e : elements[i]) s.elements[static_cast<std::size_t>(e - '0')] = 1;
      s.mana = static_cast<std::uint8_t>(i < mana.size() ? mana[i] : 1);
      s.setFlags = static_cast<std::uint8_t>(i < flags.size() ? flags[i] : CardSetFlag::Basic);
      // The first stat rises and the second falls with the index (servant 1 has 10 and 50, servant
      // 3 has 30 and 48), so sorting on them gives opposite orders.
      s.stats = {static_cast<std::uint8_t>(10 * (i + 1)), static_cast<std::uint8_t>(50 - i), 0, 0, 0, 0};
      set.servants.push_back(s);
    }
  }
  void Load() {
    set.Write(kMasterFileKey);
    // Init(1) reads the master set that was just written.
    ASSERT_TRUE(c.Init(1));
  }
  std::vector<std::int32_t> ServantIds() const { return ServantIdsOf(c); }
  static std::vector<std::int32_t> ServantIdsOf(const CCardCollection& c) {
    std::vector<std::int32_t> ids;
    for (int i = 0; i < c.GetBrowseServantCount(); ++i) ids.push_back(c.GetBrowseServant(i)->cardId);
    return ids;
  }
  std::vector<int> ServantAvailable() const {
    std::vector<int> a;
    for (int i = 0; i < c.GetBrowseServantCount(); ++i) a.push_back(c.GetBrowseServantAvailable(i));
    return a;
  }
};

using Ids = std::vector<std::int32_t>;

TEST_F(BrowseTest, GroupedByFirstEnabledElement) {
  Servants({"2", "0", "", "13", "0", "5"}, {1, 2, 3, 4, 5, 6});
  Load();
  for (int id = 1; id <= 6; ++id) c.AddServant(id);
  CDeckEntry none;
  c.BuildCardLists(none, 1, 1);
  // No element first, then element 0, 1, 2, ... in order.
  EXPECT_EQ(ServantIds(), (Ids{3, 2, 5, 4, 1, 6}));
  // Toggle bits: bit n hides element n, 0x40 hides cards without an element, and 0x100 turns
  // grouping off. A servant with several elements is listed under its lowest element that is still
  // shown.
  struct Row {
    std::uint16_t toggle;
    Ids ids;
  } rows[] = {
      {0x02, {3, 2, 5, 1, 4, 6}},   // element 1 off: servant 4 goes to element 3
      {0x0A, {3, 2, 5, 1, 6}},      // elements 1 and 3 off: servant 4 is not listed
      {0x40, {2, 5, 4, 1, 6}},      // no-element bit off
      {0x100, {1, 2, 3, 4, 5, 6}},  // not grouped: one bucket, sorted by mana
  };
  for (const Row& r : rows) {
    // Settings are reset between rows so each toggle starts from the defaults instead of adding to
    // the last one.
    c.ResetBrowseSettings();
    c.ToggleFilterFlags(r.toggle);
    c.BuildCardLists(none, 1, 1);
    EXPECT_EQ(ServantIds(), r.ids) << std::hex << r.toggle;
  }
  c.ResetBrowseSettings();
  // Setting the flags to 0 reads back as 0xFFFF, with all bits set.
  c.SetFilterFlags(0);
  EXPECT_EQ(c.GetFilterFlags(), 0xFFFF);
}

TEST_F(BrowseTest, SortPassesByKey) {
  Servants({"", "", ""}, {3, 1, 2});
  Load();
  for (int id = 1; id <= 3; ++id) c.AddServant(id);
  CDeckEntry none;
  struct Row {
    std::int16_t key;
    Ids ids;
  } rows[] = {{1, {2, 3, 1}},  {-1, {1, 3, 2}}, {2, {1, 2, 3}},
              {-2, {3, 2, 1}}, {3, {3, 2, 1}},  {-3, {1, 2, 3}}};
  for (const Row& r : rows) {
    c.SetSortKey(r.key);
    c.BuildCardLists(none, 1, 1);
    EXPECT_EQ(ServantIds(), r.ids) << r.key;
  }
  // Equal values: each pass swaps equal neighbours, so each new card moves to the front.
  Servants({"", "", ""}, {5, 5, 5});
  set.Write(kMasterFileKey);
  // A new collection is needed so that Init reads the rewritten set.
  CCardCollection equal;
  ASSERT_TRUE(equal.Init(1));
  for (int id = 1; id <= 3; ++id) equal.AddServant(id);
  equal.BuildCardLists(none, 1, 1);
  EXPECT_EQ(ServantIdsOf(equal), (Ids{3, 2, 1}));
}

TEST_F(BrowseTest, CardSetTestAndCopies) {
  Servants(
      {"", "", "", ""}, {1, 2, 3, 4},
      {CardSetFlag::Basic, CardSetFlag::Expansion, CardSetFlag::Expansion | CardSetFlag::AlwaysListed, 0});
  set.castles[1].setFlags = CardSetFlag::Expansion;
  set.rulers[1].setFlags = CardSetFlag::Expansion | CardSetFlag::AlwaysListed;
  Load();
  for (int id = 1; id <= 4; ++id) c.AddServant(id);
  for (int id = 1; id <= 3; ++id) c.AddCastle(id);
  c.AddRuler(901);
  c.AddRuler(902);
  CDeckEntry none;
  struct Row {
    int mode;
    Ids servants;
    int castles, rulers;
  } rows[] = {{1, {1, 3}, 2, 1}, {2, {1, 2, 3}, 3, 2}, {3, {1, 2, 3, 4}, 3, 2}};
  for (const Row& r : rows) {
    c.BuildCardLists(none, 1, r.mode);
    EXPECT_EQ(ServantIds(), r.servants) << r.mode;
    EXPECT_EQ(c.GetBrowseCastleCount(), r.castles) << r.mode;
    EXPECT_EQ(c.GetBrowseRulerCount(), r.rulers) << r.mode;
  }
  // Castles with 0 copies are not listed; servants with 0 copies are, with 0 available.
  kvrtest::SaveSpec s;
  s.servants = {1};
  s.servantCopies = {0};
  s.castles = {1, 3};
  s.castleCopies = {0, 2};
  s.rulers = {902};
  kvrtest::WriteFile("save/save_basic.dat", kvrtest::SaveFile(s));
  // Clears the cards added above so that only the save file's counts remain.
  c.ResetCollection();
  ASSERT_TRUE(c.LoadSaveData(1));
  c.BuildCardLists(none, 1, 1);
  EXPECT_EQ(ServantIds(), (Ids{1}));
  EXPECT_EQ(ServantAvailable(), (std::vector<int>{0}));
  ASSERT_EQ(c.GetBrowseCastleCount(), 1);
  EXPECT_EQ(c.GetBrowseCastle(0)->cardId, 3);
  EXPECT_EQ(c.GetBrowseCastleAvailable(0), 2);
  EXPECT_EQ(c.GetBrowseRulerCount(), 0);  // ruler 902 is expansion-only; rulers have no always-listed
  // An index past the end of the list gives null.
  EXPECT_EQ(c.GetBrowseRuler(0), nullptr);
}

TEST_F(BrowseTest, DeckCardsTakeAndReturnCopies) {
  Servants({"", "", "0"});
  Load();
  for (int i = 0; i < 3; ++i) c.AddServant(2);
  c.AddServant(1);
  c.AddServant(3);
  c.AddCastle(2);
  c.AddCastle(2);
  CDeckEntry deck;
  deck.AddMainCard(4, c.ServantById(2));
  deck.AddMainCard(4, c.ServantById(2));
  deck.AddMainCard(4, c.ServantById(3));
  deck.AddSubCard(4, c.CastleById(2));
  c.ToggleFilterFlags(0x01);  // servant 3 (element 0) is hidden: its deck copy changes nothing
  c.BuildCardLists(deck, 1, 1);
  EXPECT_EQ(ServantIds(), (Ids{1, 2}));
  // Available means owned minus copies in the deck: servant 1 has 1 - 0, servant 2 has 3 - 2, and
  // castle 2 has 2 - 1.
  EXPECT_EQ(ServantAvailable(), (std::vector<int>{1, 1}));
  EXPECT_EQ(c.GetBrowseCastleAvailable(0), 1);

  // Take works by list index and never drops below 0, while Return works by card id.
  c.TakeBrowseServant(0);
  c.TakeBrowseServant(0);  // stays at 0
  c.TakeBrowseServant(7);  // no such entry
  EXPECT_EQ(c.GetBrowseServantAvailable(0), 0);
  c.ReturnBrowseServant(2);
  c.ReturnBrowseServant(2);
  c.ReturnBrowseServant(2);
  c.ReturnBrowseServant(2);
  EXPECT_EQ(c.GetBrowseServantAvailable(1), 4);  // at most 4
  c.ReturnBrowseServant(3);                      // not listed: nothing
  EXPECT_EQ(ServantAvailable(), (std::vector<int>{0, 4}));
  c.TakeBrowseCastle(0);
  EXPECT_EQ(c.GetBrowseCastleAvailable(0), 0);
  c.ReturnBrowseCastle(2);
  EXPECT_EQ(c.GetBrowseCastleAvailable(0), 1);
  // FindBrowseServant maps a card id to its list index, and the unlisted id 3 yields 0.
  EXPECT_EQ(c.FindBrowseServant(2), 1);
  EXPECT_EQ(c.FindBrowseServant(3), 0);
}

}  // namespace
