#pragma once
// A skill or a nature (a passive skill) of the master data. Not a card.
#include <cstdint>
#include <string>
#include <vector>

#include "game/carddata/card_pattern.h"

struct SkillAttribute {
  static constexpr std::uint8_t Physical = 1;
  static constexpr std::uint8_t Magic = 2;
  static constexpr std::uint8_t Breath = 3;
};

class CSkill {
 public:
  std::string name;
  std::string text;
  std::uint8_t attribute = 0;
  std::uint8_t extraByte = 0;
  std::uint8_t maxUses = 0;  // 0: unlimited
  CardPattern rangePattern{};
  std::vector<std::uint8_t> effectProgram;
  std::vector<std::uint8_t> costSentence;
  std::vector<std::uint8_t> targetSentence;
  std::int32_t recordIndex = 0;

  std::uint8_t GetAttribute() const { return attribute; }
  std::uint8_t GetMaxUses() const { return maxUses; }
  const std::string& GetText() const { return text; }
  bool IsInRange(int row, int col) const { return IsPatternCellSet(rangePattern, row, col); }

  // The programs are read byte by byte; a read past the end yields 0.
  std::uint8_t GetCostByte(std::size_t pos) const { return ByteAt(costSentence, pos); }
  std::uint8_t GetTargetByte(std::size_t pos) const { return ByteAt(targetSentence, pos); }
  std::uint8_t GetEffectByte(std::size_t pos) const { return ByteAt(effectProgram, pos); }

 private:
  static std::uint8_t ByteAt(const std::vector<std::uint8_t>& bytes, std::size_t pos) {
    return pos < bytes.size() ? bytes[pos] : 0;
  }
};
