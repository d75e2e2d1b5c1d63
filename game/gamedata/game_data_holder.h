#pragma once
// The game's one game-data holder: the match state in front, the holder's part
// over the card data (game_data.h) behind it. It sits in a folder of its own, so
// the card data never depends on the battle rules that are built on it.
#include "game/battle/battle_field.h"
#include "game/gamedata/game_data.h"

class CGameData : public CGameDataOn<CBattleField> {
 public:
  explicit CGameData(int edition);
};
