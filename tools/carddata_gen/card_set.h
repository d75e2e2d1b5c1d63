#pragma once
// The sample card set as the generator holds it between its source and the
// files: the game's own records, plus the skill and nature numbers and card ids
// that the files store in place of pointers.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "game/carddata/castle.h"
#include "game/carddata/servant.h"
#include "game/carddata/skill.h"

namespace cardgen {

constexpr std::int32_t kFirstRulerId = 901;
constexpr int kDeckMainCards = 40;
constexpr int kDeckSubCards = 20;
constexpr int kCopiesPerCard = 4;
constexpr int kRewardSlots = 30;

// A servant or ruler; skill and nature numbers count from 1, 0 is an empty slot.
struct ServantEntry {
  CServant card;
  std::array<int, 2> natureNos{};
  std::array<int, 2> skillNos{};
};

struct CastleEntry {
  CCastle card;
  std::array<int, 2> skillNos{};
  std::array<int, 2> natureNos{};
};

// Card ids in list order; texts in Shift-JIS.
struct DeckList {
  std::int32_t rulerId = -1;
  std::vector<std::int32_t> mainIds;
  std::vector<std::int32_t> subIds;
  std::string shortText;
  std::string longText;
};

struct EnemyDeck {
  DeckList deck;
  std::int32_t rewardRulerId = 0;
  std::vector<int> rewards;  // at most 30; the file pads with 0
  std::string text;
};

struct CardSet {
  std::vector<CSkill> skills;
  std::vector<CSkill> natures;
  // The keys the source names skills and natures by, parallel to the tables.
  std::vector<std::string> skillKeys;
  std::vector<std::string> natureKeys;
  std::vector<ServantEntry> servants;
  std::vector<ServantEntry> rulers;
  std::vector<CastleEntry> castles;
  DeckList firstDeck;
  std::vector<EnemyDeck> enemyDecks;

  // nullptr when no card has the id.
  const ServantEntry* ServantById(std::int32_t id) const;
  const ServantEntry* RulerById(std::int32_t id) const;
  const CastleEntry* CastleById(std::int32_t id) const;
};

}  // namespace cardgen
