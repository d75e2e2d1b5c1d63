/*
 * Builds the deck editor's browse lists from the owned cards and keeps count of the copies still
 * free to put in a deck. BuildList filters each owned card by rule set and element filter, drops
 * it into one of seven buckets and sorts that bucket as it grows. It then joins the buckets in
 * order into an index list with a parallel availability list. BuildCardLists must run before the
 * take, return and lookup methods, which find entries by position or by the first entry with a
 * given card id.
 */
#include <array>
#include <cstdlib>

#include "game/carddata/card_collection.h"
#include "game/carddata/deck_entry.h"

namespace {

// Bucket 0 takes cards with no element, or every card when grouping is off; buckets 1 to 6 take
// the six elements when kGroupBit is set.
constexpr int kBuckets = 7;
constexpr std::uint16_t kNoElementBit = 0x40;
constexpr std::uint16_t kGroupBit = 0x100;

// Rules mode 1 lists only basic cards, mode 2 basic or expansion cards, and any other mode all
// cards. An AlwaysListed card passes regardless when the caller allows it, which only the servant
// list does.
bool PassesSetTest(const CCard& card, int rulesMode, bool mayBeAlwaysListed) {
  const std::uint8_t flags = card.GetSetFlags();
  if (mayBeAlwaysListed && (flags & CardSetFlag::AlwaysListed) != 0) return true;
  if (rulesMode == 1) return (flags & CardSetFlag::Basic) != 0;
  if (rulesMode == 2) return (flags & (CardSetFlag::Basic | CardSetFlag::Expansion)) != 0;
  return true;
}

// The bucket a card goes into under the filter flags; -1 when it is not listed.
int BucketOf(const CCard& card, std::uint16_t filter) {
  // The first element with a value of at least 1 whose filter bit is on picks the bucket. With
  // filter 0x104, a card whose element 2 is 3 goes to bucket 3; with filter 0x004, it goes to
  // bucket 0.
  bool hasElement = false;
  for (int e = 0; e < kCardElements; ++e) {
    if (card.GetElement(e) < 1) continue;
    hasElement = true;
    if ((filter & (1u << e)) == 0) continue;
    return (filter & kGroupBit) != 0 ? e + 1 : 0;
  }
  // A card with elements that the filter lets none of through is dropped; a card with no element
  // at all is listed only under kNoElementBit.
  return !hasElement && (filter & kNoElementBit) != 0 ? 0 : -1;
}

std::int32_t SortValue(const CCard& card, std::int16_t key) {
  // Keys 2 to 5 (of either sign) sort by stats 0 to 3, so key 3 sorts by attack. Every other key,
  // including the default 1, sorts by cost.
  const int k = std::abs(key);
  if (k >= 2 && k <= 5) return card.GetStat(k - 2);
  return card.GetCost();
}

// One pass from the end down, after each append: a positive key swaps when the
// later value is not above the earlier one, a negative key when it is above.
template <class Record>
void SortPass(std::vector<std::int16_t>& indexes, std::vector<std::uint8_t>* available, std::int16_t key,
              Record record) {
  // Key 0 leaves the bucket in the order the owned list gives.
  if (key == 0) return;
  for (std::size_t i = indexes.size(); i-- > 1;) {
    const std::int32_t v = SortValue(*record(indexes[i]), key);
    const std::int32_t before = SortValue(*record(indexes[i - 1]), key);
    if (key > 0 ? v <= before : v > before) {
      std::swap(indexes[i], indexes[i - 1]);
      // Counts move with their indexes, so each entry keeps its own availability.
      if (available) std::swap((*available)[i], (*available)[i - 1]);
    }
  }
}

struct Buckets {
  std::array<std::vector<std::int16_t>, kBuckets> indexes;
  std::array<std::vector<std::uint8_t>, kBuckets> available;

  void JoinInto(std::vector<std::int16_t>& list, std::vector<std::uint8_t>* avail) const {
    // Sorting holds only within a bucket; the joined list runs from bucket 0 through bucket 6.
    for (int b = 0; b < kBuckets; ++b) {
      list.insert(list.end(), indexes[static_cast<std::size_t>(b)].begin(),
                  indexes[static_cast<std::size_t>(b)].end());
      if (avail)
        avail->insert(avail->end(), available[static_cast<std::size_t>(b)].begin(),
                      available[static_cast<std::size_t>(b)].end());
    }
  }
};

// Builds one browse list from owned ids; copies is null for rulers.
template <class IndexOf, class Record>
void BuildList(const std::vector<std::int16_t>& ownedIds, const std::vector<std::uint8_t>* copies,
               IndexOf indexOf, Record record, std::uint16_t filter, std::int16_t sortKey, int rulesMode,
               bool mayBeAlwaysListed, bool skipNoCopies, std::vector<std::int16_t>& list,
               std::vector<std::uint8_t>* avail) {
  list.clear();
  if (avail) avail->clear();
  Buckets buckets;
  for (std::size_t k = 0; k < ownedIds.size(); ++k) {
    const std::int32_t index = indexOf(ownedIds[k]);
    const CCard* card = record(index);
    if (!card || !PassesSetTest(*card, rulesMode, mayBeAlwaysListed)) continue;
    // A card's copy count is found by its place k in the owned list, which runs in step with the
    // copies list. Rulers have no copies list and count 0.
    const std::uint8_t owned = copies && k < copies->size() ? (*copies)[k] : 0;
    // Only the castle list asks for this. An owned castle with no copies is left out, while a
    // servant with no copies is still listed.
    if (skipNoCopies && owned == 0) continue;
    const int b = BucketOf(*card, filter);
    if (b < 0) continue;
    auto& bucket = buckets.indexes[static_cast<std::size_t>(b)];
    auto& bucketAvail = buckets.available[static_cast<std::size_t>(b)];
    bucket.push_back(static_cast<std::int16_t>(index));
    bucketAvail.push_back(owned);
    SortPass(bucket, &bucketAvail, sortKey, record);
  }
  buckets.JoinInto(list, avail);
}

template <class List, class Get>
int FirstWithId(const List& list, Get get, std::int32_t cardId) {
  for (std::size_t i = 0; i < list.size(); ++i)
    if (get(static_cast<int>(i))->cardId == cardId) return static_cast<int>(i);
  return -1;
}

// A position of -1 from a failed id search, or one past the end of the list, changes nothing, and
// a count never goes below 0.
void TakeOne(std::vector<std::uint8_t>& available, int i) {
  if (i < 0 || static_cast<std::size_t>(i) >= available.size()) return;
  std::uint8_t& a = available[static_cast<std::size_t>(i)];
  if (a > 0) --a;
}

void ReturnOne(std::vector<std::uint8_t>& available, int i) {
  if (i < 0) return;
  std::uint8_t& a = available[static_cast<std::size_t>(i)];
  // A returned copy raises the count by one, but not past 4.
  a = static_cast<std::uint8_t>(std::min(a + 1, 4));
}

}  // namespace

void CCardCollection::ResetBrowseSettings() {
  sortKey_ = 1;
  filterFlags_ = 0xFFFF;
  secondFlags_ = 0;
}

void CCardCollection::BuildCardLists(const CDeckEntry& deck, int edition, int rulesMode) {
  BuildList(
      ownedServants_, &servantCopies_, [this](std::int32_t id) { return ServantIndexFromId(id); },
      [this](std::int32_t i) { return GetServant(i); }, filterFlags_, sortKey_, rulesMode, true, false,
      browseServants_, &browseServantsAvailable_);
  BuildList(
      ownedCastles_, &castleCopies_, [this](std::int32_t id) { return CastleIndexFromId(id); },
      [this](std::int32_t i) { return GetCastle(i); }, filterFlags_, sortKey_, rulesMode, false, true,
      browseCastles_, &browseCastlesAvailable_);
  BuildList(
      ownedRulers_, nullptr, [this](std::int32_t id) { return RulerIndexFromId(id); },
      [this](std::int32_t i) { return GetRuler(i); }, filterFlags_, sortKey_, rulesMode, false, false,
      browseRulers_, nullptr);
  // Runs after all three lists are built, since it finds the deck's cards by their positions in
  // those lists.
  SubtractDeckCards(deck, edition, rulesMode);
}

void CCardCollection::SubtractDeckCards(const CDeckEntry& deck, int /*edition*/, int /*rulesMode*/) {
  // Each deck card takes one copy from the first browse entry with its id; a deck card that the
  // lists do not show is passed over.
  for (const CServant* card : deck.mainList)
    TakeOne(browseServantsAvailable_,
            FirstWithId(
                browseServants_, [this](int i) { return GetBrowseServant(i); }, card->cardId));
  for (const CCastle* card : deck.subList)
    TakeOne(browseCastlesAvailable_,
            FirstWithId(
                browseCastles_, [this](int i) { return GetBrowseCastle(i); }, card->cardId));
}

const CServant* CCardCollection::GetBrowseServant(int i) const {
  return i >= 0 && i < GetBrowseServantCount() ? GetServant(browseServants_[static_cast<std::size_t>(i)])
                                               : nullptr;
}

const CCastle* CCardCollection::GetBrowseCastle(int i) const {
  return i >= 0 && i < GetBrowseCastleCount() ? GetCastle(browseCastles_[static_cast<std::size_t>(i)])
                                              : nullptr;
}

const CServant* CCardCollection::GetBrowseRuler(int i) const {
  return i >= 0 && i < GetBrowseRulerCount() ? GetRuler(browseRulers_[static_cast<std::size_t>(i)]) : nullptr;
}

std::uint8_t CCardCollection::GetBrowseServantAvailable(int i) const {
  return i >= 0 && i < GetBrowseServantCount() ? browseServantsAvailable_[static_cast<std::size_t>(i)] : 0;
}

std::uint8_t CCardCollection::GetBrowseCastleAvailable(int i) const {
  return i >= 0 && i < GetBrowseCastleCount() ? browseCastlesAvailable_[static_cast<std::size_t>(i)] : 0;
}

void CCardCollection::TakeBrowseServant(int i) { TakeOne(browseServantsAvailable_, i); }
void CCardCollection::TakeBrowseCastle(int i) { TakeOne(browseCastlesAvailable_, i); }

void CCardCollection::ReturnBrowseServant(std::int32_t cardId) {
  ReturnOne(browseServantsAvailable_,
            FirstWithId(
                browseServants_, [this](int i) { return GetBrowseServant(i); }, cardId));
}

void CCardCollection::ReturnBrowseCastle(std::int32_t cardId) {
  ReturnOne(browseCastlesAvailable_,
            FirstWithId(
                browseCastles_, [this](int i) { return GetBrowseCastle(i); }, cardId));
}

int CCardCollection::FindBrowseServant(std::int32_t cardId) const {
  const int i = FirstWithId(
      browseServants_, [this](int k) { return GetBrowseServant(k); }, cardId);
  // An id not in the list gives 0, which cannot be told apart from the first entry.
  return i < 0 ? 0 : i;
}
