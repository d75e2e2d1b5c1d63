/*
 * Turns deck file records and enemy roster records into and out of fixed-size byte arrays, with
 * each field at a set offset, read and written through the record_bytes helpers. Short input is
 * zero-padded before parsing, so every field gets a value.
 */
#include "game/carddata/deck_records.h"

#include <algorithm>
#include <cstring>

#include "game/carddata/record_bytes.h"
#include "platform/text.h"

namespace {

// A record read from a short file: the missing bytes are 0.
template <std::size_t N>
std::array<std::uint8_t, N> Padded(const std::uint8_t* data, std::size_t size) {
  // A null data pointer gives an all-zero record.
  std::array<std::uint8_t, N> b{};
  if (data) std::memcpy(b.data(), data, std::min(size, N));
  return b;
}

template <std::size_t N>
void GetIds(const std::uint8_t* p, std::array<std::int32_t, N>& ids) {
  for (std::size_t i = 0; i < N; ++i) ids[i] = GetLe32(p + 4 * i);
}

}  // namespace

std::array<std::uint8_t, DeckFileRecord::kSize> DeckFileRecord::ToBytes() const {
  std::array<std::uint8_t, kSize> b{};
  PutLe32(&b[0], version);
  PutLe32(&b[4], rulerId);
  // Offsets 8 and 168 leave room for 40 main ids, and 168 and 248 for 20 sub ids, at 4 bytes each.
  for (std::size_t i = 0; i < mainIds.size(); ++i) PutLe32(&b[8 + 4 * i], mainIds[i]);
  for (std::size_t i = 0; i < subIds.size(); ++i) PutLe32(&b[168 + 4 * i], subIds[i]);
  PutLe32(&b[248], edition);
  b[252] = rulesMode;
  PutFieldText(&b[253], shortText, kShortTextMax);
  PutFieldText(&b[283], longText, kLongTextMax);
  return b;
}

DeckFileRecord DeckFileRecord::FromBytes(const std::uint8_t* data, std::size_t size) {
  const auto b = Padded<kSize>(data, size);
  DeckFileRecord r;
  r.version = GetLe32(&b[0]);
  r.rulerId = GetLe32(&b[4]);
  GetIds(&b[8], r.mainIds);
  GetIds(&b[168], r.subIds);
  r.edition = GetLe32(&b[248]);
  r.rulesMode = b[252];
  r.shortText = GetFieldText(&b[253], 30);
  r.longText = GetFieldText(&b[283], 301);
  return r;
}

EnemyDeckRecord EnemyDeckRecord::FromBytes(const std::uint8_t* data, std::size_t size) {
  const auto b = Padded<kSize>(data, size);
  EnemyDeckRecord r;
  r.rulerId = GetLe32(&b[0]);
  GetIds(&b[4], r.mainIds);
  GetIds(&b[164], r.subIds);
  r.rewardRulerId = GetLe16(&b[244]);
  // Rewards are copied one byte per entry, starting at offset 246.
  std::copy_n(&b[246], kRewardEntries, r.rewards.begin());
  r.text = GetFieldText(&b[276], 200);
  // The text is cut to the boundary that plat::CharBoundary gives for kTextMax.
  r.text.resize(plat::CharBoundary(r.text, kTextMax));
  return r;
}
