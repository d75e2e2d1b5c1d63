#pragma once
// The byte records that hold decks: the 584-byte deck record of the deck slots,
// .dec files and the starting deck; the 476-byte enemy record of the roster; and
// the 61 values of a deck packet.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

constexpr std::int32_t kDeckFileVersion = 400;
constexpr int kMainPlaces = 40;
constexpr int kSubPlaces = 20;
constexpr int kRewardEntries = 30;

struct DeckFileRecord {
  static constexpr std::size_t kSize = 584;
  static constexpr std::size_t kShortTextMax = 29;
  static constexpr std::size_t kLongTextMax = 300;

  std::int32_t version = kDeckFileVersion;
  std::int32_t rulerId = -1;
  std::array<std::int32_t, kMainPlaces> mainIds{};
  std::array<std::int32_t, kSubPlaces> subIds{};
  std::int32_t edition = 0;
  std::uint8_t rulesMode = 0;
  std::string shortText;
  std::string longText;

  std::array<std::uint8_t, kSize> ToBytes() const;
  // Bytes past the end of `data` read as 0.
  static DeckFileRecord FromBytes(const std::uint8_t* data, std::size_t size);
};

struct EnemyDeckRecord {
  static constexpr std::size_t kSize = 476;
  static constexpr std::size_t kTextMax = 199;

  std::int32_t rulerId = 0;
  std::array<std::int32_t, kMainPlaces> mainIds{};
  std::array<std::int32_t, kSubPlaces> subIds{};
  std::int16_t rewardRulerId = 0;
  std::array<std::uint8_t, kRewardEntries> rewards{};
  std::string text;

  // Bytes past the end of `data` read as 0.
  static EnemyDeckRecord FromBytes(const std::uint8_t* data, std::size_t size);
};

// [0] ruler id, [1..40] main ids, [41..60] sub ids; -1 for empty places.
using DeckPacket = std::array<std::int16_t, 1 + kMainPlaces + kSubPlaces>;
