#pragma once
// The rules a card set must keep for the files to load and the matches to run:
// ids in order, numbers within their fields and tables, patterns of 0 and 1,
// legal decks whose servants can be summoned, and rewards the game knows.
#include <string>
#include <vector>

#include "tools/carddata_gen/card_set.h"

namespace cardgen {

// One line (UTF-8) per broken rule; empty when the set keeps them all.
std::vector<std::string> CheckCardSet(const CardSet& set);

}  // namespace cardgen
