// The display state, the right-click result and the action code of every match and
// deck-screen widget class in the states the screens put them in, in one table.
#include <gtest/gtest.h>

#include <functional>

#include "game/battle/skill_code.h"
#include "tests/ui/deck_screen.h"
#include "tests/ui/match_screen.h"

namespace {

using kvrtest::MatchScreen;

// Runs every row against a fresh match screen. The card data is written and the game data reset
// before any row arranges it. The empty TestBody satisfies gtest, so the object can be built
// directly inside the TEST; gtest then never calls its SetUp.
struct Screens : MatchScreen {
  Screens() {
    kvrtest::WriteCardData();
    data->Init();
  }
  void TestBody() override {}

  // Both stay null until UnitActions sets them. Rows that read them in their checks must arrange
  // through UnitActions.
  CServant* unit = nullptr;   // the current unit, the first player's at (0, 2)
  CServant* enemy = nullptr;  // the second player's at (1, 3)
  // A deque because unit->skills keeps a raw pointer to each element, and emplace_back on a deque
  // never moves the elements already in it.
  std::deque<CSkill> skills;

  // Unit actions: the first player's unit at (0, 2) may move one column on and has a
  // skill in slot 0 reaching the next column one row down, where an enemy unit stands.
  void UnitActions(std::int32_t mode) {
    // The current unit belongs to the first player, so its actions are the acting side's own.
    unit = &AddServant(true, 0, 2);
    // This one move-pattern entry is what leaves (0, 3) in reach and (0, 4) out of it, as the two
    // move-command cell rows expect.
    unit->movePattern[1 * kPatternCols + 4] = 1;
    // MakeSkill is given empty arguments, so only the range entry set next and, in one row, the
    // target sentence shape what the skill allows.
    CSkill& s = skills.emplace_back(kvrtest::MakeSkill({}, {}, {}));
    // This range entry puts the enemy's cell (1, 3) in reach of slot 0. The first-skill rows
    // target that cell.
    s.rangePattern[2 * kPatternCols + 4] = 1;
    // Only slot 0 is filled. The empty second slot is why the second-skill menu row is dimmed and
    // the second-skill cell row is only shown.
    unit->skills[0] = &s;
    enemy = &AddServant(false, 1, 3);
    // The ASSERT only ends this helper, so the arranging lambda still returns its widget. The
    // failure is recorded either way.
    ASSERT_TRUE(MakeCurrent(unit));
    // Runs after MakeCurrent, so the reach read by the move rows is computed with this unit
    // current.
    data->CalcMoveReach();
    data->GameState = 7;
    // Set last, after the unit and state are in place; callers pick Move, FirstSkill, SecondSkill,
    // MenuOpen or None.
    game->CommandMode = mode;
  }
  // The first player gets a castle card, which fills hand slot 0. With holdCastle that slot is
  // made the held card, which the cell rows need before a castle can be placed.
  void CastleStep(bool holdCastle) {
    data->GameState = 3;
    GiveHand(true, CastleCard());
    if (holdCastle) game->HeldCard = hand[0];
  }
  // Dereferenced without a check; the deck rows rely on a selected deck being there after
  // data->Init.
  CDeckEntry& Deck() { return *data->GetSelectedDeck(); }
  // Builds a deck-screen row widget after the card lists and tallies are rebuilt from the selected
  // deck, so RefreshAll sees the current lists. Rows stack 20 apart from y = 70: id 3 lands at y =
  // 130. Tab 1 is used for servant rows, tab 9 for the ruler rows.
  template <class W>
  W* DeckRow(int id, int tab) {
    data->GameState = 10;
    game->DeckTab = tab;
    data->GetCollection().BuildCardLists(Deck(), 1, 0);
    Deck().RebuildTallies();
    return Add<W>(0x9000, static_cast<std::int16_t>(id), 10, 70.0f + 20 * id, kArcDeckMake, 0, false);
  }
};

// Stands for a left click the list would not deliver, because the widget is not enabled. A row's
// check runs only when the click returns something else.
constexpr std::int32_t kNotReached = -1;

// One case of the table. Rows use designated initializers, which must follow this member order.
// Omitted members mean: right click returns 0, nothing is pinned, no left click is expected, and
// there is nothing extra to check.
struct ActionRow {
  const char* name;
  std::function<CWidget*(Screens&)> arrange;
  std::int16_t state;
  std::int32_t right = 0;
  bool rightPins = false;
  std::int32_t left = kNotReached;
  std::function<void(Screens&)> check = [](Screens&) {};
};

// Each row is arranged on its own Screens object, so no state carries over from one row to the
// next.
TEST(WidgetActions, LeftAndRightClicksInEachState) {
  const ActionRow rows[] = {
      // Board cells.
      {.name = "cell, castle step, castle held, own empty land",
       .arrange =
           [](Screens& s) {
             s.CastleStep(true);
             // The first player's own empty land. Placing the held castle there is the one enabled
             // case of the castle step.
             return &s.Cell(0, 0);
           },
       .state = WidgetState::Enabled,
       .left = ActionCode::Forward,
       .check =
           [](Screens& s) {
             // Placing the castle uses up the held card and leaves a castle unit on the cell.
             EXPECT_EQ(s.game->HeldCard, nullptr);
             ASSERT_NE(s.data->GetCell(0, 0).GetUnit(), nullptr);
             EXPECT_TRUE(s.data->GetCell(0, 0).GetUnit()->IsCastle());
           }},
      {.name = "cell, castle step, own land under the ruler",
       .arrange =
           [](Screens& s) {
             s.CastleStep(true);
             // Land under the ruler is shown but cannot take the castle; its right click still
             // pins the detail.
             return &s.Cell(1, 0);
           },
       .state = WidgetState::Shown,
       .rightPins = true},
      {.name = "cell, castle step, nobody's land",
       .arrange =
           [](Screens& s) {
             s.CastleStep(true);
             return &s.Cell(1, 4);
           },
       .state = WidgetState::Shown},
      {.name = "cell, castle step, the enemy's land",
       .arrange =
           [](Screens& s) {
             s.CastleStep(true);
             return &s.Cell(0, 9);
           },
       .state = WidgetState::Shown},
      {.name = "cell, castle step, nothing held",
       .arrange =
           [](Screens& s) {
             s.CastleStep(false);
             return &s.Cell(0, 0);
           },
       .state = WidgetState::Shown},
      {.name = "cell, the second player's castle step, its land",
       .arrange =
           [](Screens& s) {
             // Set before any card is given, so the castle step is the second player's. The check
             // then counts that player's castles.
             s.game->SecondPlayerActing = true;
             s.CastleStep(false);
             s.GiveHand(false, s.CastleCard());
             s.game->HeldCard = s.hand[0];
             return &s.Cell(0, 9);
           },
       .state = WidgetState::Enabled,
       .left = ActionCode::Forward,
       .check = [](Screens& s) { EXPECT_EQ(s.data->GetSecondPlayer().GetCastleListSize(), 1); }},
      {.name = "cell, summon step, servant held",
       .arrange =
           [](Screens& s) {
             s.data->GameState = 6;
             s.GiveHand(true, s.ServantCard());
             // Ten mana covers the servant's cost. Compare the "too dear" row below, which gives
             // no mana for a card of cost 5.
             s.Side(true).mana = 10;
             s.game->HeldCard = s.hand[0];
             return &s.Cell(2, 0);
           },
       .state = WidgetState::Enabled,
       .left = ActionCode::RefreshAll,
       .check =
           [](Screens& s) {
             EXPECT_EQ(s.game->HeldCard, nullptr);
             EXPECT_EQ(s.Side(true).GetServantListSize(), 1);
           }},
      {.name = "cell, move command, in reach",
       .arrange =
           [](Screens& s) {
             s.UnitActions(CommandModeNo::Move);
             return &s.Cell(0, 3);
           },
       .state = WidgetState::Enabled,
       .left = ActionCode::RefreshAndCentre,
       .check =
           [](Screens& s) {
             // A finished move clears the command mode and leaves the unit on the target cell.
             EXPECT_EQ(s.game->CommandMode, CommandModeNo::None);
             EXPECT_EQ(s.data->GetCell(0, 3).GetUnit(), s.unit);
           }},
      {.name = "cell, move command, out of reach",
       .arrange =
           [](Screens& s) {
             s.UnitActions(CommandModeNo::Move);
             return &s.Cell(0, 4);
           },
       .state = WidgetState::Shown},
      {.name = "cell, first skill, enemy in range",
       .arrange =
           [](Screens& s) {
             s.UnitActions(CommandModeNo::FirstSkill);
             return &s.Cell(1, 3);
           },
       .state = WidgetState::Enabled,
       .rightPins = true,
       .left = ActionCode::Attack,
       .check =
           [](Screens& s) {
             // Unlike a move, an attack keeps the skill command mode. The result is only the enemy
             // recorded as the unit's target.
             EXPECT_EQ(s.game->CommandMode, CommandModeNo::FirstSkill);
             EXPECT_EQ(s.unit->GetTarget(), s.enemy);
           }},
      {.name = "cell, second skill, the slot is empty",
       .arrange =
           [](Screens& s) {
             s.UnitActions(CommandModeNo::SecondSkill);
             return &s.Cell(1, 3);
           },
       .state = WidgetState::Shown,
       .rightPins = true},
      {.name = "cell, first skill, a target the sentence refuses",
       .arrange =
           [](Screens& s) {
             s.UnitActions(CommandModeNo::FirstSkill);
             // Edits the skill UnitActions just added: a sentence aimed at the own side makes the
             // enemy cell refuse the skill.
             s.skills.back().targetSentence = {skillcode::kTargetOne, skillcode::kSideOwn, 0};
             return &s.Cell(1, 3);
           },
       .state = WidgetState::Shown,
       .rightPins = true},
      {.name = "cell, unit actions, menu open",
       .arrange =
           [](Screens& s) {
             s.UnitActions(CommandModeNo::MenuOpen);
             return &s.Cell(0, 2);
           },
       .state = WidgetState::Shown,
       .rightPins = true},
      // The pile and the hand.
      {.name = "pile, draw step, room in the hand",
       .arrange =
           [](Screens& s) {
             s.data->GameState = 2;
             // A one-card pile, so the draw has something to take.
             s.Side(true).mainList = {s.ServantCard()};
             return s.pile;
           },
       .state = WidgetState::Enabled,
       .left = ActionCode::Forward,
       .check = [](Screens& s) { EXPECT_EQ(s.Side(true).GetHandSize(), 1); }},
      {.name = "pile, draw step, eight cards held",
       .arrange =
           [](Screens& s) {
             s.data->GameState = 2;
             // Eight cards in hand leave no room, which dims the pile.
             for (int i = 0; i < 8; ++i) s.GiveHand(true, s.ServantCard());
             return s.pile;
           },
       .state = WidgetState::Dimmed},
      {.name = "pile, the second player's draw step",
       .arrange =
           [](Screens& s) {
             s.data->GameState = 2;
             s.game->SecondPlayerActing = true;
             s.Side(false).mainList = {s.ServantCard()};
             return s.pile;
           },
       .state = WidgetState::Enabled,
       .left = ActionCode::Forward,
       .check =
           [](Screens& s) {
             EXPECT_EQ(s.Side(false).GetHandSize(), 1);
             EXPECT_EQ(s.Side(true).GetHandSize(), 0);
           }},
      {.name = "pile, castle step",
       .arrange =
           [](Screens& s) {
             s.CastleStep(false);
             return s.pile;
           },
       .state = WidgetState::Dimmed},
      {.name = "hand slot, draw step",
       .arrange =
           [](Screens& s) {
             s.data->GameState = 2;
             s.GiveHand(true, s.ServantCard());
             return s.hand[0];
           },
       .state = WidgetState::Dimmed},
      {.name = "hand slot, castle step, a castle",
       .arrange =
           [](Screens& s) {
             // CastleStep(false) still puts the castle card in slot 0; it is just not held yet.
             s.CastleStep(false);
             return s.hand[0];
           },
       .state = WidgetState::Enabled,
       .left = ActionCode::RefreshAll,
       .check =
           [](Screens& s) {
             EXPECT_EQ(s.game->HeldCard, s.hand[0]);
             EXPECT_EQ(s.game->CommandMode, CommandModeNo::None);
           }},
      {.name = "hand slot, castle step, a servant",
       .arrange =
           [](Screens& s) {
             // State 3 set directly, without CastleStep, so the only card in hand is a servant.
             s.data->GameState = 3;
             s.GiveHand(true, s.ServantCard());
             return s.hand[0];
           },
       .state = WidgetState::Dimmed},
      {.name = "hand slot, summon step, too dear",
       .arrange =
           [](Screens& s) {
             s.data->GameState = 6;
             s.GiveHand(true, s.ServantCard(5));
             return s.hand[0];
           },
       .state = WidgetState::Dimmed},
      {.name = "hand slot, unit actions",
       .arrange =
           [](Screens& s) {
             // The card is given before UnitActions so that state 7 is the last state set.
             s.GiveHand(true, s.ServantCard());
             s.UnitActions(CommandModeNo::MenuOpen);
             return s.hand[0];
           },
       .state = WidgetState::Shown},
      {.name = "hand slot, empty",
       .arrange =
           [](Screens& s) {
             s.CastleStep(false);
             // Slot 1 stays empty, since CastleStep gives a single card.
             return s.hand[1];
           },
       .state = WidgetState::Initial},
      // The command menu.
      {.name = "menu move",
       .arrange =
           [](Screens& s) {
             s.UnitActions(CommandModeNo::None);
             return s.menu[0];
           },
       .state = WidgetState::Enabled,
       .left = ActionCode::RefreshAll,
       .check = [](Screens& s) { EXPECT_EQ(s.game->CommandMode, CommandModeNo::Move); }},
      {.name = "menu move, moved already",
       .arrange =
           [](Screens& s) {
             s.UnitActions(CommandModeNo::None);
             // The MayMove flag is left out, so the move entry dims.
             s.unit->flags = CardFlag::Alive | CardFlag::MayAct;
             return s.menu[0];
           },
       .state = WidgetState::Dimmed},
      {.name = "menu first skill",
       .arrange =
           [](Screens& s) {
             s.UnitActions(CommandModeNo::None);
             return s.menu[1];
           },
       .state = WidgetState::Enabled,
       .left = ActionCode::RefreshAll,
       .check = [](Screens& s) { EXPECT_EQ(s.game->CommandMode, CommandModeNo::FirstSkill); }},
      {.name = "menu first skill, acted already",
       .arrange =
           [](Screens& s) {
             s.UnitActions(CommandModeNo::None);
             // The MayAct flag is left out, so the skill entry dims.
             s.unit->flags = CardFlag::Alive | CardFlag::MayMove;
             return s.menu[1];
           },
       .state = WidgetState::Dimmed},
      {.name = "menu second skill, no skill",
       .arrange =
           [](Screens& s) {
             s.UnitActions(CommandModeNo::None);
             return s.menu[2];
           },
       .state = WidgetState::Dimmed},
      {.name = "menu wait",
       .arrange =
           [](Screens& s) {
             // Pressing wait while in Move mode also clears the mode.
             s.UnitActions(CommandModeNo::Move);
             return s.menu[3];
           },
       .state = WidgetState::Enabled,
       .left = ActionCode::UnitDone,
       .check = [](Screens& s) { EXPECT_EQ(s.game->CommandMode, CommandModeNo::None); }},
      {.name = "menu, the computer's unit",
       .arrange =
           [](Screens& s) {
             s.UnitActions(CommandModeNo::None);
             // AddServant gave side 1 to the first player's unit; 0 turns it into the other
             // side's, and the menu stays in its initial state.
             s.unit->side = 0;
             return s.menu[3];
           },
       .state = WidgetState::Initial},
      {.name = "menu, draw step",
       .arrange =
           [](Screens& s) {
             s.data->GameState = 2;
             return s.menu[0];
           },
       .state = WidgetState::Initial},
      // Deck slots.
      {.name = "deck slot, start menu, empty slot",
       .arrange =
           [](Screens& s) {
             s.data->GameState = 11;
             // The widget id is the slot number; the check expects slot 7 selected.
             return s.Add<CDeckEntryWidget>(0xB000, 7, 410, 180, kArcCard, 0, true);
           },
       .state = WidgetState::Enabled,
       .left = ActionCode::Forward,
       .check = [](Screens& s) { EXPECT_EQ(s.data->GetSelectedSlot(), 7); }},
      {.name = "deck slot, enemy choice, an open deck",
       .arrange =
           [](Screens& s) {
             s.data->GameState = 14;
             // The check expects id 2 to select enemy number 3, with enemy deck 2 as the second
             // player's deck.
             return s.Add<CDeckEntryWidget>(0xB000, 2, 410, 80, kArcCard, 0, true);
           },
       .state = WidgetState::Enabled,
       .left = ActionCode::Forward,
       .check =
           [](Screens& s) {
             EXPECT_EQ(s.data->GetSelectedEnemy(), 3);
             EXPECT_EQ(s.data->GetSecondDeck(), s.data->GetEnemyDeck(2));
           }},
      {.name = "deck slot, enemy choice, not open yet",
       .arrange =
           [](Screens& s) {
             s.data->GameState = 14;
             return s.Add<CDeckEntryWidget>(0xB000, 3, 510, 80, kArcCard, 0, true);
           },
       .state = WidgetState::Dimmed},
      {.name = "deck slot, own deck as opponent, incomplete",
       .arrange =
           [](Screens& s) {
             s.data->GameState = 17;
             return s.Add<CDeckEntryWidget>(0xB000, 0, 210, 80, kArcCard, 0, true);
           },
       .state = WidgetState::Dimmed},
      // Deck-list and pool-list rows.
      {.name = "deck row, a card of the deck",
       .arrange =
           [](Screens& s) {
             // Four copies of servant 2 go into the deck, matching the right-click result of 4.
             // The left click brings the main count to 0 with the cancel sound.
             s.Deck().AddMainCard(4, s.data->GetCollection().ServantById(2));
             return s.DeckRow<CDeckListWidget>(0, 1);
           },
       .state = WidgetState::Enabled,
       .right = 4,
       .left = ActionCode::RefreshAll,
       .check =
           [](Screens& s) {
             EXPECT_EQ(s.Deck().GetMainCount(), 0);
             EXPECT_EQ(s.SoundsPlayed(), std::vector<int>{kSndCancel3});
           }},
      {.name = "deck row, past the list",
       .arrange = [](Screens& s) { return s.DeckRow<CDeckListWidget>(3, 1); },
       .state = WidgetState::Dimmed},
      {.name = "deck row, ruler tab",
       .arrange =
           [](Screens& s) {
             // With a ruler set, row 0 of tab 9 is enabled; the left click removes the ruler.
             s.Deck().SetRuler(s.data->GetCollection().RulerById(901));
             return s.DeckRow<CDeckListWidget>(0, 9);
           },
       .state = WidgetState::Enabled,
       .right = 4,
       .left = ActionCode::RefreshAll,
       .check = [](Screens& s) { EXPECT_EQ(s.Deck().GetRuler(), nullptr); }},
      {.name = "pool row, copies available",
       .arrange = [](Screens& s) { return s.DeckRow<CPoolListWidget>(0, 1); },
       .state = WidgetState::Enabled,
       .right = 4,
       .left = ActionCode::RefreshAll,
       .check =
           [](Screens& s) {
             // The pool row's left click adds a card to the deck and plays the decide sound.
             EXPECT_EQ(s.Deck().GetMainCount(), 1);
             EXPECT_EQ(s.SoundsPlayed(), std::vector<int>{kSndDecide9});
           }},
      {.name = "pool row, past the list",
       .arrange =
           [](Screens& s) {
             s.game->PoolListOffset = 18;  // row 17 of the second page: the 36th servant of 24
             return s.DeckRow<CPoolListWidget>(17, 1);
           },
       .state = WidgetState::Dimmed},
      {.name = "pool row, ruler tab",
       .arrange = [](Screens& s) { return s.DeckRow<CPoolListWidget>(1, 9); },
       .state = WidgetState::Enabled,
       .right = 4,
       .left = ActionCode::RefreshAll,
       .check =
           [](Screens& s) {
             ASSERT_NE(s.Deck().GetRuler(), nullptr);
             EXPECT_EQ(s.SoundsPlayed(), std::vector<int>{kSndDecide1});
           }},
      // Result cards.
      {.name = "result card, nothing won",
       .arrange =
           [](Screens& s) {
             s.data->GameState = 15;
             return s.Add<CResultCardWidget>(0xB000, 0, 30, 80, kArcCard, 0, true);
           },
       .state = WidgetState::Dimmed},
  };
  for (const ActionRow& row : rows) {
    SCOPED_TRACE(row.name);
    // A fresh object per row, which writes the archives, sounds and card data again.
    Screens s;
    // Checked here because gtest's SetUp, which asserts the same flag, is not run for an object
    // built directly.
    ASSERT_TRUE(s.initialised);
    CWidget* w = row.arrange(s);
    ASSERT_NE(w, nullptr);
    // States are worked out from the game data only on refresh, so every arrangement must be in
    // place before this call.
    s.list.RefreshAll();
    EXPECT_EQ(w->GetState(), row.state);
    // Rows without a pinned detail expect the right click not to pin one.
    EXPECT_EQ(w->OnRightClick(), row.right);
    EXPECT_EQ(s.game->DetailPinned, row.rightPins);
    // Both detail fields are reset so that the left click and the row's check start with no detail
    // shown.
    s.game->DetailPinned = false;
    s.game->DetailCard = nullptr;
    // The list gives the left click only to an enabled widget; its sound follows.
    std::int32_t left = kNotReached;
    if (w->GetState() == WidgetState::Enabled) {
      left = w->OnLeftClick();
      // Played after the click so that SoundsPlayed in the checks sees the sound; disabled widgets
      // play nothing.
      s.list.PlayClickSound(w->GetLeftClickSound());
    }
    EXPECT_EQ(left, row.left);
    // Checks run only for a delivered click. A row that expects a click but gets none fails on the
    // comparison above instead.
    if (left != kNotReached) row.check(s);
  }
}

}  // namespace
