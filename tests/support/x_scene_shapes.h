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

// The smallest mesh a part can hang on: one triangle over positions 0 to 2, naming `parts`.
inline std::string XTriangleMesh(const std::string& parts) {
  return "Mesh{3;0;0;0;,1;0;0;,0;1;0;;1;3;0,1,2;;" + parts + "}\n";
}

// One skin-weights part of about half of `size` bytes, every weight on position 0, and
// triangle meshes that each name it by reference up to `size` bytes.
inline XBytes XSharedSkinWeightsScene(std::size_t size) {
  const std::size_t weights = size / 2 / 4;
  std::string s = "SkinWeights SharedWeights { \"Root\"; " + std::to_string(weights) + "; ";
  s += XRepeat("0,", 2 * weights - 1) + "; " + XRepeat("1,", 2 * weights - 1) + "; ";
  s += "1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1;; }\n";
  s += XRepeatWhole(XTriangleMesh("{SharedWeights}"), size - s.size() - 16);
  return XText(s);
}

// One material list of as many materials as half of `size` bytes holds, and triangle meshes
// that each name it by reference up to `size` bytes.
inline XBytes XSharedMaterialListScene(std::size_t size) {
  const std::string material = "Material{1;1;1;1;;5;0;0;0;;0;0;0;;}";
  const std::size_t materials = size / 2 / material.size();
  std::string s = "MeshMaterialList SharedList { " + std::to_string(materials) + "; 1; 0;;\n";
  s += XRepeat(material, materials * material.size()) + " }\n";
  s += XRepeatWhole(XTriangleMesh("{SharedList}"), size - s.size() - 16);
  return XText(s);
}

// Skin weights of one weight each, with long bone names, for a quarter of `size` bytes,
// and meshes that each name every one of them, up to `size` bytes: every mesh keeps a
// bone, its name and its offset for each part it names.
inline XBytes XManyBonesPerMeshScene(std::size_t size) {
  std::string weights, names;
  for (std::size_t b = 0; weights.size() < size / 4; ++b) {
    const std::string number = std::to_string(1000000 + b);
    weights += "SkinWeights SkinBone_" + number + "{\"" + number + std::string(200, 'b') +
               "\";1;0;1;1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1;;}\n";
    names += "{SkinBone_" + number + "}";
  }
  const std::string mesh = XTriangleMesh(names);
  std::string s = weights;
  while (s.size() + mesh.size() + 16 <= size) s += mesh;
  return XText(s);
}

// Frames by name and keys by time.

// Vertex programs, materials by position and the vertices a draw shades.

}  // namespace kvrtest
