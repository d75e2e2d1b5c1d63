#pragma once
// The skills' and natures' programs run through the battle rules' own readers:
// the cost check, the target check and the resolver's passes over one hit.
#include <string>
#include <vector>

#include "tools/carddata_gen/card_set.h"

namespace cardgen {

// One line (UTF-8) for each program the battle rules do not read whole: a cost
// sentence that no side can pay or that stops before its end, a target sentence
// that accepts no unit or is malformed, an effect program whose statements the
// passes of a hit leave unread.
std::vector<std::string> CheckProgramsByBattleRules(const CardSet& set);

}  // namespace cardgen
