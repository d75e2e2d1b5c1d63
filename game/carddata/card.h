/*
 * Declares the card record shared by master tables and battle copies. Each paired array keeps a
 * base value from the master next to the value battle effects change, and InitFromMaster resets
 * the current one from the base. Kind codes sort a card into ruler, servant or castle, and flags
 * hold its live state as bits. The skill slots index three parallel arrays. Index getters return
 * empty or 0 outside their range, so callers may pass unchecked slot or stat numbers.
 */
#pragma once
// The part common to every card: master values, the battle state of a copy, and
// the mutators the battle rules change that state with.
#include <array>
#include <cstdint>
#include <string>

#include "game/carddata/skill.h"

// Kinds are ranges. 1 is the ruler, IsServant takes anything from 2 to 99 and IsCastle anything
// from 100 up, while CardClassName names only 10 to 20 and 100 to 104.
struct CardKind {
  static constexpr std::uint8_t Ruler = 1;
  static constexpr std::uint8_t FirstServant = 10;
  static constexpr std::uint8_t LastServant = 20;
  static constexpr std::uint8_t FirstCastle = 100;
  static constexpr std::uint8_t LastCastle = 104;
};

// Bits of flags. InitFromMaster starts a copy with Alive, MayMove and MayAct; Die clears Alive,
// and Withdraw adds Withdrawn after it.
struct CardFlag {
  static constexpr std::uint16_t Alive = 1;
  static constexpr std::uint16_t MayMove = 4;
  static constexpr std::uint16_t MayAct = 8;
  static constexpr std::uint16_t Withdrawn = 16;
};

// Bits of setFlags, tested by the browse lists and the reward draws to decide which rule set a
// card belongs to.
struct CardSetFlag {
  static constexpr std::uint8_t Basic = 1;
  static constexpr std::uint8_t Expansion = 2;
  static constexpr std::uint8_t AlwaysListed = 0x20;
};

// Bit 0 of the abilities: the servant may move and act in the turn it is summoned.
constexpr std::int32_t AbilityActsAtOnce = 1;

constexpr int kCardElements = 6;
constexpr int kCardStats = 6;
constexpr int kCardSkillSlots = 2;

// Positions in baseStats and stats. Stats and elements are both checked through InSix, which
// compares against 6.
enum CardStat { StatMaxHp = 0, StatAttack = 1, StatDefence = 2, StatSpeed = 3, StatHold = 4, StatDeath = 5 };

// The class name a card panel shows for a kind: "支配者" for rulers, "" for a kind
// outside the table.
const char* CardClassName(std::uint8_t kind);

class CCard {
 public:
  std::string name;
  std::string text;
  std::int32_t sameCardKey = 0;
  std::int32_t cardId = 0;
  std::int32_t imageNo = 0;
  std::uint8_t kind = 0;
  std::uint8_t setFlags = 0;
  std::uint8_t rarity = 0;
  std::int32_t manaValue = 0;
  // The element values from the master, with the ones battle changes below them; InitFromMaster
  // copies the base over the current.
  std::array<std::int16_t, kCardElements> baseElements{};
  std::array<std::int16_t, kCardElements> elements{};
  // Set to the max-HP base stat by InitFromMaster, then changed by RecoverHp, RaiseHp and
  // ReduceHp.
  std::int32_t hp = 0;
  std::array<std::int16_t, kCardStats> baseStats{};
  std::array<std::int16_t, kCardStats> stats{};
  std::uint16_t flags = 0;
  std::uint8_t row = 255;
  std::uint8_t col = 255;
  std::uint8_t side = 0;
  std::int32_t abilities = 0;
  std::int32_t currentAbilities = 0;
  std::array<const CSkill*, kCardSkillSlots> natures{};
  std::array<const CSkill*, kCardSkillSlots> skills{};
  // Uses left of each skill slot, kept in step with skills. RefillSkillUses sets each one to its
  // skill's maxUses (0 for an empty slot), and SpendSkillUse lowers the slot that holds
  // selectedSkill.
  std::array<std::uint8_t, kCardSkillSlots> usesLeft{};
  // The skill and target chosen for the coming action; SetSelection sets both together and
  // ClearSelection clears both together.
  const CSkill* selectedSkill = nullptr;
  CCard* target = nullptr;
  std::uint8_t holdPoints = 0;
  std::uint8_t deathPoints = 0;

  bool InitFromMaster(const CCard& master, std::uint8_t sideValue);

  bool IsRuler() const { return kind == CardKind::Ruler; }
  bool IsServant() const { return kind > CardKind::Ruler && kind < CardKind::FirstCastle; }
  bool IsCastle() const { return kind >= CardKind::FirstCastle; }

  void ClearSelection();
  void SetSelection(const CSkill* skill, CCard* targetCard);
  void RecoverHp(std::int32_t n);
  void RaiseHp(std::int32_t n);
  void ReduceHp(std::int32_t n);
  void Die();
  void Withdraw();
  void SpendSkillUse();
  void AddStat(int i, int delta);
  void SetPosition(std::uint8_t r, std::uint8_t c);
  // ORs bits in. ToggleFlags below flips them instead, so it clears a bit that is already set.
  void SetFlags(std::uint16_t mask) { flags = static_cast<std::uint16_t>(flags | mask); }
  void ToggleFlags(std::uint16_t mask) { flags = static_cast<std::uint16_t>(flags ^ mask); }
  void ResetAbilities() { currentAbilities = abilities; }
  // Only the low 8 bits of the abilities can be added this way, and ResetAbilities drops them
  // again.
  void AddAbilities(std::uint8_t mask) { currentAbilities |= mask; }
  void RefillSkillUses();
  void ClearSkillUses() { usesLeft = {}; }

  std::uint8_t GetRow() const { return row; }
  std::uint8_t GetCol() const { return col; }
  const CSkill* GetSelectedSkill() const { return selectedSkill; }
  CCard* GetTarget() const { return target; }
  std::int32_t GetHitPoints() const { return hp; }
  std::uint8_t GetSide() const { return side; }
  std::int32_t GetImageNo() const { return imageNo; }
  std::uint8_t GetKind() const { return kind; }
  std::uint8_t GetSetFlags() const { return setFlags; }
  std::uint8_t GetRarity() const { return rarity; }
  std::int32_t GetCost() const { return manaValue; }
  std::int32_t GetAbilities() const { return abilities; }
  const std::string& GetText() const { return text; }
  std::uint8_t GetHoldPoints() const { return holdPoints; }
  std::uint8_t GetDeathPoints() const { return deathPoints; }
  // Slot, stat and element numbers out of range read as empty or 0.
  const CSkill* GetSkill(int i) const { return InSlots(i) ? skills[static_cast<std::size_t>(i)] : nullptr; }
  const CSkill* GetNature(int i) const { return InSlots(i) ? natures[static_cast<std::size_t>(i)] : nullptr; }
  std::uint8_t GetUsesLeft(int i) const { return InSlots(i) ? usesLeft[static_cast<std::size_t>(i)] : 0; }
  // Stats are stored signed but read back as 16 bits unsigned, the range that AddStat clamps to.
  std::uint16_t GetStat(int i) const { return InSix(i) ? static_cast<std::uint16_t>(stats[Six(i)]) : 0; }
  std::uint16_t GetBaseStat(int i) const {
    return InSix(i) ? static_cast<std::uint16_t>(baseStats[Six(i)]) : 0;
  }
  std::int16_t GetElement(int i) const { return InSix(i) ? elements[Six(i)] : 0; }
  std::int16_t GetBaseElement(int i) const { return InSix(i) ? baseElements[Six(i)] : 0; }
  bool HasFlag(std::uint16_t mask) const { return (flags & mask) != 0; }

 private:
  static bool InSlots(int i) { return i >= 0 && i < kCardSkillSlots; }
  static bool InSix(int i) { return i >= 0 && i < 6; }
  static std::size_t Six(int i) { return static_cast<std::size_t>(i); }
};
