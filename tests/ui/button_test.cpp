/*
 * Checks the game's widgets, most of them buttons, through clicks, hovers and drawing. A table of
 * click rows runs each widget id through Refresh, a left click and a right click, under a context
 * that Apply copies into the game and data objects. The ButtonEnv fixture builds a pool of 30
 * servants, a selected deck and a sample servant with a skill and a nature. The remaining tests
 * read pixels to check highlights, panel contents, the action-order strip, clamping of huge
 * values, narrowed names and the match bars. Each case needs the same order: Apply a context,
 * create the widget (ButtonTest::Button also refreshes it), then click or draw.
 */
#include "game/ui/button.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "game/carddata/castle.h"
#include "game/carddata/master_data.h"
#include "game/carddata/servant.h"
#include "game/ui/button_ids.h"
#include "game/ui/detail_card.h"
#include "platform/dialog/file_dialog.h"
#include "tests/carddata/fixtures.h"
#include "tests/ui/widget_env.h"

namespace {

using kvrtest::ArtColour;

// SetUp builds a pool of this many servants. With ListPageSize 18 the pool's last page starts at
// offset 30 - 18 = 12, which is the value the pool page-down row expects.
constexpr int kPoolServants = 30;
// Every click-table widget sits at this point. Clicks land 5 px inside it, at (105, 105), within
// the 200 x 20 body that Make gives it.
constexpr float kBx = 100, kBy = 100;

// What the game looks like when a row's widget is refreshed and clicked.
struct Context {
  // The defaults describe deck construction on the servants tab, with an empty deck and both lists
  // at offset zero.
  std::int32_t gameState = GameStateNo::DeckConstruction;
  std::int32_t deckTab = DeckTabNo::Servants;
  // Apply fills the selected deck's distinctMain with this many pointers to the fixture servant.
  // With 20 entries and a page of 18, the deck's last page starts at offset 2.
  int distinctMain = 0;
  std::int16_t deckOffset = 0, poolOffset = 0;
  // When true, Apply adds 40 main cards, 20 sub cards and the ruler. When false, the deck lists
  // are left as an earlier Apply left them.
  bool completeDeck = false;
  bool detailCard = false, pinned = false, skill = false;
  bool secondActing = false;
  // Apply first clears the collection's current flags and then sets these.
  std::uint16_t filterFlags = 0;
};

// What a click leaves behind; unset fields are not looked at.
struct After {
  // Each set field is compared after the left click. stateAfterRefresh also makes the test refresh
  // the widget again before comparing its state.
  std::optional<std::int32_t> gameState = {}, deckTab = {};
  std::optional<std::int16_t> deckOffset = {}, poolOffset = {}, sortKey = {};
  std::optional<std::uint16_t> filterFlags = {};
  std::optional<std::int16_t> stateAfterRefresh = {};
};

// Chooses the class Make creates. Button is the default for table rows.
enum class Kind { Base, Card, Detail, Button };

struct ClickRow {
  const char* name;
  Kind kind = Kind::Button;
  // A button id. Its meaning lives in the button code; each row's name says what the id is
  // expected to be.
  std::int16_t id = 0;
  Context ctx = {};
  std::int16_t state;  // after Refresh
  std::int32_t left;   // what OnLeftClick returns; the list hands it on only when enabled
  After after = {};
};

// Each row becomes one test instance named by `name`, so names must be unique identifiers. Worked
// cases follow. With 20 deck entries, page down moves offset 0 to 2 and then refreshes as Dimmed.
// With only 5 entries there is no further page, so the row is Dimmed and the offset stays 0. With
// 30 pool servants, pool page down lands on 12. Filter 0x41 clicked on its last button (bit 6)
// leaves 0x01.
const ClickRow kClickRows[] = {
    {.name = "PlainWidget", .kind = Kind::Base, .state = WidgetState::Initial, .left = 0},
    {.name = "CardWidget", .kind = Kind::Card, .state = WidgetState::Initial, .left = 0},
    {.name = "DetailCard", .kind = Kind::Detail, .state = WidgetState::Shown, .left = 0},
    {.name = "PinnedDetailCardUnpinned",
     .kind = Kind::Detail,
     .id = 1,
     .state = WidgetState::OverlayOnly,
     .left = 0},
    {.name = "Decoration", .id = 0, .state = WidgetState::Shown, .left = 0},
    {.name = "StatusBar", .id = 1, .ctx = {.gameState = 7}, .state = WidgetState::Shown, .left = 0},
    {.name = "EndStepInUnitActions",
     .id = 7,
     .ctx = {.gameState = 7},
     .state = WidgetState::Enabled,
     .left = 7},
    {.name = "EndStepInTheCastleStep",
     .id = 7,
     .ctx = {.gameState = 3},
     .state = WidgetState::Enabled,
     .left = 1},
    {.name = "DetailBarInDeckConstruction", .id = 8, .state = WidgetState::Shown, .left = 0},
    {.name = "DetailBarInAMatchWithoutACard",
     .id = 8,
     .ctx = {.gameState = 5},
     .state = WidgetState::OverlayOnly,
     .left = 0},
    {.name = "DetailBarInAMatchWithACard",
     .id = 13,
     .ctx = {.gameState = 5, .detailCard = true},
     .state = WidgetState::Shown,
     .left = 0},
    {.name = "PinnedBarUnpinned",
     .id = 20,
     .ctx = {.gameState = 5, .detailCard = true},
     .state = WidgetState::OverlayOnly,
     .left = 0},
    {.name = "PinnedFramePinned",
     .id = 19,
     .ctx = {.gameState = 5, .pinned = true},
     .state = WidgetState::Shown,
     .left = 0},
    {.name = "SkillPanelWithoutASkill", .id = 31, .state = WidgetState::OverlayOnly, .left = 0},
    {.name = "SkillPanelWithASkill",
     .id = 34,
     .ctx = {.skill = true},
     .state = WidgetState::Shown,
     .left = 0},
    {.name = "DeckPageDownClampsToTheLastPage",
     .id = 35,
     .ctx = {.distinctMain = 20},
     .state = WidgetState::Enabled,
     .left = 3,
     .after = {.deckOffset = 2, .stateAfterRefresh = WidgetState::Dimmed}},
    {.name = "DeckPageDownOnTheLastPage",
     .id = 35,
     .ctx = {.distinctMain = 20, .deckOffset = 2},
     .state = WidgetState::Dimmed,
     .left = 3,
     .after = {.deckOffset = 2}},
    // A page down that reaches a list shorter than a page stays at its top.
    {.name = "DeckPageDownOnAShortListNeverGoesBelowZero",
     .id = 35,
     .ctx = {.distinctMain = 5},
     .state = WidgetState::Dimmed,
     .left = 3,
     .after = {.deckOffset = 0}},
    {.name = "RulerTabCountsOneDeckRow",
     .id = 35,
     .ctx = {.deckTab = DeckTabNo::Ruler, .distinctMain = 30},
     .state = WidgetState::Dimmed,
     .left = 3,
     .after = {.deckOffset = 0}},
    {.name = "DeckPageUpStopsAtZero",
     .id = 36,
     .ctx = {.distinctMain = 20, .deckOffset = 5},
     .state = WidgetState::Enabled,
     .left = 3,
     .after = {.deckOffset = 0, .stateAfterRefresh = WidgetState::Dimmed}},
    {.name = "DeckPageUpAtTheTop",
     .id = 36,
     .state = WidgetState::Dimmed,
     .left = 3,
     .after = {.deckOffset = 0}},
    {.name = "PoolPageDownShowsTheLastEighteen",
     .id = 37,
     .state = WidgetState::Enabled,
     .left = 3,
     .after = {.poolOffset = 12, .stateAfterRefresh = WidgetState::Dimmed}},
    {.name = "PoolPageDownOfTheEmptyCastleTab",
     .id = 37,
     .ctx = {.deckTab = DeckTabNo::Castles},
     .state = WidgetState::Dimmed,
     .left = 3,
     .after = {.poolOffset = 0}},
    {.name = "PoolPageUp",
     .id = 38,
     .ctx = {.poolOffset = 12},
     .state = WidgetState::Enabled,
     .left = 3,
     .after = {.poolOffset = 0}},
    {.name = "FirstSideMarkerWhileTheSecondActs",
     .id = 41,
     .ctx = {.gameState = 7, .secondActing = true},
     .state = WidgetState::OverlayOnly,
     .left = 0},
    {.name = "SecondSideMarkerWhileTheSecondActs",
     .id = 42,
     .ctx = {.gameState = 7, .secondActing = true},
     .state = WidgetState::Shown,
     .left = 0},
    {.name = "SaveDeckCancelled", .id = 43, .state = WidgetState::Enabled, .left = 3},
    {.name = "LoadDeckCancelled", .id = 44, .state = WidgetState::Enabled, .left = 3},
    {.name = "Back", .id = 45, .state = WidgetState::Enabled, .left = 2},
    {.name = "OkWithAnIncompleteDeck",
     .id = 46,
     .ctx = {.distinctMain = 3},
     .state = WidgetState::Dimmed,
     .left = 1},
    {.name = "OkWithACompleteDeck",
     .id = 46,
     .ctx = {.completeDeck = true},
     .state = WidgetState::Enabled,
     .left = 1},
    {.name = "ServantTab",
     .id = 47,
     .ctx = {.deckTab = DeckTabNo::Ruler},
     .state = WidgetState::Enabled,
     .left = 10,
     .after = {.deckTab = DeckTabNo::Servants}},
    {.name = "CastleTab",
     .id = 48,
     .state = WidgetState::Enabled,
     .left = 10,
     .after = {.deckTab = DeckTabNo::Castles}},
    {.name = "RulerTab",
     .id = 49,
     .state = WidgetState::Enabled,
     .left = 10,
     .after = {.deckTab = DeckTabNo::Ruler}},
    {.name = "ChooseEnemy", .id = 50, .state = WidgetState::Enabled, .left = 10, .after = {.gameState = 14}},
    {.name = "ChooseOwnDeck",
     .id = 51,
     .state = WidgetState::Enabled,
     .left = 10,
     .after = {.gameState = 17}},
    {.name = "BasicRulesMarker", .id = 52, .ctx = {.gameState = 11}, .state = WidgetState::Shown, .left = 3},
    {.name = "ExpansionRulesMarker",
     .id = 53,
     .ctx = {.gameState = 11},
     .state = WidgetState::Dimmed,
     .left = 3},
    {.name = "FirstSortKey", .id = 54, .state = WidgetState::Enabled, .left = 3, .after = {.sortKey = 1}},
    {.name = "LastSortKey", .id = 58, .state = WidgetState::Enabled, .left = 3, .after = {.sortKey = 5}},
    {.name = "FirstFilterSetsItsBit",
     .id = 59,
     .state = WidgetState::Enabled,
     .left = 3,
     .after = {.filterFlags = 0x01}},
    {.name = "LastFilterFlipsBitSix",
     .id = 65,
     .ctx = {.filterFlags = 0x41},
     .state = WidgetState::Enabled,
     .left = 3,
     .after = {.filterFlags = 0x01}},
    {.name = "ActionOrderStrip", .id = 66, .ctx = {.gameState = 7}, .state = WidgetState::Shown, .left = 0},
    {.name = "LandSegment", .id = 78, .ctx = {.gameState = 7}, .state = WidgetState::Shown, .left = 0},
    {.name = "DeckScreenRangeGrid", .id = 108, .state = WidgetState::Shown, .left = 0},
    {.name = "PinnedRangeGridUnpinned",
     .id = 141,
     .ctx = {.gameState = 7},
     .state = WidgetState::OverlayOnly,
     .left = 0},
    {.name = "PinnedRangeGridPinned",
     .id = 173,
     .ctx = {.gameState = 7, .pinned = true},
     .state = WidgetState::Shown,
     .left = 0},
    {.name = "UnknownId", .id = 300, .state = WidgetState::Shown, .left = 0},
};

// Fixture shared by the click table and ButtonTest. It owns the cards that Apply and the drawing
// tests point the game at.
struct ButtonEnv : kvrtest::WidgetEnv {
  plat::ScriptedFileDialogs dialogs;
  // Declared after `dialogs`, so it is built after it and destroyed before it. The save and load
  // rows click while this scripted set is in use.
  plat::ScopedFileDialogs useDialogs{&dialogs};
  // `servant` is the card Apply puts into the deck and the detail panel. `ruler` only gets its
  // kind set, and `castle` only fills the sub list.
  CServant servant, ruler;
  CCastle castle;
  CSkill skill, nature;

  // Replaces the master servants with 30 numbered specs and writes them out. It then initialises
  // the collection, adds every servant, resets the decks and builds the browse lists. Each ASSERT
  // here stops the setup if that step fails.
  void SetUp() override {
    WidgetEnv::SetUp();
    kvrtest::MasterSet set = kvrtest::SmallMasterSet();
    // Cleared so that the 30 specs below are the only servants, matching the browse count asserted
    // further down.
    set.servants.clear();
    for (int i = 1; i <= kPoolServants; ++i) {
      kvrtest::ServantSpec s;
      s.id = s.sameKey = i;
      set.servants.push_back(s);
    }
    // Written before the collection's Init and AddServant calls below.
    set.Write(kMasterFileKey);
    CCardCollection& c = data->GetCollection();
    ASSERT_TRUE(c.Init(1));
    for (int id = 1; id <= kPoolServants; ++id) c.AddServant(id);
    data->ResetDecksForNewGame();
    c.BuildCardLists(*data->GetSelectedDeck(), 1, 1);
    ASSERT_EQ(c.GetBrowseServantCount(), kPoolServants);
    // One page size serves both lists in these tests: pool page down ends at 30 - 18 = 12, and
    // deck page down on 20 entries ends at 2.
    game->ListPageSize = 18;
    skill.name = "炎の矢";
    skill.text = "敵一体に魔法の炎で攻撃する。";
    skill.attribute = SkillAttribute::Magic;
    skill.maxUses = 2;
    nature.name = "飛行";
    servant.name = "見張りの騎士";
    servant.kind = 12;
    servant.imageNo = 2;
    servant.manaValue = 4;
    // Read by the pip row as one pip for element 0, two for element 1 and one for element 5. The
    // pip images are 4, 5, 5 and 9, that is 4 plus the element index.
    servant.elements = {1, 2, 0, 0, 0, 1};
    // Stat 0 is 5, drawn as five bars. Stat 1 is 0 and draws no bar but still shows its digit.
    servant.stats = {5, 0, 3, 7, 0, 0};
    // Only slot 0 holds a skill. The empty second slot is what the "no skill 1" and "an empty
    // slot" checks rely on.
    servant.skills = {&skill, nullptr};
    servant.natures = {&nature, nullptr};
    ruler.kind = CardKind::Ruler;
  }

  // Copies a Context into the game and data objects before a widget is refreshed or drawn.
  void Apply(const Context& ctx) {
    data->GameState = ctx.gameState;
    game->DeckTab = ctx.deckTab;
    game->DeckListOffset = ctx.deckOffset;
    game->PoolListOffset = ctx.poolOffset;
    game->DetailCard = ctx.detailCard ? &servant : nullptr;
    game->DetailPinned = ctx.pinned;
    game->DetailSkill = ctx.skill ? &skill : nullptr;
    game->SecondPlayerActing = ctx.secondActing;
    CDeckEntry& deck = *data->GetSelectedDeck();
    // assign replaces the whole list, so distinctMain always ends up with exactly ctx.distinctMain
    // entries, whatever an earlier Apply left.
    deck.distinctMain.assign(static_cast<std::size_t>(ctx.distinctMain), &servant);
    // Applied only when set. Lists filled by an earlier call stay, which is how AButtonInEachState
    // goes from a full deck to one card short with just a pop_back.
    if (ctx.completeDeck) {
      deck.mainList.assign(40, &servant);
      deck.subList.assign(20, &castle);
      deck.ruler = &ruler;
    }
    CCardCollection& c = data->GetCollection();
    // Toggling exactly the flags that are currently set leaves none set. SetFilterFlags below then
    // starts from zero.
    c.ToggleFilterFlags(c.GetFilterFlags());
    c.SetFilterFlags(ctx.filterFlags);
  }

  // Every kind gets the same 200 x 20 body at (kBx, kBy) in list 1. Button is handled after the
  // switch, so any Kind the switch does not return for becomes a CButton.
  CWidget* Make(Kind kind, std::int16_t id) {
    CResItem* body = Image(kArcDeckMake, 3);  // 200 x 20
    switch (kind) {
      case Kind::Base: return Add<CWidget>(1, id, kBx, kBy, body);
      case Kind::Card: return Add<CCardWidget>(1, id, kBx, kBy, body);
      case Kind::Detail: return Add<CDetailCardWidget>(1, id, kBx, kBy, body);
      case Kind::Button: break;
    }
    return Add<CButton>(1, id, kBx, kBy, body);
  }

  // Lists the file names of recorded Play actions in order. The tests compare its size before and
  // after a click to count new sounds.
  std::vector<std::string> Played() const {
    std::vector<std::string> out;
    for (const auto& r : sound.Of(plat::RecordedSound::Action::Play)) out.push_back(r.file);
    return out;
  }
};

struct ClickCase : ButtonEnv, ::testing::WithParamInterface<ClickRow> {};

// Runs one row: apply its context, build its widget, refresh it, check the state, then the left
// click, the After fields and finally the right click.
TEST_P(ClickCase, LeftAndRightClickInItsState) {
  const ClickRow& r = GetParam();
  Apply(r.ctx);
  CWidget* w = Make(r.kind, r.id);
  // Refresh is what derives the state from the context. Without it the assert below would see the
  // widget's initial state.
  list.RefreshAll();
  ASSERT_EQ(w->GetState(), r.state);
  const float px = kBx + 5, py = kBy + 5;
  const std::size_t soundsBefore = Played().size();
  // Only an Enabled widget takes a left click from the list, which returns the widget's code and
  // plays decide9 once. For any other state the list returns None and plays nothing.
  if (r.state == WidgetState::Enabled) {
    EXPECT_EQ(list.LeftClick(px, py), r.left);
    ASSERT_EQ(Played().size(), soundsBefore + 1);
    EXPECT_EQ(Played().back(), "wave\\decide9.wav");
  } else {
    EXPECT_EQ(list.LeftClick(px, py), ActionCode::None) << "only an enabled widget takes the click";
    EXPECT_EQ(Played().size(), soundsBefore);
    // Calling OnLeftClick directly skips the state check. This is how dimmed rows still have their
    // code and After fields checked, for example page down on the last page keeping offset 2.
    EXPECT_EQ(w->OnLeftClick(), r.left);
  }
  if (r.after.gameState) {
    EXPECT_EQ(data->GameState, *r.after.gameState);
  }
  if (r.after.deckTab) {
    EXPECT_EQ(game->DeckTab, *r.after.deckTab);
  }
  if (r.after.deckOffset) {
    EXPECT_EQ(game->DeckListOffset, *r.after.deckOffset);
  }
  if (r.after.poolOffset) {
    EXPECT_EQ(game->PoolListOffset, *r.after.poolOffset);
  }
  if (r.after.sortKey) {
    EXPECT_EQ(data->GetCollection().GetSortKey(), *r.after.sortKey);
  }
  if (r.after.filterFlags) {
    EXPECT_EQ(data->GetCollection().GetFilterFlags(), *r.after.filterFlags);
  }
  // A second Refresh shows the state taken from the new offsets. After deck page down moves to
  // offset 2 of 20, it is the last page and the widget refreshes as Dimmed.
  if (r.after.stateAfterRefresh) {
    w->Refresh();
    EXPECT_EQ(w->GetState(), *r.after.stateAfterRefresh);
  }
  // Every widget hit takes the right click whatever its state, changes nothing and
  // plays its right-click sound.
  const std::int32_t tab = game->DeckTab, gameState = data->GameState;
  // Snapshots the game state so the right click can be shown to change none of it.
  const std::int16_t deckOffset = game->DeckListOffset, poolOffset = game->PoolListOffset;
  EXPECT_EQ(w->OnRightClick(), 0);
  const std::size_t beforeRight = Played().size();
  // Unlike the left click, the list passes the right click on whatever the widget's state is, and
  // plays decide2.
  list.RightClick(px, py);
  ASSERT_EQ(Played().size(), beforeRight + 1);
  EXPECT_EQ(Played().back(), "wave\\decide2.wav");
  EXPECT_EQ(game->DeckTab, tab);
  EXPECT_EQ(data->GameState, gameState);
  EXPECT_EQ(game->DeckListOffset, deckOffset);
  EXPECT_EQ(game->PoolListOffset, poolOffset);
}

// Names each instance after its row's `name`, so a failure reads as, for example,
// Rows/ClickCase.LeftAndRightClickInItsState/Back.
INSTANTIATE_TEST_SUITE_P(Rows, ClickCase, ::testing::ValuesIn(kClickRows),
                         [](const ::testing::TestParamInfo<ClickRow>& row) {
                           return std::string(row.param.name);
                         });

// Button refreshes on creation, so a button's state reflects the context applied before it was
// made. It does not track later Apply calls until it is refreshed or drawn again.
struct ButtonTest : ButtonEnv {
  CButton* Button(std::int16_t id, float x, float y, CResItem* body) {
    auto* b = Add<CButton>(1, id, x, y, body);
    b->Refresh();
    return b;
  }
  // Raises the widget's counter to `t` without leaving anything drawn.
  void RunCounterTo(CWidget& w, int t) {
    while (w.GetAnimCounter() != t) w.Draw();
    // Each Draw is expected to move the counter, and the loop stops only when it equals `t`
    // exactly. BeginFrame then throws away those frames, so the pixel checks see only what the
    // hover draws.
    BeginFrame();
  }
};

// Which of the fixture's skill or nature a hover should leave in game->DetailSkill. Unchanged
// means it stays null.
enum class SkillShown { Unchanged, Skill, Nature };

TEST_F(ButtonTest, HoverHighlightsAndTheSkillPanel) {
  struct Row {
    const char* what;
    std::int16_t id;
    std::int32_t gameState = GameStateNo::DeckConstruction;
    bool detailCard = false;
    int archive = -1, image = 0;  // -1: nothing drawn
    int counter = 0;              // the widget's animation counter when hovered
    // The highlight's alpha at that counter. The tab row at counter 10 expects 127 and the save
    // row at 30 expects 128; rows at 20 or with no counter expect full alpha.
    std::uint8_t alpha = 255;
    SkillShown skillShown = SkillShown::Unchanged;
  };
  const Row rows[] = {
      {.what = "end step", .id = 7, .gameState = 7, .archive = kArcSys, .image = 1},
      {.what = "deck page down", .id = 35, .archive = kArcDeckMake, .image = 13},
      {.what = "deck page up", .id = 36, .archive = kArcDeckMake, .image = 11},
      {.what = "pool page up", .id = 38, .archive = kArcDeckMake, .image = 11, .counter = 10},
      {.what = "back at the pulse's top", .id = 45, .archive = kArcDeckMake, .image = 24, .counter = 20},
      {.what = "a tab rising", .id = 48, .archive = kArcDeckMake, .image = 24, .counter = 10, .alpha = 127},
      {.what = "save falling", .id = 43, .archive = kArcDeckMake, .image = 50, .counter = 30, .alpha = 128},
      {.what = "filter", .id = 65, .archive = kArcDeckMake, .image = 50, .counter = 20},
      {.what = "skill 0 in the deck editor", .id = 9, .detailCard = true, .skillShown = SkillShown::Skill},
      {.what = "nature 0 in the deck editor", .id = 11, .detailCard = true, .skillShown = SkillShown::Nature},
      {.what = "an empty slot", .id = 10, .detailCard = true},
      {.what = "no card shown yet", .id = 9},
      {.what = "the hover bar's skill in a match", .id = 9, .gameState = 5, .detailCard = true},
      {.what = "the pinned bar's skill in a match",
       .id = 21,
       .gameState = 5,
       .detailCard = true,
       .skillShown = SkillShown::Skill},
      {.what = "the pinned bar's nature",
       .id = 23,
       .gameState = 5,
       .detailCard = true,
       .skillShown = SkillShown::Nature},
      {.what = "a detail bar", .id = 8, .detailCard = true},
      {.what = "the status bar", .id = 1, .gameState = 7},
  };
  // Each row starts from an empty list and a context with 20 deck entries, so the page buttons are
  // enabled.
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    list.Clear();
    Apply({.gameState = r.gameState, .distinctMain = 20, .detailCard = r.detailCard});
    // The body is only 4 x 8, so the pixel checked at (110, 105) lies outside it. Anything there
    // was drawn by the hover highlight.
    CButton* b = Button(r.id, kBx, kBy, Image(kArcSys, 4));  // a 4 x 8 body
    RunCounterTo(*b, r.counter);
    // Cleared after the button's Refresh and the counter run, so the check below sees only what
    // OnHover writes.
    game->DetailSkill = nullptr;
    EXPECT_EQ(b->OnHover(), 0);
    if (r.archive < 0) {
      EXPECT_EQ(Pixel(kBx + 10, kBy + 5), 0u);
    } else {
      EXPECT_TRUE(Shows(kBx + 10, kBy + 5, r.archive, r.image, r.alpha))
          << std::hex << Pixel(kBx + 10, kBy + 5);
    }
    const CSkill* want = r.skillShown == SkillShown::Skill    ? &skill
                         : r.skillShown == SkillShown::Nature ? &nature
                                                              : nullptr;
    EXPECT_EQ(game->DetailSkill, want);
  }
}

// Entry i of the 12-button strip, 45 px apart, shows the unit that comes i places after the
// current one in the action order. Entries past the order's end show and choose nothing.
TEST_F(ButtonTest, TheActionOrderStripShowsTheUnitsFromTheCurrentOne) {
  CServant& a = AddServant(true, 1, 2);
  CServant& b = AddServant(false, 0, 7);
  CServant& c = AddServant(true, 2, 4);
  data->GameState = GameStateNo::UnitActions;
  std::vector<CButton*> strip;
  for (int i = 0; i < 12; ++i) {
    strip.push_back(Button(static_cast<std::int16_t>(ButtonId::StripFirst + i), 20.0f + 45.0f * i, 300,
                           Image(kArcSys, 4)));
  }
  // Before the order starts nothing is shown or chosen.
  const CCard sentinel;
  // A sentinel pointer shows whether OnHover wrote DetailCard at all.
  game->DetailCard = &sentinel;
  strip[0]->OnHover();
  EXPECT_EQ(game->DetailCard, &sentinel);
  ASSERT_TRUE(MakeCurrent(&b));
  // Strip entry i reads order entry p - 1 + i. Entry 0 is therefore p - 1, which the last hover
  // below shows is the current unit.
  const int p = data->GetOrderIndex();
  ASSERT_GE(p, 1);
  // The number of entries from the current unit to the end of the order. For example, an order of
  // 3 with p = 2 gives left = 2, so strip entries 2 to 11 stay blank.
  const int left = data->GetOrderSize() - (p - 1);
  for (int i = 0; i < 12; ++i) {
    SCOPED_TRACE(i);
    game->DetailCard = &sentinel;
    strip[static_cast<std::size_t>(i)]->OnHover();
    if (i >= left) {
      EXPECT_EQ(game->DetailCard, &sentinel) << "past the order's end";
      continue;
    }
    const std::uint8_t entry = data->GetOrderEntry(p - 1 + i);
    // Each order entry is split into entry % 3 and entry / 3 for GetCell. For example, entry 7
    // gives GetCell(1, 2).
    EXPECT_EQ(game->DetailCard, data->GetCell(entry % 3, entry / 3).GetUnit());
  }
  // The last loop pass hovered entry 11, past the order's end, so the sentinel is still in place.
  EXPECT_EQ(game->DetailCard, &sentinel);
  game->DetailCard = nullptr;
  strip[0]->OnHover();
  // Set to null first, so the hover here must write the current unit itself.
  EXPECT_EQ(game->DetailCard, &b) << "the current unit first";
  for (CButton* w : strip) w->Draw();
  // The current unit belongs to the second player: its frame, and its portrait at 0.4.
  EXPECT_TRUE(Shows(20 + 35, 300 + 35, kArcSys, 21));
  EXPECT_TRUE(Shows(20 + 5, 300 + 5, kArcCharactor, b.GetImageNo() - 1));
  EXPECT_TRUE(Shows(20 + 45 + 35, 300 + 35, kArcSys, 20));
  // The first strip entry past the order's end, at x = 20 + 45 * left, draws no frame.
  EXPECT_EQ(Pixel(20 + 45 * left + 35, 300 + 35), 0u) << "an entry past the order's end shows nothing";
  (void)a;
  (void)c;
  EXPECT_TRUE(Shot("button_action_order.png"));
}

// Five decoration buttons 30 px apart, one per state. Enabled and Shown draw the body, Dimmed
// draws it at alpha 153, and Initial and OverlayOnly draw nothing at the checked pixel.
TEST_F(ButtonTest, AButtonInEachState) {
  const std::int16_t states[] = {WidgetState::Enabled, WidgetState::Shown, WidgetState::Dimmed,
                                 WidgetState::Initial, WidgetState::OverlayOnly};
  std::vector<CButton*> buttons;
  for (int i = 0; i < 5; ++i) {
    CButton* b = Button(ButtonId::Decoration, 50, 50.0f + 30.0f * i, Image(kArcDeckMake, 3));
    b->SetState(states[i]);
    b->Draw();
  }
  EXPECT_TRUE(Shows(60, 55, kArcDeckMake, 3));
  EXPECT_TRUE(Shows(60, 85, kArcDeckMake, 3));
  EXPECT_TRUE(Shows(60, 115, kArcDeckMake, 3, 153));
  EXPECT_EQ(Pixel(60, 145), 0u);
  EXPECT_EQ(Pixel(60, 175), 0u);
  // The OK button enabled by a complete deck, and dimmed by an incomplete one.
  Apply({.completeDeck = true});
  CButton* ok = Button(ButtonId::Ok, 300, 50, Image(kArcDeckMake, 5));
  Apply({});
  data->GetSelectedDeck()->mainList.pop_back();
  CButton* dimmedOk = Button(ButtonId::Ok, 300, 80, Image(kArcDeckMake, 5));
  EXPECT_EQ(ok->GetState(), WidgetState::Enabled);
  EXPECT_EQ(dimmedOk->GetState(), WidgetState::Dimmed);
  ok->Draw();
  dimmedOk->Draw();
  EXPECT_TRUE(Shows(310, 55, kArcDeckMake, 5));
  EXPECT_TRUE(Shows(310, 85, kArcDeckMake, 5, 153));
  EXPECT_TRUE(Shot("button_states.png"));
}

TEST_F(ButtonTest, TheDeckScreenPanels) {
  servant.movePattern = {};
  // Pattern cells are indexed row * kPatternCols + col. This marks row 1, columns 4 and 6.
  for (int col : {4, 6}) servant.movePattern[static_cast<std::size_t>(1 * kPatternCols + col)] = 1;
  skill.rangePattern = {};
  skill.rangePattern[static_cast<std::size_t>(0 * kPatternCols + 2)] = 1;
  Apply({.distinctMain = 20, .detailCard = true});
  data->GetCollection().SetSortKey(2);
  data->GetCollection().SetFilterFlags(0x01);
  // Detail bars 8 to 18 in a column, 30 px apart.
  auto barY = [](int id) { return 20.0f + 30.0f * static_cast<float>(id - 8); };
  // Bar 8 sits at y 20 and each following id 30 px lower, so bar 13 (stat 0) is at 170 and bar 17
  // (mana) at 290.
  for (int id = 8; id <= 18; ++id) Button(static_cast<std::int16_t>(id), 20, barY(id), Image(kArcSys, 2));
  // Ids 54 to 58 are sort keys 1 to 5 and ids 59 to 65 are filter bits 0 to 6, 22 px apart. Their
  // bodies are 2 * id - 82, so id 54 gets 26 and id 59 gets 36. The checks below expect a button
  // that is not selected to show its body plus one (27, 39), and a selected one to show its own
  // body (28, 36).
  for (int id = 54; id <= 65; ++id) {
    Button(static_cast<std::int16_t>(id), 300, 20.0f + 22.0f * static_cast<float>(id - 54),
           Image(kArcDeckMake, 2 * id - 82));
  }
  // 33 grid cells in 11 columns of 3, 15 px apart. Column is k / 3 and row is k % 3, and cell(row,
  // col) below gives a cell's centre.
  for (int k = 0; k < 33; ++k) {
    Button(static_cast<std::int16_t>(ButtonId::RangeFirst + k), 560.0f + 15.0f * static_cast<float>(k / 3),
           400.0f + 15.0f * static_cast<float>(k % 3), Image(kArcDeckMake, 23));
  }
  Button(ButtonId::DeckCounter, 560, 300, Image(kArcDeckMake, 1));
  list.DrawAll(nullptr);
  const float x = 20;
  // Stat bars: stat 0 is 5 (five bars 6 px apart from 38 px in), stat 1 is 0.
  for (int j = 0; j < 5; ++j) {
    EXPECT_TRUE(ShowsOver(static_cast<int>(x) + 38 + 6 * j + 2, static_cast<int>(barY(13)) + 5, kArcSys, 8,
                          170, kArcSys, 2))
        << j;
  }
  EXPECT_TRUE(Shows(static_cast<int>(x) + 38 + 30 + 2, static_cast<int>(barY(13)) + 5, kArcSys, 2));
  EXPECT_TRUE(Shows(static_cast<int>(x) + 38 + 2, static_cast<int>(barY(14)) + 5, kArcSys, 2))
      << "no bar for 0";
  EXPECT_TRUE(Inked(static_cast<int>(x) + 108, static_cast<int>(barY(14)) + 5, 10, 14, ArtColour(kArcSys, 2)))
      << "the 0 itself";
  EXPECT_TRUE(Inked(static_cast<int>(x) + 5, static_cast<int>(barY(8)) + 3, 60, 14, ArtColour(kArcSys, 2)))
      << "the name";
  EXPECT_TRUE(Inked(static_cast<int>(x) + 5, static_cast<int>(barY(9)) + 3, 30, 14, ArtColour(kArcSys, 2)))
      << "skill 0";
  EXPECT_FALSE(Inked(static_cast<int>(x) + 5, static_cast<int>(barY(10)) + 3, 60, 14, ArtColour(kArcSys, 2)))
      << "no skill 1";
  EXPECT_TRUE(Inked(static_cast<int>(x) + 5, static_cast<int>(barY(18)) + 5, 30, 14, ArtColour(kArcSys, 2)))
      << "the kind";
  // Mana value and the elements (1, 2, 0, 0, 0, 1) as one row of pips.
  const int my = static_cast<int>(barY(17));
  // The mana box is at x + 150. The element pips start at x - 5 and step 10 px, with image 4 plus
  // the element index.
  EXPECT_TRUE(Shows(static_cast<int>(x) + 150, my, kArcResBox, 4));
  EXPECT_TRUE(Shows(static_cast<int>(x) - 5 + 2, my + 4, kArcCard, 4));
  EXPECT_TRUE(Shows(static_cast<int>(x) + 5 + 2, my + 4, kArcCard, 5));
  EXPECT_TRUE(Shows(static_cast<int>(x) + 15 + 2, my + 4, kArcCard, 5));
  EXPECT_TRUE(Shows(static_cast<int>(x) + 25 + 2, my + 4, kArcCard, 9));
  // Sort key 2 and filter bit 0 show their plain bodies, the others their covers.
  EXPECT_TRUE(Shows(305, 25, kArcDeckMake, 27));
  EXPECT_TRUE(Shows(305, 47, kArcDeckMake, 28));
  EXPECT_TRUE(Shows(305, 20 + 22 * 5 + 5, kArcDeckMake, 36));
  EXPECT_TRUE(Shows(305, 20 + 22 * 6 + 5, kArcDeckMake, 39));
  // The movement pattern; the centre cell carries the portrait at 0.7.
  auto cell = [](int row, int col) { return std::pair<int, int>{560 + 15 * col + 7, 400 + 15 * row + 7}; };
  EXPECT_TRUE(Shows(cell(1, 4).first, cell(1, 4).second, kArcDeckMake, 21));
  EXPECT_TRUE(Shows(cell(1, 6).first, cell(1, 6).second, kArcDeckMake, 21));
  EXPECT_TRUE(Shows(cell(2, 6).first, cell(2, 6).second, kArcDeckMake, 23));
  EXPECT_TRUE(Shows(560 + 15 * 5 - 5 + 10, 400 + 15 - 40 + 10, kArcCharactor, 1));
  EXPECT_TRUE(Inked(568, 302, 14, 14, ArtColour(kArcDeckMake, 1))) << "the deck counter";
  EXPECT_TRUE(Shot("button_deck_screen.png"));

  // With the skill panel's skill, the grid shows the skill's range instead.
  game->DetailSkill = &skill;
  for (int id = 31; id <= 34; ++id)
    Button(static_cast<std::int16_t>(id), 20, 360.0f + 30.0f * (id - 31), Image(kArcSys, 2));
  BeginFrame();
  list.DrawAll(nullptr);
  EXPECT_TRUE(Shows(cell(0, 2).first, cell(0, 2).second, kArcDeckMake, 19));
  EXPECT_TRUE(Shows(cell(1, 4).first, cell(1, 4).second, kArcDeckMake, 23));
  for (int id = 31; id <= 34; ++id) {
    // Panels 31 to 33 start their text 3 px below their top. Panel 34, at y 450, starts it at 470.
    const int top = id == 34 ? 380 + 30 * 3 : 363 + 30 * (id - 31);  // the description starts lower
    EXPECT_TRUE(Inked(25, top, 60, 14, ArtColour(kArcSys, 2))) << id;
  }
  EXPECT_TRUE(Shot("button_skill_panel.png"));
}

// The states the drawing decides for the next frames, from what the game shows.
TEST_F(ButtonTest, DrawingDecidesTheStateOfTheBarsPanelsAndGrids) {
  struct Row {
    const char* what;
    std::int16_t id;
    Context ctx;
    std::int16_t before;  // given by hand, as a stale Refresh might leave it
    std::int16_t after;
  };
  const Row rows[] = {
      {"status bar", 1, {.gameState = 7}, WidgetState::OverlayOnly, WidgetState::Shown},
      {"hover bar without a card in a match",
       8,
       {.gameState = 7},
       WidgetState::Shown,
       WidgetState::OverlayOnly},
      {"hover bar with a card in a match",
       8,
       {.gameState = 7, .detailCard = true},
       WidgetState::OverlayOnly,
       WidgetState::Shown},
      {"hover bar while a card is pinned",
       13,
       {.gameState = 7, .detailCard = true, .pinned = true},
       WidgetState::Shown,
       WidgetState::OverlayOnly},
      {"hover bar while a skill shows",
       17,
       {.gameState = 7, .detailCard = true, .skill = true},
       WidgetState::Shown,
       WidgetState::OverlayOnly},
      {"hover bar without a card in deck construction", 8, {}, WidgetState::OverlayOnly, WidgetState::Shown},
      {"deck screen ignores the skill for the hover bar",
       18,
       {.detailCard = true, .skill = true},
       WidgetState::OverlayOnly,
       WidgetState::Shown},
      {"result screen is no match",
       8,
       {.gameState = 15, .detailCard = true, .pinned = true},
       WidgetState::OverlayOnly,
       WidgetState::Shown},
      {"pinned bar unpinned",
       20,
       {.gameState = 7, .detailCard = true},
       WidgetState::Shown,
       WidgetState::OverlayOnly},
      {"pinned frame pinned",
       19,
       {.gameState = 7, .detailCard = true, .pinned = true},
       WidgetState::OverlayOnly,
       WidgetState::Shown},
      {"pinned bar pinned without a card",
       29,
       {.gameState = 7, .pinned = true},
       WidgetState::Shown,
       WidgetState::OverlayOnly},
      {"skill panel without a skill", 32, {}, WidgetState::Shown, WidgetState::OverlayOnly},
      {"skill panel with a skill", 33, {.skill = true}, WidgetState::OverlayOnly, WidgetState::Shown},
      {"step picture", 40, {.gameState = 2}, WidgetState::OverlayOnly, WidgetState::Shown},
      {"first side marker", 41, {.gameState = 7}, WidgetState::OverlayOnly, WidgetState::Shown},
      {"second side marker", 42, {.gameState = 7}, WidgetState::Shown, WidgetState::OverlayOnly},
      {"land segment", 100, {.gameState = 7}, WidgetState::OverlayOnly, WidgetState::Shown},
      {"deck screen grid without a card", 120, {}, WidgetState::OverlayOnly, WidgetState::Shown},
      {"pinned grid unpinned",
       150,
       {.gameState = 7, .detailCard = true},
       WidgetState::Shown,
       WidgetState::OverlayOnly},
      {"pinned grid pinned",
       150,
       {.gameState = 7, .detailCard = true, .pinned = true},
       WidgetState::OverlayOnly,
       WidgetState::Shown},
      {"a decoration keeps its state", 0, {}, WidgetState::Dimmed, WidgetState::Dimmed},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    list.Clear();
    Apply(r.ctx);
    // Button's Refresh already set a state. SetState then replaces it with the stale one, so only
    // Draw can produce `after`.
    CButton* b = Button(r.id, kBx, kBy, Image(kArcSys, 2));
    b->SetState(r.before);
    b->Draw();
    EXPECT_EQ(b->GetState(), r.after);
  }
}

TEST_F(ButtonTest, SkillPanelTexts) {
  // Panel texts come from the fixture skill: 2 uses and the magic attribute.
  Apply({.skill = true});
  CButton* uses = Button(ButtonId::SkillUses, 20, 100, Image(kArcSys, 2));
  CButton* attribute = Button(ButtonId::SkillAttribute, 20, 140, Image(kArcSys, 2));
  const std::uint32_t body = ArtColour(kArcSys, 2);
  // "スキル使用回数:2" is 16 bytes wide, "--" two: 7 px a byte.
  list.DrawAll(nullptr);
  EXPECT_TRUE(Inked(25 + 7 * 14, 103, 14, 14, body));
  EXPECT_TRUE(Inked(25 + 7 * 6, 143, 14, 14, body)) << "属性:魔法";
  // With no uses the count shows only "--". An attribute value of 9 draws no attribute text.
  skill.maxUses = 0;
  skill.attribute = 9;
  BeginFrame();
  list.DrawAll(nullptr);
  EXPECT_TRUE(Inked(25, 103, 14, 14, body));
  EXPECT_FALSE(Inked(25 + 7 * 2, 103, 120, 14, body)) << "only --";
  EXPECT_FALSE(Inked(25, 143, 150, 14, body)) << "no text for an unknown attribute";
  (void)uses;
  (void)attribute;
}

// Huge values must clamp to the 200 px body. Bars start at 38 px and step 6, so the last one
// starting inside is at 38 + 6 * 26 = 194. Pips start at -5 and step 10, so the last one checked
// is at -5 + 10 * 19 = 185.
TEST_F(ButtonTest, StatBarsAndPipsFromHugeCardValuesStopAtTheBarsEdge) {
  servant.stats[0] = -1;  // 65535 taken as unsigned
  servant.elements = {32767, 32767, 0, 0, 0, 0};
  Apply({.detailCard = true});
  CButton* stat = Button(13, 20, 100, Image(kArcSys, 2));  // 200 px wide
  CButton* mana = Button(17, 20, 200, Image(kArcSys, 2));
  stat->Draw();
  mana->Draw();
  EXPECT_TRUE(ShowsOver(20 + 194 + 2, 104, kArcSys, 8, 170, kArcSys, 2)) << "the last bar that starts inside";
  EXPECT_EQ(Pixel(20 + 201, 104), 0u);
  EXPECT_FALSE(Inked(20 + 201, 95, 560, 30)) << "nothing past the bar";
  EXPECT_TRUE(Shows(20 + 185 + 2, 204, kArcCard, 4));
  EXPECT_FALSE(Inked(20 + 230, 195, 550, 30));
  EXPECT_TRUE(Shot("button_huge_values.png"));
}

// The rightmost column of the rectangle whose pixel differs from `background`; -1 for none.
int InkRight(kvrtest::WidgetEnv& env, int x, int y, int w, int h, std::uint32_t background) {
  int right = -1;
  for (int j = y; j < y + h; ++j)
    for (int i = x; i < x + w; ++i)
      if (env.Pixel(i, j) != (background & 0xFFFFFF)) right = std::max(right, i);
  return right;
}

// A value over its gauge: from 12 bars on the gauge reaches the value's place, and the
// value still shows its white ink, in a dark rim, over the bars.
TEST_F(ButtonTest, StatValuesReadOverAFullGauge) {
  constexpr int kX = 20, kY = 100;
  for (std::int16_t value : {5, 13, 30, 99}) {
    SCOPED_TRACE(value);
    list.Clear();
    BeginFrame();
    servant.stats[0] = value;
    Apply({.gameState = GameStateNo::UnitActions, .detailCard = true});
    Button(ButtonId::DetailStatFirst, kX, kY, Image(kArcResBox, 9))->Draw();  // 120 x 28
    int white = 0;
    for (int y = 0; y < 14; ++y)
      for (int x = 0; x < 14; ++x) white += Pixel(kX + 108 + x, kY + 5 + y) == 0xFFFFFFu;
    EXPECT_GT(white, 20) << "the digits' ink";
    if (value >= 12) {
      // The first digit's ink starts one column right of its pen; its rim lies on the pen,
      // over a bar.
      EXPECT_EQ(Pixel(kX + 108, kY + 10), 0u) << "the rim";
      EXPECT_TRUE(ShowsOver(kX + 104 + 2, kY + 18, kArcSys, 8, 170, kArcResBox, 9))
          << "the bars go on under it";
    }
  }
}

// Names longer than their field are narrowed to end a few pixels inside the body.
TEST_F(ButtonTest, LongNamesStayInsideTheirFields) {
  // At 131 px of ink starting 5 px in, the name would end near 156, past the body's end at 120,
  // unless it is narrowed.
  constexpr const char* kLong = "暁の騎士王レオニス";  // 18 bytes: 131 px of ink at 7 px a byte
  servant.name = kLong;
  skill.name = kLong;
  nature.name = kLong;
  struct Row {
    const char* what;
    std::int16_t id;
    bool skillPanel;
  } rows[] = {
      {"name", ButtonId::DetailName, false},
      {"skill 0", 9, false},
      {"nature 0", 11, false},
      {"pinned name", ButtonId::DetailName + 12, false},
      {"skill panel name", ButtonId::SkillName, true},
  };
  constexpr int kX = 20, kY = 100;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    list.Clear();
    BeginFrame();
    // Every row uses deck construction with a pinned card. Only the skill panel row also sets a
    // skill.
    Apply({.gameState = GameStateNo::DeckConstruction,
           .detailCard = true,
           .pinned = true,
           .skill = r.skillPanel});
    CButton* b = Button(r.id, kX, kY, Image(kArcResBox, 6));  // 120 x 28
    b->Draw();
    // Scans from 5 px inside the body to its right edge, one text line high.
    const int right = InkRight(*this, kX + 5, kY + 3, 115, 16, ArtColour(kArcResBox, 6));
    EXPECT_FALSE(Inked(kX + 120, kY, 100, 28)) << "nothing past the body";
    // The ink must end between 111 and 117 px into the body, so the name is squeezed rather than
    // clipped at the edge.
    EXPECT_LE(right, kX + 120 - 3) << "inside the field";
    EXPECT_GT(right, kX + 120 - 10) << "narrowed, not cut";
  }
}

// Three rulers, two for the first player, claim land that RecalcBoard counts. Thirty segments, 19
// px apart, then show the first player's land filled from the left and the second player's from
// the right.
TEST_F(ButtonTest, TheMatchBars) {
  // Rulers claim their crosses: five cells each, two for the first player.
  for (auto [first, col] : {std::pair{true, 1}, std::pair{true, 4}, std::pair{false, 8}}) {
    AddServant(first, 1, col).kind = CardKind::Ruler;
  }
  data->RecalcBoard();
  const int firstLand = data->GetFirstLandSize(), secondLand = data->GetSecondLandSize();
  ASSERT_GT(firstLand, 0);
  ASSERT_GT(secondLand, 0);
  // Keeps the two fills from meeting, so at least one middle segment must be blank.
  ASSERT_LT(firstLand + secondLand, 30);
  data->GameState = GameStateNo::UnitActions;
  Button(ButtonId::FirstStatus, 10, 10, Image(kArcSys, 0));
  Button(ButtonId::SecondStatus, 10, 60, Image(kArcSys, 0));
  CButton* step = Button(ButtonId::StepPicture, 600, 120, Image(kArcSys, 3));
  for (int k = 0; k < 30; ++k) {
    Button(static_cast<std::int16_t>(ButtonId::LandFirst + k), 20.0f + 19.0f * static_cast<float>(k), 500,
           Image(kArcSys, 4));
  }
  CButton* grid = Button(ButtonId::PinnedRangeFirst, 600, 200, Image(kArcDeckMake, 23));
  list.DrawAll(nullptr);
  // The step picture is swapped during drawing. Its new image only appears on the next frame,
  // which is drawn at the end.
  EXPECT_EQ(step->GetImage(), Image(kArcSys, 12)) << "the unit-action step's picture, from the next frame";
  // The pinned grid is OverlayOnly because no card is pinned in this context.
  EXPECT_EQ(grid->GetState(), WidgetState::OverlayOnly);
  for (int k = 0; k < 30; ++k) {
    SCOPED_TRACE(k);
    const int px = 20 + 19 * k + 10, py = 506;
    if (k < firstLand) {
      EXPECT_TRUE(Shows(px, py, kArcResBox, 15));
    } else if (29 - k < secondLand) {
      EXPECT_TRUE(Shows(px, py, kArcResBox, 16));
    } else {
      EXPECT_EQ(Pixel(px, py), 0u);
    }
  }
  // Texts at y + 10 for the first player and y + 20 for the second.
  EXPECT_TRUE(Inked(10 + 35, 10 + 10, 14, 14, ArtColour(kArcSys, 0)));
  EXPECT_TRUE(Inked(10 + 535, 60 + 20, 14, 14, ArtColour(kArcSys, 0)));
  // The second frame draws the step picture with the image set by the first.
  BeginFrame();
  list.DrawAll(nullptr);
  EXPECT_TRUE(Shows(605, 125, kArcSys, 12));
  EXPECT_TRUE(Shot("button_match_bars.png"));
}

}  // namespace
