#pragma once
// What a side brings to a match: a ruler, a main list of servants and a sub list
// of castles. The cards are master records; a deck never owns them.
#include <cstdint>
#include <string>
#include <vector>

#include "game/carddata/castle.h"
#include "game/carddata/deck_records.h"
#include "game/carddata/servant.h"

class CMasterData;

class CDeck {
 public:
  // Reseeds the random generator from the clock; a copy does not.
  CDeck();

  const CServant* ruler = nullptr;
  std::vector<const CServant*> mainList;
  std::vector<const CCastle*> subList;
  std::uint8_t rulesMode = 0;
  std::string shortText;
  std::string longText;

  int GetMainCount() const { return static_cast<int>(mainList.size()); }
  int GetSubCount() const { return static_cast<int>(subList.size()); }
  int GetPileSize() const { return GetMainCount() + GetSubCount(); }
  // nullptr for an index outside the list.
  const CServant* GetMainCard(int i) const;
  const CCastle* GetSubCard(int i) const;
  const CServant* GetRuler() const { return ruler; }
  void SetRuler(const CServant* card) { ruler = card; }

  void Clear();
  void CopyCards(const CDeck& source);
  // Removes and returns a card chosen evenly over both lists; nullptr when both are empty.
  const CCard* DrawRandomCard();
  const CServant* TakeRandomMainCard();
  const CCastle* TakeRandomSubCard();

  void WritePacket(DeckPacket& values) const;
  bool ReadPacket(const DeckPacket& values, const CMasterData& master);

  void SetShortText(const std::string& text) { shortText = text; }
  void SetLongText(const std::string& text) { longText = text; }
};
