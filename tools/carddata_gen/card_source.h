#pragma once
// Reads the card set from its JSON source (UTF-8). Texts become Shift-JIS;
// skills and natures are named by key in the source and become numbers here.
#include <string>
#include <string_view>
#include <vector>

#include "tools/carddata_gen/card_set.h"

namespace cardgen {

// False with one line per problem when the source is not a readable card set;
// `set` then holds whatever could be read.
bool ParseCardSet(std::string_view json, CardSet& set, std::vector<std::string>& errors);

}  // namespace cardgen
