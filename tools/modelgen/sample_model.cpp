/*
 * Builds the sample model's geometry on the CPU and packs it into a ModelFile. Two tubes, the
 * column and the branch, are laid into one shared vertex array, with each vertex weighted between
 * two bones at a fraction of its tube's length. Two caps are added as separate rings of vertices.
 * Triangles are wound by comparing each face's cross product with an outward direction. The
 * vertices are then copied byte for byte into the file. The sides form the textured subset, and
 * the top strip with the branch fan forms the coloured subset. The same file also builds the
 * sample bitmap texture and a bent pose, one entry per bone.
 */
#include "tools/modelgen/sample_model.h"

#include <cmath>
#include <cstring>

namespace modelgen {
namespace {

constexpr float kPi = 3.14159265358979f;

struct Mesh {
  std::vector<BlendedVertex> vertices;
  std::vector<std::uint16_t> sides, capStrip, capList;
};

// Weights of up to two bones: `b` takes `share`, `a` the rest.
void SetBones(BlendedVertex& v, int a, int b, float share) {
  // Only three weights are stored, so the last two bone slots are zeroed. A share of 0 puts the
  // full weight on `a`.
  v.weight[0] = 1 - share;
  v.weight[1] = share;
  v.weight[2] = 0;
  v.bone[0] = static_cast<std::uint8_t>(a);
  v.bone[1] = static_cast<std::uint8_t>(b);
  v.bone[2] = v.bone[3] = 0;
}

plat::Vector3 Position(const BlendedVertex& v) { return {v.x, v.y, v.z}; }

// Appends the triangle so that it faces `outward`: clockwise as seen from outside.
void Facing(Mesh& m, std::vector<std::uint16_t>& list, std::uint16_t a, std::uint16_t b, std::uint16_t c,
            const plat::Vector3& outward) {
  const plat::Vector3 pa = Position(m.vertices[a]);
  // The face normal comes from the cross product of two edges. If it points away from `outward`,
  // swapping b and c reverses the winding.
  const plat::Vector3 n = plat::Cross(Position(m.vertices[b]) - pa, Position(m.vertices[c]) - pa);
  if (plat::Dot(n, outward) < 0) std::swap(b, c);
  list.insert(list.end(), {a, b, c});
}

// A tube from `start` along the unit axis `dir`; `bones(t)` gives the two bones and the
// second one's share at the fraction t of the length.
template <class Bones>
void AddTube(Mesh& m, plat::Vector3 start, plat::Vector3 dir, plat::Vector3 side, float length, float radius,
             int rings, int sides, float vRepeat, Bones bones) {
  const plat::Vector3 other = plat::Cross(dir, side);
  const auto first = static_cast<std::uint16_t>(m.vertices.size());
  for (int r = 0; r < rings; ++r) {
    // t runs from 0 at the first ring to 1 at the last, so `rings` must be at least 2 to avoid
    // dividing by zero.
    const float t = static_cast<float>(r) / static_cast<float>(rings - 1);
    // Each ring has sides+1 vertices. The last one repeats the first position with u = 1, so the
    // texture wraps without a seam at u = 0.
    for (int s = 0; s <= sides; ++s) {
      const float a = 2 * kPi * static_cast<float>(s) / static_cast<float>(sides);
      const plat::Vector3 n = side * std::cos(a) + other * std::sin(a);
      const plat::Vector3 p = start + dir * (t * length) + n * radius;
      // v runs from 0 to vRepeat along the tube; the column passes 3 and so repeats the texture
      // three times up its length.
      BlendedVertex v{p.x,        p.y, p.z, {}, {}, n.x, n.y, n.z, 0xFFFFFFFF, static_cast<float>(s) / sides,
                      t * vRepeat};
      const auto [a0, b0, share] = bones(t);
      SetBones(v, a0, b0, share);
      m.vertices.push_back(v);
    }
  }
  const int stride = sides + 1;
  for (int r = 0; r + 1 < rings; ++r) {
    for (int s = 0; s < sides; ++s) {
      // Each quad between ring r and ring r+1 becomes two triangles. Ring r's vertex normal serves
      // as the outward direction for both.
      const auto i = static_cast<std::uint16_t>(first + r * stride + s);
      const auto up = static_cast<std::uint16_t>(i + stride);
      const BlendedVertex& v = m.vertices[i];
      const plat::Vector3 out{v.nx, v.ny, v.nz};
      Facing(m, m.sides, i, static_cast<std::uint16_t>(i + 1), up, out);
      Facing(m, m.sides, static_cast<std::uint16_t>(i + 1), static_cast<std::uint16_t>(up + 1), up, out);
    }
  }
}

// A flat polygon cap on the ring of radius `radius` about `centre`, facing `normal`.
std::vector<std::uint16_t> AddCapRing(Mesh& m, plat::Vector3 centre, plat::Vector3 normal, plat::Vector3 side,
                                      float radius, int sides, int bone, std::uint32_t colour) {
  const plat::Vector3 other = plat::Cross(normal, side);
  std::vector<std::uint16_t> ring;
  // A cap ring has exactly `sides` vertices, with no repeated closing vertex. Each carries the
  // cap's normal and colour, texture coordinates of 0, and its full weight on `bone`.
  for (int s = 0; s < sides; ++s) {
    const float a = 2 * kPi * static_cast<float>(s) / static_cast<float>(sides);
    const plat::Vector3 p = centre + (side * std::cos(a) + other * std::sin(a)) * radius;
    BlendedVertex v{p.x, p.y, p.z, {}, {}, normal.x, normal.y, normal.z, colour, 0, 0};
    SetBones(v, bone, bone, 0);
    ring.push_back(static_cast<std::uint16_t>(m.vertices.size()));
    m.vertices.push_back(v);
  }
  return ring;
}

float Smooth(float x, float lo, float hi) {
  // Clamped smoothstep. Smooth(0.75, 0.75, 1.25) is 0, Smooth(1.0, 0.75, 1.25) is 0.5, and
  // Smooth(1.25, 0.75, 1.25) is 1. The result is also 0 below `lo` and 1 above `hi`.
  const float t = std::fmin(1.0f, std::fmax(0.0f, (x - lo) / (hi - lo)));
  return t * t * (3 - 2 * t);
}

struct BoneShare {
  int a, b;
  float share;
};

}  // namespace

ModelFile SampleModel() {
  Mesh m;
  // With 13 rings over a length of 3, the rings sit every 0.25 from y = 0 to y = 3.
  constexpr int kSides = 10;
  // The column: bone 0 up to the joint at 1, bone 1 up to the joint at 2, bone 2 above.
  AddTube(m, {0, 0, 0}, {0, 1, 0}, {1, 0, 0}, 3, 0.32f, 13, kSides, 3, [](float t) {
    const float y = 3 * t;
    // At y = 1.5 both cases give full weight to bone 1: the first yields a share of 1, and the
    // second Smooth(1.5, 1.75, 2.25) = 0. The weights are therefore continuous where the lambda
    // switches cases.
    if (y < 1.5f) return BoneShare{0, 1, Smooth(y, 0.75f, 1.25f)};
    return BoneShare{1, 2, Smooth(y, 1.75f, 2.25f)};
  });
  // The branch, on bone 3 from its root on the column outward along x.
  AddTube(m, {0.25f, 0.8f, 0}, {1, 0, 0}, {0, 1, 0}, 1.1f, 0.16f, 5, 8, 1, [](float t) {
    // The branch root at x = 0.25 lies inside the column's radius of 0.32. There it follows bone 0
    // fully, and from 30% of its length onward it follows bone 3 fully.
    return BoneShare{0, 3, Smooth(t, 0.0f, 0.3f)};
  });

  // The top cap as a strip zigzagging across the ring; the branch's end cap as a fan of list triangles.
  const std::vector<std::uint16_t> top =
      AddCapRing(m, {0, 3, 0}, {0, 1, 0}, {1, 0, 0}, 0.32f, kSides, 2, kTopCapColour);
  // For 10 sides the strip order is top 0, 1, 9, 2, 8, 3, 7, 4, 6, 5. Those ten indices give eight
  // triangles that cover the decagon.
  std::vector<std::uint16_t> zigzag{top[0]};
  for (int lo = 1, hi = kSides - 1; lo <= hi; ++lo, --hi) {
    zigzag.push_back(top[static_cast<std::size_t>(lo)]);
    if (lo != hi) zigzag.push_back(top[static_cast<std::size_t>(hi)]);
  }
  // The strip's first triangle decides its facing; the upward normal must see it clockwise.
  {
    const plat::Vector3 p0 = Position(m.vertices[zigzag[0]]);
    const plat::Vector3 n =
        plat::Cross(Position(m.vertices[zigzag[1]]) - p0, Position(m.vertices[zigzag[2]]) - p0);
    // Swapping each pair after the first index reverses the first triangle's winding while keeping
    // the zigzag across the ring.
    if (n.y < 0)
      for (std::size_t i = 1; i + 1 < zigzag.size(); i += 2) std::swap(zigzag[i], zigzag[i + 1]);
  }
  m.capStrip = zigzag;
  const std::vector<std::uint16_t> end =
      AddCapRing(m, {1.35f, 0.8f, 0}, {1, 0, 0}, {0, 1, 0}, 0.16f, 8, 3, kBranchCapColour);
  // A fan around end[0]: the branch cap's 8 ring vertices give 6 triangles, each turned to face
  // +x.
  for (std::size_t i = 1; i + 1 < end.size(); ++i)
    Facing(m, m.capList, end[0], end[i], end[i + 1], {1, 0, 0});

  ModelFile f;
  f.vertexType = 2;
  // The stride is sizeof(BlendedVertex), 52 bytes, so the default vertex count comes out as the
  // number of vertices.
  f.stride = sizeof(BlendedVertex);
  f.vertices.resize(m.vertices.size() * sizeof(BlendedVertex));
  std::memcpy(f.vertices.data(), m.vertices.data(), f.vertices.size());

  SubsetRecord sides;
  sides.material.diffuse = sides.material.ambient = {1, 1, 1, 1};
  sides.texture = kSampleTextureFile;
  sides.list = m.sides;
  SubsetRecord caps;
  // The caps subset leaves its texture empty, so only the two quote bytes surround it in the file.
  caps.material.diffuse = caps.material.ambient = {0.9f, 0.6f, 0.3f, 1};
  caps.strip = m.capStrip;
  caps.list = m.capList;
  f.subsets = {sides, caps};

  auto bone = [](const char* name, plat::Vector3 rest, plat::Vector3 fromParent, std::int16_t parent,
                 std::int16_t child, std::int16_t sibling) {
    BoneRecord b;
    b.name = name;
    // The offset moves the bone's rest point to the origin. The local matrix places the bone
    // relative to its parent.
    b.offset = plat::Matrix::Translation(plat::Vector3{} - rest);
    b.local = plat::Matrix::Translation(fromParent);
    b.parent = parent;
    b.firstChild = child;
    b.nextSibling = sibling;
    return b;
  };
  // Root's first child is "lower", whose next sibling is "branch", so both hang from the root;
  // "upper" is lower's only child. thirdLink stays -1 on every bone.
  f.bones = {bone("root", {0, 0, 0}, {0, 0, 0}, -1, 1, -1), bone("lower", {0, 1, 0}, {0, 1, 0}, 0, 2, 3),
             bone("upper", {0, 2, 0}, {0, 1, 0}, 1, -1, -1),
             bone("branch", {0.25f, 0.8f, 0}, {0.25f, 0.8f, 0}, 0, -1, -1)};
  f.rootBone = 0;
  return f;
}

std::vector<BonePose> SampleBentPose() {
  return {{{0, 0, 0}, {0, 0.5f, 0}},
          {{0, 0, 0}, {0, 0, 0.55f}},
          {{0, 0, 0}, {0.3f, 0, 0.65f}},
          {{0, 0, 0}, {0, 0, 0.6f}}};
}

// A 14-byte file header and a 40-byte info header precede the pixels. For 64 pixels the file is 54
// + 192·64 = 12342 bytes. A row of 192 bytes is already a multiple of 4, so no row padding is
// written.
std::vector<std::uint8_t> SampleTextureBmp() {
  constexpr int n = kSampleTextureSize;
  constexpr int stride = n * 3;
  std::vector<std::uint8_t> out;
  out.push_back('B');
  out.push_back('M');
  PutU32(out, 14 + 40 + stride * n);
  PutU32(out, 0);
  // Pixel data starts right after the two headers, at byte 54.
  PutU32(out, 14 + 40);
  PutU32(out, 40);
  // A positive height means rows are stored bottom-up, which is why the loop starts at y = n-1.
  PutU32(out, n);
  PutU32(out, n);
  PutU16(out, 1);
  PutU16(out, 24);
  // Compression, image size, the two resolutions and both colour counts are all zero.
  for (int i = 0; i < 6; ++i) PutU32(out, 0);
  // Rows bottom-up: overlapping scales in two warm tones, each with a lighter rim.
  for (int y = n - 1; y >= 0; --y) {
    for (int x = 0; x < n; ++x) {
      const int row = y / 8;
      // The texture is tiled in 8×8 cells, with odd rows of cells shifted by 4 pixels. cx runs
      // from -4 to 3 and cy from 0 to 7, so d measures from each cell's top centre.
      const int cx = (x + (row % 2) * 4) % 8 - 4, cy = y % 8;
      const float d = std::sqrt(static_cast<float>(cx * cx + cy * cy));
      const bool rim = d > 3.2f && d < 4.4f;
      // Shade rises from 0.75 at a cell's top row to 1.0 at its bottom row.
      const float shade = 0.75f + 0.25f * static_cast<float>(cy) / 7.0f;
      int r = row % 2 ? 196 : 170, g = row % 2 ? 104 : 84, b = row % 2 ? 64 : 56;
      if (rim) r = 236, g = 196, b = 120;
      // Bitmap pixels are stored in blue, green, red order.
      out.push_back(static_cast<std::uint8_t>(static_cast<float>(b) * shade));
      out.push_back(static_cast<std::uint8_t>(static_cast<float>(g) * shade));
      out.push_back(static_cast<std::uint8_t>(static_cast<float>(r) * shade));
    }
  }
  return out;
}

}  // namespace modelgen
