#pragma once
// The ids of the button widget and the game states its behaviour depends on.
#include <cstdint>

namespace ButtonId {
constexpr int Decoration = 0;
constexpr int FirstStatus = 1;
constexpr int SecondStatus = 2;
constexpr int EndStep = 7;
constexpr int DetailFirst = 8;  // 8 name, 9 10 skills, 11 12 natures, 13..16 stats, 17 mana, 18 kind
constexpr int DetailName = 8;
constexpr int DetailStatFirst = 13;
constexpr int DetailMana = 17;
constexpr int DetailKind = 18;
constexpr int PinnedFrame = 19;
constexpr int PinnedFirst = 20;  // the same layout as 8..18, 12 on
constexpr int PinnedLast = 30;
constexpr int PinnedOffset = 12;
constexpr int SkillName = 31;
constexpr int SkillUses = 32;
constexpr int SkillAttribute = 33;
constexpr int SkillText = 34;
constexpr int DeckPageDown = 35;
constexpr int DeckPageUp = 36;
constexpr int PoolPageDown = 37;
constexpr int PoolPageUp = 38;
constexpr int DeckCounter = 39;
constexpr int StepPicture = 40;
constexpr int FirstActing = 41;
constexpr int SecondActing = 42;
constexpr int SaveDeck = 43;
constexpr int LoadDeck = 44;
constexpr int Back = 45;
constexpr int Ok = 46;
constexpr int TabServants = 47;
constexpr int TabCastles = 48;
constexpr int TabRuler = 49;
constexpr int ChooseEnemy = 50;
constexpr int ChooseOwnDeck = 51;
constexpr int BasicRules = 52;
constexpr int ExpansionRules = 53;
constexpr int SortFirst = 54;  // sort keys 1..5
constexpr int SortLast = 58;
constexpr int FilterFirst = 59;  // filter bits 0..6
constexpr int FilterLast = 65;
constexpr int StripFirst = 66;  // the current unit and the 11 after it
constexpr int StripLast = 77;
constexpr int LandFirst = 78;  // 30 segments
constexpr int LandLast = 107;
constexpr int RangeFirst = 108;  // 3 x 11 cells of the detail card
constexpr int RangeLast = 140;
constexpr int PinnedRangeFirst = 141;  // the same for the pinned detail
constexpr int PinnedRangeLast = 173;
constexpr int RangeCentre = 16;
}  // namespace ButtonId

// Deck tabs.
namespace DeckTabNo {
constexpr std::int32_t Servants = 1;
constexpr std::int32_t Castles = 5;
constexpr std::int32_t Ruler = 9;
}  // namespace DeckTabNo

// The game states the widgets look at.
namespace GameStateNo {
constexpr std::int32_t Draw = 2;
constexpr std::int32_t Castles = 3;
constexpr std::int32_t Summon = 6;
constexpr std::int32_t UnitActions = 7;
constexpr std::int32_t LastMatchStep = 7;
constexpr std::int32_t DeckConstruction = 10;
constexpr std::int32_t EnemyChoice = 14;
constexpr std::int32_t Result = 15;
constexpr std::int32_t OwnDeckChoice = 17;
}  // namespace GameStateNo
