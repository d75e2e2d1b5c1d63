/*
 * Keeps a side's deck as lists of master card pointers and moves it in two ways: random cards are
 * removed for play, and the whole deck is sent as a fixed packet of card ids. The packet puts the
 * ruler at place 0, then kMainPlaces servant places, then kSubPlaces castle places, with each
 * empty place as -1. WritePacket and ReadPacket must keep that order in step. Random draws use the
 * platform generator, which each new deck reseeds.
 */
#include "game/carddata/deck.h"

#include "game/carddata/master_data.h"
#include "game/engine/log_file.h"
#include "platform/random.h"

namespace {

const char kBadPacket[] = "パケットデータが異常です。再送信を要求します。";

// Erasing shifts the later cards down one place, so the order of the rest of the list is kept.
template <class T>
const T* TakeAt(std::vector<const T*>& list, std::size_t i) {
  const T* card = list[i];
  list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
  return card;
}

template <class T>
const T* TakeRandom(std::vector<const T*>& list) {
  if (list.empty()) return nullptr;
  return TakeAt(list, static_cast<unsigned>(plat::Rand()) % list.size());
}

// Appends the cards of places [first, first + count); -1 is an empty place and
// any other id that names no card stops the reading.
template <class T, class Lookup>
bool ReadPacketPlaces(const DeckPacket& values, int first, int count, Lookup lookup,
                      std::vector<const T*>& list) {
  for (int i = first; i < first + count; ++i) {
    const std::int16_t id = values[static_cast<std::size_t>(i)];
    if (id == -1) continue;
    const T* card = lookup(id);
    if (!card) return false;
    list.push_back(card);
  }
  return true;
}

}  // namespace

CDeck::CDeck() { plat::SeedFromClock(); }

const CServant* CDeck::GetMainCard(int i) const {
  return i >= 0 && i < GetMainCount() ? mainList[static_cast<std::size_t>(i)] : nullptr;
}

const CCastle* CDeck::GetSubCard(int i) const {
  return i >= 0 && i < GetSubCount() ? subList[static_cast<std::size_t>(i)] : nullptr;
}

void CDeck::Clear() {
  ruler = nullptr;
  mainList.clear();
  subList.clear();
  shortText.clear();
  longText.clear();
  rulesMode = 1;
}

// Only the cards and the ruler are copied; texts and rulesMode stay as they were.
void CDeck::CopyCards(const CDeck& source) {
  mainList = source.mainList;
  subList = source.subList;
  ruler = source.ruler;
}

const CCard* CDeck::DrawRandomCard() {
  const std::size_t total = mainList.size() + subList.size();
  if (total == 0) return nullptr;
  // One index runs over both lists: with 3 main and 2 sub cards, r = 4 takes sub card 1.
  const std::size_t r = static_cast<unsigned>(plat::Rand()) % total;
  if (r < mainList.size()) return TakeAt(mainList, r);
  return TakeAt(subList, r - mainList.size());
}

const CServant* CDeck::TakeRandomMainCard() { return TakeRandom(mainList); }
const CCastle* CDeck::TakeRandomSubCard() { return TakeRandom(subList); }

void CDeck::WritePacket(DeckPacket& values) const {
  // A deck without a ruler sends -1 there, which the reader refuses.
  values[0] = static_cast<std::int16_t>(ruler ? ruler->cardId : -1);
  for (int i = 0; i < kMainPlaces; ++i) {
    const CServant* c = GetMainCard(i);
    values[static_cast<std::size_t>(1 + i)] = static_cast<std::int16_t>(c ? c->cardId : -1);
  }
  for (int i = 0; i < kSubPlaces; ++i) {
    const CCastle* c = GetSubCard(i);
    values[static_cast<std::size_t>(1 + kMainPlaces + i)] = static_cast<std::int16_t>(c ? c->cardId : -1);
  }
}

bool CDeck::ReadPacket(const DeckPacket& values, const CMasterData& master) {
  // A negative ruler id is refused without a lookup. The lists are cleared only after the ruler is
  // found, so a bad ruler leaves the deck as it was.
  const CServant* newRuler = values[0] < 0 ? nullptr : master.RulerById(values[0]);
  if (!newRuler) {
    LogEntry(kBadPacket);
    return false;
  }
  mainList.clear();
  subList.clear();
  ruler = newRuler;
  // Castle places are read only when every servant place resolved.
  const bool ok =
      ReadPacketPlaces(
          values, 1, kMainPlaces, [&master](std::int16_t id) { return master.ServantById(id); }, mainList) &&
      ReadPacketPlaces(
          values, 1 + kMainPlaces, kSubPlaces, [&master](std::int16_t id) { return master.CastleById(id); },
          subList);
  if (!ok) LogEntry(kBadPacket);
  return ok;
}
