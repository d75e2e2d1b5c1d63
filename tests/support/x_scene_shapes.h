#pragma once
// Builds whole scenes shaped to cost more than their size above the X reader: in their
// meshes, their frames and animations, and in what drawing them asks of the device.
#include <cstdint>
#include <string>
#include <string_view>

#include "tests/support/x_file_builder.h"
#include "tests/support/x_hostile_shapes.h"

namespace kvrtest {

// The reader's own shapes, read through the scene.

// Meshes that share their parts, and what the scene keeps of them.

// Frames by name and keys by time.

// Vertex programs, materials by position and the vertices a draw shades.

}  // namespace kvrtest
