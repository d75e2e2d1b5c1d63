#pragma once
// A call into a native library (SDL, SDL2_image, the mixer, FluidSynth, FreeType,
// fontconfig, GTK, libpng, iconv) that failed, told on standard error in the library's
// own words, so that "the window stays black" or "no music" leaves a reason behind. The
// log file is not used: its lines are the game's own texts.
#include <string_view>

namespace plat {

// Writes "<call> failed: <why>" the first time `call` fails in this process; later
// failures of the same call say nothing, so a call that fails every frame is one line.
void ReportNativeFailure(std::string_view call, std::string_view why);

// Forgets the calls told so far, so that each is told again as at the process's start:
// for a test of what a failure says, whatever ran before it in the same process.
void ForgetReportedFailures();

}  // namespace plat
