/*
 * Builds the holder by handing the edition through to its game-data part.
 */
#include "game/gamedata/game_data_holder.h"

CGameData::CGameData(int edition) : CGameDataOn<CBattleField>(edition) {}
