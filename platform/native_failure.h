#pragma once
// A call into a native library (SDL, the mixer, FluidSynth, FreeType, fontconfig, GTK,
// iconv) that failed, told on standard error in the library's own words, so that "the
// window stays black" or "no music" leaves a reason behind. The log file is not used:
// its lines are the game's own texts.
#include <string_view>

namespace plat {

// Writes "<call> failed: <why>" the first time `call` fails in this process; later
// failures of the same call say nothing, so a call that fails every frame is one line.
void ReportNativeFailure(std::string_view call, std::string_view why);

}  // namespace plat
