#pragma once
// Text bodies of X-file meshes whose shape, not their size, makes them costly to build:
// parts shared by reference at every level, a position split into many vertices that
// every weight names, and faces that each need a bone combination of their own. Each
// grows with `n`; about 1 MB at the sizes the tests use.
#include <string>

namespace kvrtest {

inline std::string XIdentityMatrix() { return "1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1;;"; }

// `count` times " {name}".
inline std::string XReferences(const std::string& name, int count) {
  std::string s;
  s.reserve(static_cast<std::size_t>(count) * (name.size() + 3));
  for (int i = 0; i < count; ++i) s += " {" + name + "}";
  return s;
}

// One texture name, material, material list and skin weights, each named n times by the
// level above it: the mesh names the list and the weights, the list the material, the
// material the texture name.
inline std::string XSharedPartsMesh(int n) {
  const std::string texture = "SharedTextureFilenameObject", material = "SharedMaterialObjectName",
                    list = "SharedMaterialListObject", weights = "SharedSkinWeightsObject";
  std::string s = "TextureFilename " + texture + " { \"" + std::string(200, 't') + ".png\"; }\n";
  s += "Material " + material + " { 1;1;1;1;; 5; 0;0;0;; 0;0;0;;" + XReferences(texture, n) + " }\n";
  s += "MeshMaterialList " + list + " { 1; 2; 0," + std::to_string(n - 1) + ";;" + XReferences(material, n) +
       " }\n";
  s += "SkinWeights " + weights + " { \"Root\"; 3; 0,1,2; 1,1,1; " + XIdentityMatrix() + " }\n";
  s += "Mesh SharedPartsMesh { 4; 0;0;0;, 1;0;0;, 0;1;0;, 1;1;0;; 2; 3;0,1,2;, 3;2,1,3;;" +
       XReferences(list, n) + XReferences(weights, n) + " }\n";
  return s;
}

// One position made into n vertices by n faces on it alone, each with a normal of its own,
// and skin weights naming that position 2n times.
inline std::string XOnePositionManyVerticesMesh(int n) {
  std::string faces, normals, normalFaces, held, weights;
  for (int i = 0; i < n; ++i) {
    const std::string k = std::to_string(i), end = i + 1 < n ? "," : ";";
    faces += "3;0,0,0;" + end;
    normals += "0;0;1;" + end;
    normalFaces += "3;" + k + "," + k + "," + k + ";" + end;
  }
  for (int i = 0; i < 2 * n; ++i) {
    held += i + 1 < 2 * n ? "0," : "0;";
    weights += i + 1 < 2 * n ? "1," : "1;";
  }
  return "Mesh OnePosition { 1; 0;0;0;; " + std::to_string(n) + "; " + faces + " MeshNormals { " +
         std::to_string(n) + "; " + normals + " " + std::to_string(n) + "; " + normalFaces +
         " } SkinWeights { \"Root\"; " + std::to_string(2 * n) + "; " + held + " " + weights + " " +
         XIdentityMatrix() + " } }\n";
}

// n faces of one vertex each (all corners on it), vertex i held by bone i % 2 alone: with
// a palette of one bone, every face is a bone combination of its own.
inline std::string XAlternatingBonesMesh(int n) {
  std::string positions, faces, held[2], weights[2];
  for (int i = 0; i < n; ++i) {
    const std::string k = std::to_string(i), end = i + 1 < n ? "," : ";";
    positions += "0;0;0;" + end;
    faces += "3;" + k + "," + k + "," + k + ";" + end;
    held[i % 2] += (held[i % 2].empty() ? "" : ",") + k;
    weights[i % 2] += weights[i % 2].empty() ? "1" : ",1";
  }
  std::string s =
      "Mesh Alternating { " + std::to_string(n) + "; " + positions + " " + std::to_string(n) + "; " + faces;
  for (int b = 0; b < 2; ++b) {
    s += " SkinWeights { \"B" + std::to_string(b) + "\"; " + std::to_string((n + 1 - b) / 2) + "; " +
         held[b] + "; " + weights[b] + "; " + XIdentityMatrix() + " }";
  }
  return s + " }\n";
}

}  // namespace kvrtest
