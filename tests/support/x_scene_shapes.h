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

// The frame of the shapes below: a name and a transform, as most frames have.
inline std::string XSceneFrame(const std::string& name) {
  return "Frame " + name + "{FrameTransformMatrix{1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1;;}}\n";
}

// Frames, then an animation set whose animations each name one of them and hold a key:
// all frames share one name when `oneName`, else frame i is "F<i>", and animation r names
// frame r % frames. About `size` bytes, 2/5 of them frames.
inline XBytes XSceneFrameReferences(bool oneName, std::size_t size) {
  auto name = [&](std::size_t i) { return oneName ? std::string("F") : "F" + std::to_string(i); };
  std::string body;
  std::size_t frames = 0;
  while (body.size() < size * 2 / 5) body += XSceneFrame(name(frames++));
  body += "AnimationSet{";
  for (std::size_t r = 0; body.size() + 2 < size; ++r)
    body += "Animation{{" + name(r % frames) + "}AnimationKey{2;1;0;3;0,0,0;;;}}";
  return XText(body + "}");
}

// A chain of 60 nested frames all named "A" (as deep as the reader lets a frame go), all
// driven by one animation whose keys fill the file: every key at time 0 but the last, so
// that any later time falls before the last key and a scan for it runs through them all.
// `key(i)` writes the position key i; the file is compressed when `packed`.
inline XBytes XSceneKeysOverAChain(std::size_t size, bool packed, std::string (*key)(std::size_t)) {
  std::string body;
  for (int d = 0; d < 60; ++d) body += "Frame A{";
  body += std::string(60, '}') + "\nAnimationSet{Animation{{A}AnimationKey{2;";
  const std::string last = "1000000;3;0,0,0;;;}}}";
  std::string keys;
  std::size_t count = 0;
  while (keys.size() + body.size() + last.size() + 16 < size) keys += key(count++);
  body += std::to_string(count + 1) + ";" + keys + last;
  const XBytes plain = XText(body);
  return packed ? XCompress(plain) : plain;
}

// Position keys in the plain: all the same, about 12 bytes each.
inline XBytes XSceneManyKeysDeepChain(std::size_t size) {
  return XSceneKeysOverAChain(size, false, [](std::size_t) { return std::string("0;3;0,0,0;;,"); });
}

// A compressed file unpacking to about `size` bytes of keys. Their values are scrambled so
// that the file packs only some 3 times: the reader holds about 4 bytes for each byte it
// unpacks, which a file that packed more would pay beyond its size.
inline XBytes XSceneManyKeysDeepChainPacked(std::size_t size) {
  return XSceneKeysOverAChain(size, true, [](std::size_t i) {
    std::uint32_t h = static_cast<std::uint32_t>(i) * 2654435761u;
    h = (h ^ (h >> 15)) * 0x2C1B3C6Du;
    h = (h ^ (h >> 12)) * 0x297A2D39u;
    h ^= h >> 15;
    return "0;3;" + std::to_string(h % 1000) + "," + std::to_string((h >> 10) % 1000) + "," +
           std::to_string((h >> 20) % 100) + ";;,";
  });
}

// `frames` frames "B<i>" and a mesh of one triangle held by bone "B0", with more bones,
// each weighing nothing, for the last frames from the last one back: every such bone's
// frame is found late in the list. About `size` bytes, half of them frames.
inline XBytes XSceneManyBonesManyFrames(std::size_t size) {
  std::string body;
  std::size_t frames = 0;
  while (body.size() < size / 2) body += XSceneFrame("B" + std::to_string(frames++));
  body += "Mesh M{3;0;0;0;,1;0;0;,0;1;0;;1;3;0,1,2;;XSkinMeshHeader{1;1;1;}";
  body += "SkinWeights{\"B0\";3;0,1,2;1,1,1;1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1;;}";
  const std::string tail = "}";
  for (std::size_t b = 1; b < frames && body.size() + tail.size() + 80 < size; ++b) {
    body += "SkinWeights{\"B" + std::to_string(frames - b) + "\";0;;;1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1;;}";
  }
  return XText(body + tail);
}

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

// Textures, and the objects a scene makes of few bytes.

// A run-length TGA of 256 x 256 in about 2 KB: each row two runs of colours that change
// from row to row, so it unpacks to a hundred times its size.
inline std::string XRunLengthTexture() {
  constexpr int kSide = 256;
  std::string out;
  auto u16 = [&](int v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>(v >> 8));
  };
  out += std::string("\0\0\x0A", 3);  // no id, no palette, run-length true colour
  out += std::string(9, '\0');
  u16(kSide);
  u16(kSide);
  out += std::string("\x18\x20", 2);  // 24 bits, rows from the top
  for (int y = 0; y < kSide; ++y) {
    for (int half = 0; half < 2; ++half) {
      out.push_back(static_cast<char>(0x80 | 127));
      out += {static_cast<char>(y), static_cast<char>(255 - y), static_cast<char>(half * 200)};
    }
  }
  return out;
}

// A material naming texture `file`.
inline std::string XTexturedMaterial(const std::string& file) {
  return "Material{1;1;1;1;;1;0;0;0;;0;0;0;;TextureFilename{\"" + file + "\";}}";
}

// One mesh of `count` triangles over three vertices, triangle i in a material of its own
// that names texture `file`, as every other material does.
inline std::string XTexturedMaterialPerFace(int count, const std::string& file) {
  std::string faces, indexes, materials;
  for (int i = 0; i < count; ++i) {
    const char* end = i + 1 < count ? "," : ";";
    faces += std::string("3;0,1,2;") + end;
    indexes += std::to_string(i) + end;
    materials += XTexturedMaterial(file);
  }
  return "Mesh Textured{3;0;0;0;,1;0;0;,0;1;0;;" + std::to_string(count) + ";" + faces +
         "MeshTextureCoords{3;0;0;,1;0;,0;1;;}MeshMaterialList{" + std::to_string(count) + ";" +
         std::to_string(count) + ";" + indexes + materials + "}}\n";
}

// One material list of one material naming texture `file`, and `meshes` triangle meshes
// that each name the list by reference.
inline std::string XSharedTexturedList(int meshes, const std::string& file) {
  std::string s = "MeshMaterialList SharedTexturedList{1;1;0;;" + XTexturedMaterial(file) + "}\n";
  for (int i = 0; i < meshes; ++i) s += XTriangleMesh("{SharedTexturedList}");
  return s;
}

// An animation set of animations of one key each, about `size` bytes: each makes a whole
// animation of a few bytes. (Empty ones cost the reader's document more than this shape
// costs the scene.)
inline XBytes XOneKeyAnimations(std::size_t size) {
  return XText("AnimationSet{" + XRepeatWhole("Animation{AnimationKey{2;1;0;3;0,0,0;;;}}", size - 40) + "}");
}

// Empty animations and empty frames, about `size` bytes: a few bytes of the file each,
// and some hundreds of bytes in the document and in the scene.
inline XBytes XEmptyAnimations(std::size_t size) {
  return XText("AnimationSet{" + XRepeatWhole("Animation{}", size - 40) + "}");
}
inline XBytes XEmptyFrames(std::size_t size) { return XText(XRepeatWhole("Frame{}", size - 16)); }

// Frames holding only a transform, about `size` bytes: each makes a whole frame.
inline XBytes XTransformFrames(std::size_t size) {
  return XText(XRepeatWhole("Frame{FrameTransformMatrix{1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1;;}}", size - 16));
}

// Meshes of one triangle and no bones, about `size` bytes: each is cloned to the drawn
// format, sorted by material, given normals and copied to the device.
inline XBytes XTriangleMeshesWithoutBones(std::size_t size) {
  return XText(XRepeatWhole(XTriangleMesh(""), size - 16));
}

}  // namespace kvrtest
