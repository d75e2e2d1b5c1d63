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

// A scene of about `size` bytes whose one frame holds only empty lists, with a mesh
// after them so the scene has something to draw.
inline XBytes XSceneOfEmptyLists(std::size_t size) {
  XBytes bytes = XEmptyListsBinary(size - 200);
  XBinary mesh;
  mesh.Name("Mesh")
      .Name("M")
      .Open()
      .Ints({3})
      .Floats({0, 0, 0, 1, 0, 0, 0, 1, 0})
      .Ints({1, 3, 0, 1, 2})
      .Close();
  bytes.insert(bytes.end(), mesh.Bytes().begin() + 16, mesh.Bytes().end());
  return bytes;
}

// Meshes that share their parts, and what the scene keeps of them.

// Frames by name and keys by time.

// Vertex programs, materials by position and the vertices a draw shades.

}  // namespace kvrtest
