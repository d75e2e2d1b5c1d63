/*
 * Writes a skinned sample scene through an XWriter. The scene has a root frame holding three
 * nested bone frames, a pole mesh inside the root frame weighted across those bones, and then an
 * animation set that moves them. Build lays the geometry out as flat arrays, and Mesh turns them
 * into the Mesh record and its children. Every Open is paired with a Close, so records nest in the
 * order of the calls.
 */
#include "tools/xgen/sample_scene.h"

#include <array>
#include <cmath>

namespace xgen {

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kRadius = 0.5f;
constexpr float kRingStep = 0.75f;
constexpr const char* kBones[] = {"Bone0", "Bone1", "Bone2"};

using Matrix = std::array<float, 16>;

// The translation sits in elements 12 to 14, the bottom row, as X-file matrices store it.
Matrix Translation(float x, float y, float z) { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1}; }

// Per ring: the weight of each bone; the middle ring leans on all three.
constexpr float kWeights[kSampleRings][3] = {
    {1.0f, 0.0f, 0.0f}, {0.75f, 0.25f, 0.0f}, {0.25f, 0.5f, 0.25f}, {0.0f, 0.3f, 0.7f}, {0.0f, 0.0f, 1.0f},
};

// Flat arrays: three floats per position or normal, two per uv, and three corner indices plus one
// material index per triangle. weightOf[b] holds bone b's weight for each vertex.
struct Geometry {
  std::vector<float> positions, normals, uvs;
  std::vector<std::uint32_t> corners, materials;
  std::vector<float> weightOf[3];  // per vertex
};

Geometry Build() {
  Geometry g;
  const int perRing = kSampleSides + 1;  // the seam vertex repeats for the texture
  for (int r = 0; r < kSampleRings; ++r) {
    for (int s = 0; s < perRing; ++s) {
      const float a = 2 * kPi * static_cast<float>(s) / kSampleSides;
      g.positions.insert(g.positions.end(),
                         {kRadius * std::cos(a), kRingStep * static_cast<float>(r), kRadius * std::sin(a)});
      g.normals.insert(g.normals.end(), {std::cos(a), 0.0f, std::sin(a)});
      g.uvs.insert(g.uvs.end(),
                   {static_cast<float>(s) / kSampleSides, 1.0f - static_cast<float>(r) / (kSampleRings - 1)});
      for (int b = 0; b < 3; ++b) g.weightOf[b].push_back(kWeights[r][b]);
    }
  }
  for (int r = 0; r + 1 < kSampleRings; ++r) {
    for (int s = 0; s < kSampleSides; ++s) {
      // This is quad s between rings r and r+1: a and b sit side by side on the lower ring, with c
      // and d above them, split into triangles a-c-b and b-c-d. With 8 sides (9 vertices per
      // ring), r=1 and s=2 give 11, 12, 20 and 21.
      const auto a = static_cast<std::uint32_t>(r * perRing + s);
      const auto b = a + 1;
      const auto c = a + static_cast<std::uint32_t>(perRing);
      const auto d = c + 1;
      g.corners.insert(g.corners.end(), {a, c, b, b, c, d});
      g.materials.insert(g.materials.end(), {0, 0});
    }
  }
  // The cap: a centre vertex over the top ring.
  const auto centre = static_cast<std::uint32_t>(g.positions.size() / 3);
  const float top = kRingStep * (kSampleRings - 1);
  g.positions.insert(g.positions.end(), {0.0f, top, 0.0f});
  g.normals.insert(g.normals.end(), {0.0f, 1.0f, 0.0f});
  g.uvs.insert(g.uvs.end(), {0.5f, 0.5f});
  for (int b = 0; b < 3; ++b) g.weightOf[b].push_back(b == 2 ? 1.0f : 0.0f);
  // topRing is the index of the last ring's first vertex. Each fan triangle joins the centre to
  // two neighbours on that ring and takes material 1, Gold, while the side triangles take 0,
  // Cloth.
  const auto topRing = static_cast<std::uint32_t>((kSampleRings - 1) * perRing);
  for (std::uint32_t s = 0; s < kSampleSides; ++s) {
    g.corners.insert(g.corners.end(), {centre, topRing + s + 1, topRing + s});
    g.materials.push_back(1);
  }
  return g;
}

// A Matrix4x4 record: its one member is the array of 16 floats.
void Matrix4x4(XWriter& w, const Matrix& m) {
  w.FloatArray(m);
  w.EndRecord();
}

void TransformMatrix(XWriter& w, const Matrix& m) {
  w.Open("FrameTransformMatrix");
  Matrix4x4(w, m);
  w.Close();
}

void Mesh(XWriter& w) {
  const Geometry g = Build();
  const auto vertices = static_cast<std::uint32_t>(g.positions.size() / 3);
  const auto faces = static_cast<std::uint32_t>(g.corners.size() / 3);
  w.Open("Mesh", "Pole");
  w.Dword(vertices);
  w.FloatRecords(g.positions, 3);
  w.Dword(faces);
  w.Triangles(g.corners);

  // The normals record repeats the face list because its faces index the normal array, which here
  // matches the vertices one for one.
  w.Open("MeshNormals");
  w.Dword(vertices);
  w.FloatRecords(g.normals, 3);
  w.Dword(faces);
  w.Triangles(g.corners);
  w.Close();

  w.Open("MeshTextureCoords");
  w.Dword(vertices);
  w.FloatRecords(g.uvs, 2);
  w.Close();

  w.Open("MeshMaterialList");
  w.Dword(2);
  w.Dword(faces);
  w.Dwords(g.materials);
  w.Open("Material", "Cloth");
  // Material members in order: face colour RGBA, specular power, specular RGB, emissive RGB, then
  // a TextureFilename child when the material is textured.
  w.FloatRecords(std::array<float, 4>{0.8f, 0.2f, 0.2f, 1.0f}, 4);
  w.Float(12.0f);
  w.FloatRecords(std::array<float, 3>{0.2f, 0.2f, 0.2f}, 3);
  w.FloatRecords(std::array<float, 3>{0.0f, 0.0f, 0.0f}, 3);
  w.Open("TextureFilename");
  w.String(kSampleTexture);
  w.Close();
  w.Close();
  w.Open("Material", "Gold");
  w.FloatRecords(std::array<float, 4>{0.95f, 0.75f, 0.2f, 1.0f}, 4);
  w.Float(30.0f);
  w.FloatRecords(std::array<float, 3>{1.0f, 0.9f, 0.5f}, 3);
  w.FloatRecords(std::array<float, 3>{0.1f, 0.08f, 0.0f}, 3);
  w.Close();
  w.Close();

  // Most weights per vertex, most weights per face, and the number of bones.
  w.Open("XSkinMeshHeader");
  w.Dword(3);  // WORD members are written as integers like any other
  w.Dword(3);
  w.Dword(3);
  w.Close();
  for (int b = 0; b < 3; ++b) {
    std::vector<std::uint32_t> indices;
    std::vector<float> weights;
    for (std::uint32_t v = 0; v < vertices; ++v) {
      if (g.weightOf[b][v] > 0) {
        indices.push_back(v);
        weights.push_back(g.weightOf[b][v]);
      }
    }
    w.Open("SkinWeights");
    w.String(kBones[b]);
    w.Dword(static_cast<std::uint32_t>(indices.size()));
    w.Dwords(indices);
    w.FloatArray(weights);
    // Model space to the bone's space: the bones stand one unit apart up the pole.
    Matrix4x4(w, Translation(0, -static_cast<float>(b), 0));
    w.Close();
  }
  w.Close();
}

// Key type 0 holds quaternions as w, x, y, z. An angle a about z gives (cos a/2, 0, 0, sin a/2),
// so 0.5 becomes about (0.969, 0, 0, 0.247). The first and last keys are equal, which returns the
// bone to rest.
void RotationKeys(XWriter& w, const float (&angles)[3]) {
  const std::uint32_t times[] = {0, 40, 80};
  std::vector<float> values;
  for (float a : angles) values.insert(values.end(), {std::cos(a / 2), 0.0f, 0.0f, std::sin(a / 2)});
  w.Open("AnimationKey");
  w.Dword(0);
  w.Dword(3);
  w.TimedKeys(times, values, 4);
  w.Close();
}

void Animations(XWriter& w) {
  const std::uint32_t times[] = {0, 40, 80};
  w.Open("AnimationSet", "Sway");

  w.Open("Animation", "PoleDrift");
  w.Reference("Pole_Root");
  {
    std::vector<float> values;
    for (float x : {0.0f, 0.5f, 0.0f}) {
      const Matrix m = Translation(x, 0, 0);
      values.insert(values.end(), m.begin(), m.end());
    }
    w.Open("AnimationKey");
    // Key type 4 stores a whole matrix, 16 floats per key: the root shifts 0.5 along x at time 40
    // and back at 80.
    w.Dword(4);
    w.Dword(3);
    w.TimedKeys(times, values, 16);
    w.Close();
  }
  w.Close();

  w.Open("Animation", "BaseBreath");
  w.Reference("Bone0");
  {
    const float values[] = {1, 1, 1, 1.1f, 1, 1.1f, 1, 1, 1};
    w.Open("AnimationKey");
    // Key type 1 is scale: Bone0 widens to 1.1 in x and z at time 40.
    w.Dword(1);
    w.Dword(3);
    w.TimedKeys(times, values, 3);
    w.Close();
  }
  w.Close();

  w.Open("Animation", "MiddleBend");
  w.Reference("Bone1");
  RotationKeys(w, {0.0f, 0.5f, 0.0f});
  w.Close();

  w.Open("Animation", "TopBend");
  w.Reference("Bone2");
  RotationKeys(w, {0.0f, 0.7f, 0.0f});
  {
    const float values[] = {0, 1, 0, 0, 1.1f, 0, 0, 1, 0};
    w.Open("AnimationKey");
    // Key type 2 is position: Bone2 lifts from y 1 to 1.1 at time 40.
    w.Dword(2);
    w.Dword(3);
    w.TimedKeys(times, values, 3);
    w.Close();
  }
  w.Close();

  w.Close();
}

}  // namespace

void WriteSampleScene(XWriter& w) {
  w.Open("Header");
  w.Dword(1);
  w.Dword(0);
  w.Dword(1);
  w.Close();
  w.Open("Frame", "Pole_Root");
  TransformMatrix(w, Translation(0, 0, 0));
  // Bone1 and Bone2 each sit one unit above their parent, so the bones stand at heights 0, 1 and
  // 2, matching the offsets written in SkinWeights.
  w.Open("Frame", kBones[0]);
  TransformMatrix(w, Translation(0, 0, 0));
  w.Open("Frame", kBones[1]);
  TransformMatrix(w, Translation(0, 1, 0));
  w.Open("Frame", kBones[2]);
  TransformMatrix(w, Translation(0, 1, 0));
  w.Close();
  w.Close();
  w.Close();
  Mesh(w);
  w.Close();
  Animations(w);
}

std::vector<std::uint32_t> SampleTexture() {
  std::vector<std::uint32_t> pixels(32 * 32);
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      // Deep red cloth with two cream bands and a soft weave.
      const bool band = (y / 4) % 4 == 1;
      // Pixels are packed as 0xAARRGGBB. (y/4)%4 == 1 picks rows 4 to 7 and 20 to 23 for the
      // bands, so a band pixel on a weave diagonal, such as (0,4), comes to 0xFFD9C598.
      const int weave = ((x + y) % 4 == 0) ? 18 : 0;
      const int r = band ? 235 - weave : 170 - weave;
      const int g = band ? 215 - weave : 30;
      const int b = band ? 170 - weave : 40;
      pixels[static_cast<std::size_t>(y * 32 + x)] = 0xFF000000u | static_cast<std::uint32_t>(r << 16) |
                                                     static_cast<std::uint32_t>(g << 8) |
                                                     static_cast<std::uint32_t>(b);
    }
  }
  return pixels;
}

}  // namespace xgen
