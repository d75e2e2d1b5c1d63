/*
 * Checks CPlayer, one side of a match, on decks built from three hand-made records: a ruler, one
 * servant and one castle, each repeated as often as a test needs. Init places the ruler and resets
 * the side, scripted random values pick which pile card each draw takes, and Recount and
 * RecalcIncome refresh income, element resources and castle counts. Summoning, placing, attacks,
 * end-of-turn resets and moves then act on the drawn units, and the last test checks that every
 * counter stops at the ends of the 32-bit range.
 */
#include "game/battle/player.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "tests/battle/hit_fixture.h"

namespace {

using kvrtest::MakeServant;

// The ruler's mana value of 7 becomes the side's mana at Init, the servant costs 3 to summon, and
// the castle of kind 100 adds 1 to element index 0 and 2 to index 2 with 1 hold point; tests
// change these fields before Init to vary the cards.
struct Cards {
  CServant ruler = MakeServant(901, {40, 10, 10, 5, 3, 5}, CardKind::Ruler);
  CServant servant = MakeServant(1, {20, 8, 4, 4, 1, 1});
  CCastle castle;
  Cards() {
    ruler.manaValue = 7;
    servant.manaValue = 3;
    castle.kind = 100;
    castle.cardId = 1;
    castle.manaValue = 2;
    castle.baseElements = castle.elements = {1, 0, 2, 0, 0, 0};
    castle.holdPoints = 1;
  }
  CDeck Deck(int servants, int castles) const {
    CDeck d;
    d.ruler = &ruler;
    // Every pile slot points at the same record, so a field changed on a card reaches every copy
    // of it.
    for (int i = 0; i < servants; ++i) d.mainList.push_back(&servant);
    for (int i = 0; i < castles; ++i) d.subList.push_back(&castle);
    return d;
  }
};

struct PlayerTest : ::testing::Test {
  kvrtest::CardEnv env;
  Cards cards;
  CPlayer player;
  CDeck deck;
  void Init(int servants, int castles, std::uint8_t side) {
    deck = cards.Deck(servants, castles);
    player.Init(&deck, side);
  }
  // Draws n cards; each scripted value picks the card index of the piles.
  void Draw(std::initializer_list<int> picks) {
    for (int v : picks) {
      env.random.Push(v);
      player.DrawCard();
    }
  }
};

TEST_F(PlayerTest, InitPlacesTheRulerBySide) {
  deck = cards.Deck(3, 2);
  // Side 0 puts the ruler at row 1, column 9; side 1 puts it at column 0. Three servants and two
  // castles make a pile of 5.
  player.Init(&deck, 0);
  EXPECT_EQ(player.GetRuler()->GetRow(), 1);
  EXPECT_EQ(player.GetRuler()->GetCol(), 9);
  EXPECT_EQ(player.GetRuler()->GetSide(), 0);
  EXPECT_EQ(player.GetMana(), 7);
  EXPECT_EQ(player.GetPileSize(), 5);
  player.landSize = 6;
  player.mana = 1;
  // A second Init resets mana to the ruler's 7 and empties the hand but keeps the land size of 6.
  player.Init(&deck, 1);
  EXPECT_EQ(player.GetRuler()->GetCol(), 0);
  EXPECT_EQ(player.GetLandSize(), 6);
  EXPECT_EQ(player.GetMana(), 7);
  EXPECT_EQ(player.GetHandSize(), 0);
}

TEST_F(PlayerTest, IncomeWithRulerElementsOfOneTwoAndThree) {
  cards.ruler.baseElements = {1, 2, 3, 0, 0, 0};
  Init(0, 2, 1);
  Draw({0, 0});
  ASSERT_NE(player.PlaceCastle(0, 0, 0), nullptr);
  player.Recount();
  // One castle gives income 2. A ruler element value n adds n - 1 to that element, so index 2
  // reads the castle's 2 + 3 - 1 = 4.
  EXPECT_EQ(player.GetIncome(), 2);
  EXPECT_EQ(player.GetElementResource(0), 1);  // castle 1, ruler's 1 adds nothing
  EXPECT_EQ(player.GetElementResource(1), 1);  // ruler's 2 adds 1
  EXPECT_EQ(player.GetElementResource(2), 4);  // castle 2 + ruler's 3 - 1
  player.AddElement(3, 5);
  player.RecalcIncome();
  // An added element of 5 shows in the resource once income is recalculated.
  EXPECT_EQ(player.GetElementResource(3), 5);
  player.AddIncomeToMana();
  // Income 2 on top of the 7 from Init gives 9.
  EXPECT_EQ(player.GetMana(), 9);
  EXPECT_EQ(player.holdPoints, 3 + 1);
}

TEST_F(PlayerTest, DeadCastleLowersIncomeAtTheNextRecount) {
  Init(0, 2, 1);
  Draw({0, 0});
  CCastle* a = player.PlaceCastle(0, 0, 0);
  player.PlaceCastle(0, 2, 0);
  player.Recount();
  EXPECT_EQ(player.GetCastleCount(), 2);
  EXPECT_EQ(player.castleIncome, 4);
  // Two castles give castle income 4; after one dies, Recount counts only the living one, so
  // castle income and index 2 production both fall to 2.
  a->Die();
  player.Recount();
  EXPECT_EQ(player.GetCastleCount(), 1);
  EXPECT_EQ(player.castleIncome, 2);
  EXPECT_EQ(player.elementProduction[2], 2);
  EXPECT_EQ(player.GetIncome(), 2);
}

TEST_F(PlayerTest, SummonCodes) {
  struct Row {
    const char* name;
    int handIndex, mana, losses, requirement;
    std::array<std::int16_t, 6> need;
    int code;
  };
  // Losses are tested before the element need: with 1 loss against a requirement of 2 the refusal
  // comes from the losses, though the need of 9 would also fail.
  const Row rows[] = {
      {"hand index at the hand size", 2, 9, 0, 0, {}, kSummonNoCard},
      {"negative hand index", -1, 9, 0, 0, {}, kSummonNoCard},
      {"mana below the cost", 0, 2, 0, 0, {}, kSummonRefused},
      {"mana at the cost", 0, 3, 0, 0, {}, kSummonAllowed},
      {"too few losses before the element test", 0, 3, 1, 2, {9, 0, 0, 0, 0, 0}, kSummonRefused},
      {"losses at the requirement", 0, 3, 2, 2, {}, kSummonAllowed},
      {"a castle card", 1, 9, 0, 0, {}, kSummonRefused},
      {"element above the level", 0, 3, 0, 0, {0, 0, 2, 0, 0, 0}, kSummonNoElement},
      {"element at the level", 0, 3, 0, 0, {0, 0, 1, 0, 0, 0}, kSummonAllowed},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    cards.servant.summonRequirement = static_cast<std::uint8_t>(row.requirement);
    cards.servant.baseElements = cards.servant.elements = row.need;
    Init(1, 1, 1);
    Draw({0, 0});  // the servant, then the castle
    // The index 2 resource is fixed at 1, so a need of 1 passes and a need of 2 gives
    // kSummonNoElement.
    player.elementResources[2] = 1;
    player.mana = row.mana;
    player.deadUnitCount = row.losses;
    EXPECT_EQ(player.CanSummon(row.handIndex), row.code);
    CServant* unit = player.SummonUnit(row.handIndex, 2, 3);
    // SummonUnit succeeds exactly when CanSummon allows; a refusal leaves both hand cards and the
    // mana unchanged.
    EXPECT_EQ(unit != nullptr, row.code == kSummonAllowed);
    if (!unit) {
      EXPECT_EQ(player.GetHandSize(), 2);
      EXPECT_EQ(player.GetMana(), row.mana);
      continue;
    }
    EXPECT_EQ(player.GetHandSize(), 1);
    EXPECT_EQ(player.GetMana(), row.mana - 3);
    // Summoning spends the requirement from the losses (2 - 2 = 0) and the servant's cost of 3
    // from the mana.
    EXPECT_EQ(player.deadUnitCount, row.losses - row.requirement);
    EXPECT_EQ(unit->GetRow(), 2);
    EXPECT_EQ(unit->GetCol(), 3);
    EXPECT_EQ(unit->GetSide(), 1);
    // Without AbilityActsAtOnce the new unit carries only the Alive flag.
    EXPECT_EQ(unit->flags, CardFlag::Alive);
  }
}

TEST_F(PlayerTest, ServantActingAtOnceGetsAllFlags) {
  cards.servant.abilities = AbilityActsAtOnce;
  Init(1, 0, 0);
  Draw({0});
  CServant* unit = player.SummonUnit(0, 0, 0);
  ASSERT_NE(unit, nullptr);
  // AbilityActsAtOnce adds MayMove and MayAct at summon.
  EXPECT_EQ(unit->flags, CardFlag::Alive | CardFlag::MayMove | CardFlag::MayAct);
  EXPECT_EQ(unit->GetSide(), 0);
}

TEST_F(PlayerTest, HandHoldsAtMostEight) {
  Init(10, 0, 1);
  // Nine draws from ten cards: the ninth is refused at a hand of 8 and takes nothing, leaving 2 in
  // the pile.
  for (int i = 0; i < 9; ++i) Draw({0});
  EXPECT_EQ(player.GetHandSize(), 8);
  EXPECT_EQ(player.GetPileSize(), 2);
  EXPECT_EQ(player.DrawCard(), nullptr);
  EXPECT_EQ(player.GetPileSize(), 2);
  // A full hand refuses a card returned to it.
  EXPECT_FALSE(player.ReturnToHand(&cards.servant));
  player.DiscardCard(&cards.servant);
  EXPECT_EQ(player.GetHandSize(), 7);
  EXPECT_TRUE(player.ReturnToHand(&cards.castle));
  EXPECT_EQ(player.GetHandSize(), 7);
}

TEST_F(PlayerTest, EmptyPilesDrawNothing) {
  Init(0, 0, 1);
  EXPECT_EQ(player.DrawCard(), nullptr);
  EXPECT_EQ(player.GetHandSize(), 0);
}

TEST_F(PlayerTest, HandWithoutCastleIsDiscarded) {
  Init(3, 1, 1);
  // A hand with no castle is discarded and each such call adds 8 to the losses, an empty hand
  // included: 0, then 8, then 16; a hand holding the castle is kept and the losses stay.
  EXPECT_TRUE(player.DiscardHandWithoutCastle());  // an empty hand too
  EXPECT_EQ(player.deadUnitCount, 8);
  Draw({0, 0});
  EXPECT_TRUE(player.DiscardHandWithoutCastle());
  EXPECT_EQ(player.GetHandSize(), 0);
  EXPECT_EQ(player.deadUnitCount, 16);
  Draw({0, 2});  // a servant, then the castle
  EXPECT_FALSE(player.DiscardHandWithoutCastle());
  EXPECT_EQ(player.GetHandSize(), 2);
  EXPECT_EQ(player.deadUnitCount, 16);
}

TEST_F(PlayerTest, AttackOnTheThirdCastleAfterTheFirstDied) {
  CSkill skill;
  cards.castle.skills[1] = &skill;
  Init(0, 3, 1);
  Draw({0, 0, 0});
  CCastle* first = player.PlaceCastle(0, 0, 0);
  player.PlaceCastle(0, 1, 1);
  CCastle* third = player.PlaceCastle(0, 2, 1);
  first->Die();
  CServant target;
  // Skill slot 1 of the third castle is chosen after castle 0 died: only that castle gets the
  // skill and target, its flags read Alive and MayMove, and castle 1 stays unselected.
  player.SetAttack(third, 1, &target);
  EXPECT_EQ(third->GetSelectedSkill(), &skill);
  EXPECT_EQ(third->GetTarget(), &target);
  EXPECT_EQ(third->flags, CardFlag::Alive | CardFlag::MayMove);
  EXPECT_EQ(player.GetCastle(1)->GetSelectedSkill(), nullptr);
  // The ruler takes a target through skill slot 0 in the same way.
  player.SetAttack(player.GetRuler(), 0, &target);
  EXPECT_EQ(player.GetRuler()->GetTarget(), &target);
}

TEST_F(PlayerTest, EndTurnResetClearsSelectionsOfLivingUnits) {
  CSkill skill;
  Init(2, 0, 1);
  Draw({0, 0});
  player.mana = 10;
  CServant* alive = player.SummonUnit(0, 0, 1);
  CServant* dead = player.SummonUnit(0, 2, 1);
  alive->SetSelection(&skill, dead);
  dead->SetSelection(&skill, alive);
  dead->Die();
  player.GetRuler()->SetSelection(&skill, alive);
  // EndTurnReset clears the selections of living servants and gives them MayMove and MayAct; the
  // dead servant keeps its selection, and the ruler keeps its selection and reads Alive and MayAct
  // without MayMove.
  player.EndTurnReset();
  EXPECT_EQ(alive->GetSelectedSkill(), nullptr);
  EXPECT_EQ(alive->flags, CardFlag::Alive | CardFlag::MayMove | CardFlag::MayAct);
  EXPECT_EQ(dead->GetSelectedSkill(), &skill);
  EXPECT_EQ(player.GetRuler()->GetSelectedSkill(), &skill);
  EXPECT_EQ(player.GetRuler()->flags, CardFlag::Alive | CardFlag::MayAct);
}

TEST_F(PlayerTest, UnitsStayInPlaceWhileUnitsAreAdded) {
  Init(1, 1, 1);
  Draw({0, 0});
  player.mana = 1000;
  CServant* servant = player.SummonUnit(0, 0, 1);
  CCastle* castle = player.PlaceCastle(0, 0, 0);
  // Two hundred more servants and castles are added; the first servant's and castle's pointers and
  // positions must still hold, so growing the lists never moves existing units.
  for (int i = 0; i < 200; ++i) {
    player.mainList.push_back(&cards.servant);
    player.subList.push_back(&cards.castle);
    Draw({0, 0});
    player.SummonUnit(0, 1, 1);
    player.PlaceCastle(0, 1, 0);
  }
  EXPECT_EQ(player.GetServantListSize(), 201);
  EXPECT_EQ(player.GetServant(0), servant);
  EXPECT_EQ(player.GetCastle(0), castle);
  EXPECT_EQ(servant->GetRow(), 0);
  EXPECT_EQ(castle->GetCol(), 0);
}

TEST_F(PlayerTest, RecordWhoseKindDisagreesWithItsPileIsNeitherPlacedNorSummoned) {
  cards.castle.kind = 10;  // a castle record claiming to be a servant
  cards.servant.kind = 100;
  Init(1, 1, 1);
  // Each record's kind names the other pile, so placing hand card 0 and summoning hand card 1 are
  // both refused; hand index 5 is out of range, and the hand keeps both cards.
  Draw({0, 0});
  player.mana = 100;
  EXPECT_EQ(player.PlaceCastle(0, 0, 0), nullptr);
  EXPECT_EQ(player.CanSummon(1), kSummonRefused);
  EXPECT_EQ(player.SummonUnit(1, 0, 0), nullptr);
  EXPECT_EQ(player.PlaceCastle(5, 0, 0), nullptr);
  EXPECT_EQ(player.GetHandSize(), 2);
}

TEST_F(PlayerTest, MoveServantTogglesMayMove) {
  cards.servant.abilities = AbilityActsAtOnce;
  Init(1, 0, 1);
  Draw({0});
  player.SummonUnit(0, 0, 1);
  // Moving sets the new row and column and clears MayMove; index 3 names no servant and changes
  // nothing.
  player.MoveServant(0, 2, 4);
  EXPECT_EQ(player.GetServant(0)->GetRow(), 2);
  EXPECT_EQ(player.GetServant(0)->GetCol(), 4);
  EXPECT_FALSE(player.GetServant(0)->HasFlag(CardFlag::MayMove));
  player.MoveServant(3, 0, 0);  // no such servant
}

TEST_F(PlayerTest, ElementIndexesOutsideTheTenDoNothing) {
  // Writes at indexes 10, -1 and 12 are ignored, and reads at 10 and -1 give 0.
  player.AddElement(10, 4);
  player.AddElement(-1, 4);
  player.AddElementResource(12, 1);
  EXPECT_EQ(player.GetElementResource(10), 0);
  EXPECT_EQ(player.GetElementResource(-1), 0);
}

TEST_F(PlayerTest, AddedServantsKeepTheRarityRule) {
  cards.servant.rarity = 2;
  Init(0, 0, 1);
  // A rarity 2 servant may join only once; a rarity 3 one may join again.
  EXPECT_TRUE(player.AddServantCard(cards.servant));
  EXPECT_FALSE(player.AddServantCard(cards.servant));
  cards.servant.rarity = 3;
  EXPECT_TRUE(player.AddServantCard(cards.servant));

  // Only servants join the servant list: the board reads its units by their kind.
  struct Row {
    const char* what;
    std::uint8_t kind;
    bool added;
  } rows[] = {
      {.what = "ruler", .kind = CardKind::Ruler, .added = false},
      {.what = "first servant class", .kind = 10, .added = true},
      {.what = "last servant class", .kind = 20, .added = true},
      {.what = "castle", .kind = CardKind::FirstCastle, .added = false},
      {.what = "last castle kind", .kind = 104, .added = false},
  };
  // Servant kinds 10 and 20 join the list; the ruler, the first castle kind and kind 104 do not,
  // and the list grows by one only when the call returns true.
  for (const Row& r : rows) {
    CServant card = cards.servant;
    card.kind = r.kind;
    const int before = player.GetServantListSize();
    EXPECT_EQ(player.AddServantCard(card), r.added) << r.what;
    EXPECT_EQ(player.GetServantListSize(), before + (r.added ? 1 : 0)) << r.what;
  }
}

// Skills and turns add to a side's counters without bound; at the ends of the 32-bit range
// a counter stays there rather than wrapping to the other sign.
TEST_F(PlayerTest, CountersStopAtTheEndsOfTheirRange) {
  constexpr std::int32_t kTop = std::numeric_limits<std::int32_t>::max();
  constexpr std::int32_t kBottom = std::numeric_limits<std::int32_t>::min();
  struct Row {
    const char* what;
    std::function<void(CPlayer&)> change;
    std::function<std::int32_t(const CPlayer&)> counter;
    std::int32_t expected;
  };
  // Each row sets a counter near an end, applies one change and reads the result through its own
  // accessor; losses of kTop - 3 plus 2 give kTop - 1, below the top.
  const auto losses = [](const CPlayer& p) { return p.GetDeadUnitCount(); };
  const auto mana = [](const CPlayer& p) { return p.GetMana(); };
  const auto resource = [](const CPlayer& p) { return p.GetElementResource(2); };
  const Row rows[] = {
      {"a loss at the top", [&](CPlayer& p) { p.deadUnitCount = kTop, p.AddLosses(1); }, losses, kTop},
      {"a gain of losses at the bottom", [&](CPlayer& p) { p.deadUnitCount = kBottom, p.AddLosses(-1); },
       losses, kBottom},
      {"losses below the top still count", [&](CPlayer& p) { p.deadUnitCount = kTop - 3, p.AddLosses(2); },
       losses, kTop - 1},
      {"a discarded hand at the top",
       [&](CPlayer& p) {
         // A discarded hand adds 8, so kTop - 1 + 8 stops at kTop.
         p.deadUnitCount = kTop - 1;
         p.DiscardHandWithoutCastle();
       },
       losses, kTop},
      {"mana at the top", [&](CPlayer& p) { p.mana = kTop, p.AddMana(255); }, mana, kTop},
      {"mana at the bottom", [&](CPlayer& p) { p.mana = kBottom + 1, p.AddMana(-255); }, mana, kBottom},
      {"income at the top",
       [&](CPlayer& p) {
         // kTop - 1 plus income 5 stops at kTop.
         p.mana = kTop - 1;
         p.income = 5;
         p.AddIncomeToMana();
       },
       mana, kTop},
      {"points at the top", [&](CPlayer& p) { p.pointsWon = kTop, p.AddPoints(4); },
       [](const CPlayer& p) { return p.pointsWon; }, kTop},
      {"a score of points at the top",
       [&](CPlayer& p) {
         // From 10 hold points and kTop - 2 won points the score is expected to stop at kTop.
         p.holdPoints = 10;
         p.pointsWon = kTop - 2;
       },
       [](const CPlayer& p) { return p.GetScore(); }, kTop},
      {"an element at the top",
       [&](CPlayer& p) {
         // Resource and bonus both start at kTop; adding 3 keeps the resource there.
         p.elementBonus[2] = p.elementResources[2] = kTop;
         p.AddElement(2, 3);
       },
       resource, kTop},
      {"an element bonus at the bottom",
       [&](CPlayer& p) {
         // Lowering a bonus already at kBottom keeps it at kBottom.
         p.elementBonus[2] = kBottom;
         p.AddElement(2, -3);
       },
       [](const CPlayer& p) { return p.elementBonus[2]; }, kBottom},
      {"an element resource at the top",
       [&](CPlayer& p) {
         // A resource at kTop stays there when 1 more is added.
         p.elementResources[2] = kTop;
         p.AddElementResource(2, 1);
       },
       resource, kTop},
      {"a bonus and the castles' production at the top",
       [&](CPlayer& p) {
         // Recalculating adds production 2 to a bonus at kTop, and the resource stops at kTop.
         p.elementProduction[2] = 2;
         p.elementBonus[2] = kTop;
         p.RecalcIncome();
       },
       resource, kTop},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // Each row gets a fresh CPlayer, so no row sees another row's counters.
    CPlayer p;
    row.change(p);
    EXPECT_EQ(row.counter(p), row.expected);
  }
}

}  // namespace
