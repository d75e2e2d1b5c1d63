#pragma once
// The sample X-file scene: a banner pole of five rings on three bones that sways, with a
// striped cloth texture and a gold cap.
#include <cstdint>
#include <string>
#include <vector>

#include "tools/xgen/x_writer.h"

namespace xgen {

inline constexpr int kSampleRings = 5;
inline constexpr int kSampleSides = 8;
inline constexpr const char* kSampleTexture = "resource/mesh/xsample_cloth.png";

void WriteSampleScene(XWriter& w);

// The cloth texture, 32x32 A8R8G8B8.
std::vector<std::uint32_t> SampleTexture();

}  // namespace xgen
