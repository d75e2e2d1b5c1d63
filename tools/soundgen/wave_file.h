#pragma once
// RIFF WAVE files of 16-bit mono PCM.
#include <cstdint>
#include <vector>

namespace soundgen {

std::vector<std::uint8_t> WaveFile(const std::vector<std::int16_t>& samples, int rate);

}  // namespace soundgen
