#pragma once
// What the match widgets share: the acting side, the command-mode values, the
// pulse of the board marks and the 3 x 11 patterns laid over the board.
#include <cstdint>

#include "game/carddata/card_pattern.h"
#include "game/gamedata/game_data_holder.h"
#include "game/resource/resource.h"

// What a click on the board or the hand means.
namespace CommandModeNo {
constexpr std::int32_t None = 0;
constexpr std::int32_t Drawing = 1;
constexpr std::int32_t Placing = 2;
constexpr std::int32_t SecondCastles = 3;
constexpr std::int32_t MenuOpen = 4;
constexpr std::int32_t Move = 5;
constexpr std::int32_t FirstSkill = 6;
constexpr std::int32_t SecondSkill = 7;
}  // namespace CommandModeNo

// The side value of the acting side: 0 the second player, 1 the first.
inline std::uint8_t ActingSide(const kvrCResource& game) { return game.SecondPlayerActing ? 0 : 1; }
// The battle field takes a side as true for the first player.
inline bool FirstPlayerActs(const kvrCResource& game) { return !game.SecondPlayerActing; }
inline CPlayer& ActingPlayer(CGameData& data, const kvrCResource& game) {
  return FirstPlayerActs(game) ? data.GetFirstPlayer() : data.GetSecondPlayer();
}

// The alpha of the board marks for animation counter t: peaks at 170.
std::uint8_t MarkPulseAlpha(std::int32_t t);

struct PatternCell {
  int row, col;
};
// The pattern cell over board cell (r, c) of a pattern laid on (r0, c0) facing the enemy
// of side `side`: the reference cell is pattern cell (1, 5), column 0 lies towards the enemy.
inline PatternCell PatternCellOf(int r, int c, int r0, int c0, std::uint8_t side) {
  if (side == 1) return {r - r0 + 1, 5 - (c - c0)};
  return {1 - (r - r0), 5 + (c - c0)};
}
inline bool InPattern(PatternCell p) {
  return p.row >= 0 && p.row < kPatternRows && p.col >= 0 && p.col < kPatternCols;
}
