#pragma once
// Builds whole scenes shaped to cost more than their size above the X reader: in their
// meshes, their frames and animations, and in what drawing them asks of the device.
#include <cstdint>
#include <string>
#include <string_view>

#include "tests/support/x_file_builder.h"
#include "tests/support/x_hostile_shapes.h"
#include "tests/support/x_mesh_shapes.h"

namespace kvrtest {

// The reader's own shapes, read through the scene.

// Meshes that share their parts, and what the scene keeps of them.

// Frames by name and keys by time.

// Vertex programs, materials by position and the vertices a draw shades.

// Empty meshes, each with a vertex program of its own, until the text is `size` bytes:
// nearly as many as the reader takes from a file of that size.
inline std::string XEmptyMeshesText(std::size_t size) { return XRepeatWhole("Mesh{0;;0;;}    ", size); }

// Empty meshes compressed, with names that pack them about three times: more meshes than a
// plain file of the same size holds, as many as the reader takes from it. About `size`
// bytes of meshes are packed.
inline XBytes XEmptyMeshesPacked(std::size_t size) {
  std::string body;
  std::uint32_t seed = 12345;
  while (body.size() < size) {
    body += "Mesh ";
    for (int i = 0; i < 8; ++i) {
      seed = seed * 1103515245u + 12345u;
      body += "abcdefghijklmnopqrstuvwxyzABCDEF"[(seed >> 16) % 32];
    }
    body += "{0;;0;;}";
  }
  return XCompress(XText(body));
}

// One triangle's worth of material: white, a little shine.
inline std::string XPlainMaterial() { return "Material{1;1;1;1;;1;0;0;0;;0;0;0;;}"; }

// One mesh of `count` triangles over three vertices, triangle i in material i of its own;
// `skinned` adds one bone holding the three vertices, so that every material is a bone
// combination of its own.
inline std::string XManyMaterialsMesh(int count, bool skinned) {
  std::string faces, indexes, materials;
  for (int i = 0; i < count; ++i) {
    const char* end = i + 1 < count ? "," : ";";
    faces += std::string("3;0,1,2;") + end;
    indexes += std::to_string(i) + end;
    materials += XPlainMaterial();
  }
  std::string s = "Mesh Many{3;0;0;0;,1;0;0;,0;1;0;;" + std::to_string(count) + ";" + faces;
  s += "MeshMaterialList{" + std::to_string(count) + ";" + std::to_string(count) + ";" + indexes + materials +
       "}";
  if (skinned) s += "XSkinMeshHeader{1;1;1;}SkinWeights{\"Root\";3;0,1,2;1,1,1;" + XIdentityMatrix() + "}";
  return s + "}\n";
}

// One polygon of `corners` corners in material 0, then `triangles` triangles, triangle i in
// material i + 1 of its own. Each triangle takes three vertices of its own after the
// polygon's, or, `spanning`, the polygon's first, last and second: then the vertices a
// material uses lie far apart in the mesh, and only the ones its faces reach need shading.
inline std::string XPolygonAndTrianglesMesh(int corners, int triangles, bool spanning) {
  const int positions = corners + (spanning ? 0 : 3 * triangles);
  std::string s = "Mesh Polygon{" + std::to_string(positions) + ";";
  for (int i = 0; i < positions; ++i) s += i % 2 ? "1;0;0;," : "0;1;0;,";
  s.back() = ';';
  s += std::to_string(1 + triangles) + ";" + std::to_string(corners) + ";";
  for (int i = 0; i < corners; ++i) s += std::to_string(i) + ",";
  s.back() = ';';
  const std::string last = std::to_string(corners - 1);
  for (int i = 0; i < triangles; ++i) {
    const int first = corners + 3 * i;
    s += spanning ? ",3;0," + last + ",1;"
                  : ",3;" + std::to_string(first) + "," + std::to_string(first + 1) + "," +
                        std::to_string(first + 2) + ";";
  }
  s += ";MeshMaterialList{" + std::to_string(1 + triangles) + ";" + std::to_string(1 + triangles) + ";";
  for (int i = 0; i <= triangles; ++i) s += std::to_string(i) + (i < triangles ? "," : ";");
  for (int i = 0; i <= triangles; ++i) s += XPlainMaterial();
  return s + "}}\n";
}

}  // namespace kvrtest
