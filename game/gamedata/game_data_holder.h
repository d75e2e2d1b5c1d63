#pragma once
// The game's one game-data holder: the match state in front, the card data
// behind it. It sits in a folder of its own, so the card data never depends on
// the battle rules that are built on it.
#include "game/battle/battle_field.h"
#include "game/carddata/game_data.h"

class CGameData : public CGameDataOn<CBattleField> {
 public:
  explicit CGameData(int edition);
};
