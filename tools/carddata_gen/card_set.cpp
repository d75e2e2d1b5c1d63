/*
 * Looks up cards by id with a linear scan of each table; when ids repeat, the first entry in table
 * order wins.
 */
#include "tools/carddata_gen/card_set.h"

namespace cardgen {
namespace {

template <class Entry>
const Entry* FindId(const std::vector<Entry>& table, std::int32_t id) {
  for (const Entry& e : table)
    if (e.card.cardId == id) return &e;
  return nullptr;
}

}  // namespace

const ServantEntry* CardSet::ServantById(std::int32_t id) const { return FindId(servants, id); }
const ServantEntry* CardSet::RulerById(std::int32_t id) const { return FindId(rulers, id); }
const CastleEntry* CardSet::CastleById(std::int32_t id) const { return FindId(castles, id); }

}  // namespace cardgen
