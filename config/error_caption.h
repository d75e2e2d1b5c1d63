#pragma once
// The caption of every failure box of the game and of Config.
inline constexpr char kErrorCaption[] = "ERROR!!";
