#pragma once
// A deck slot as the deck editor and the enemy roster need it: per-card tallies
// for the editor's list, the rewards and text an enemy deck carries, and every
// file a deck is kept in.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "game/carddata/deck.h"

class CMasterData;

// The enemy decks of each edition's rules.
inline constexpr char kBasicRosterPath[] = "data\\basic\\enemydeck_basic.dat";
inline constexpr char kVelmoraRosterPath[] = "data\\velmora\\enemydeck_vlm.dat";

class CDeckEntry : public CDeck {
 public:
  std::vector<const CServant*> distinctMain;
  std::vector<const CCastle*> distinctSub;
  std::vector<std::uint8_t> mainTallies;
  std::vector<std::uint8_t> subTallies;
  std::int16_t rewardRulerId = 0;
  std::array<std::int32_t, kRewardEntries> rewardEntries{};
  std::string enemyText;

  void Clear();

  int GetDistinctMainCount() const { return static_cast<int>(distinctMain.size()); }
  int GetDistinctSubCount() const { return static_cast<int>(distinctSub.size()); }
  // nullptr or 0 for an index outside the list.
  const CServant* GetDistinctMainCard(int i) const;
  const CCastle* GetDistinctSubCard(int i) const;
  std::uint8_t GetMainTally(int i) const;
  std::uint8_t GetSubTally(int i) const;
  std::int32_t GetRewardEntry(int j) const;
  std::int16_t GetRewardRuler() const { return rewardRulerId; }

  bool AddMainCard(std::uint8_t available, const CServant* card);
  bool AddSubCard(std::uint8_t available, const CCastle* card);
  void RemoveMainCard(int i);
  void RemoveSubCard(int i);
  void RebuildTallies();

  bool SaveSlot(int slot, int edition, int mode) const;
  bool LoadSlot(const CMasterData& master, int slot, int edition, int mode);
  bool WriteDecFile(const std::string& path, int slot, int edition, int mode) const;
  bool ReadDecFile(const CMasterData& master, const std::string& path, int edition, int mode);
  bool SaveDecAs(int edition, int mode) const;
  bool OpenDec(const CMasterData& master, int edition, int mode);
  bool LoadEnemyDeck(const CMasterData& master, int n, int edition, int mode);
  void ApplyDeckRecord(const CMasterData& master, const EnemyDeckRecord& record);
  bool LoadFirstDeckRecord(const CMasterData& master, int n, int edition);
  bool ExportHtml() const;
  // The HTML listing itself, CR LF line ends.
  std::string HtmlListing() const;

  // The deck as the 584-byte record of a deck file.
  DeckFileRecord ToRecord(int edition, int mode) const;
};
