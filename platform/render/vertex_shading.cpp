/*
 * Turns a stream of raw vertex bytes into ShadedVertex records, either through the fixed-function
 * path or through a vertex program. The fixed path reads the position from the first 12 bytes and
 * every other attribute at a layout offset. It blends position and normal over one or more world
 * matrices, projects the result with viewProjection, then either lights it with emissive, ambient
 * and directional diffuse terms or copies the vertex colour. MatrixSet caches one inverse
 * transpose per world matrix for the length of a single ShadeFixedFunction call. The shading loop
 * reads weight and index offsets unchecked, and CheckBlend is what tests that the layout holds
 * them.
 */
#include "platform/render/vertex_shading.h"

#include <algorithm>
#include <cstring>

namespace plat {
namespace {

float FloatAt(const std::uint8_t* p) {
  float f;
  std::memcpy(&f, p, 4);
  return f;
}

std::uint32_t WordAt(const std::uint8_t* p) {
  std::uint32_t w;
  std::memcpy(&w, p, 4);
  return w;
}

// Alpha sits in the top byte, then red, green and blue, each scaled to 0..1; 0xFF8000FF gives r
// about 0.502, g 0, b 1 and a 1.
ColourValue FromArgb(std::uint32_t c) {
  constexpr float k = 1.0f / 255.0f;
  return {static_cast<float>((c >> 16) & 0xFF) * k, static_cast<float>((c >> 8) & 0xFF) * k,
          static_cast<float>(c & 0xFF) * k, static_cast<float>(c >> 24) * k};
}

// Counts only the weights stored per vertex; blending uses one more matrix, which takes whatever
// weight remains.
int BlendWeights(VertexBlend b) {
  switch (b) {
    case VertexBlend::Weights1: return 1;
    case VertexBlend::Weights2: return 2;
    case VertexBlend::Weights3: return 3;
    default: return 0;
  }
}

// The 3x3 inverse transpose of a matrix's upper rows: what normals are carried by.
struct NormalMatrix {
  float m[3][3];
};

// The first row's cofactors give the determinant by expansion along that row. A zero determinant
// yields an all-zero matrix, so normals become zero vectors and no light reaches them.
NormalMatrix InverseTranspose(const Matrix& a) {
  const auto& m = a.m;
  const float c00 = m[1][1] * m[2][2] - m[1][2] * m[2][1];
  const float c01 = m[1][2] * m[2][0] - m[1][0] * m[2][2];
  const float c02 = m[1][0] * m[2][1] - m[1][1] * m[2][0];
  const float det = m[0][0] * c00 + m[0][1] * c01 + m[0][2] * c02;
  NormalMatrix r{};
  if (det == 0) return r;  // a flattening matrix leaves no usable normal
  const float inv = 1.0f / det;
  // The inverse transpose is the cofactor matrix over the determinant.
  r.m[0][0] = c00 * inv;
  r.m[0][1] = c01 * inv;
  r.m[0][2] = c02 * inv;
  r.m[1][0] = (m[0][2] * m[2][1] - m[0][1] * m[2][2]) * inv;
  r.m[1][1] = (m[0][0] * m[2][2] - m[0][2] * m[2][0]) * inv;
  r.m[1][2] = (m[0][1] * m[2][0] - m[0][0] * m[2][1]) * inv;
  r.m[2][0] = (m[0][1] * m[1][2] - m[0][2] * m[1][1]) * inv;
  r.m[2][1] = (m[0][2] * m[1][0] - m[0][0] * m[1][2]) * inv;
  r.m[2][2] = (m[0][0] * m[1][1] - m[0][1] * m[1][0]) * inv;
  return r;
}

// Treats v as a row vector, so each output component is v dotted with a column of n.
Vector3 Apply(const NormalMatrix& n, const Vector3& v) {
  return {v.x * n.m[0][0] + v.y * n.m[1][0] + v.z * n.m[2][0],
          v.x * n.m[0][1] + v.y * n.m[1][1] + v.z * n.m[2][1],
          v.x * n.m[0][2] + v.y * n.m[1][2] + v.z * n.m[2][2]};
}

// World 0 comes from world0 and every other index from worlds, so entry 0 of worlds is never read.
class MatrixSet {
 public:
  explicit MatrixSet(const FixedFunctionInputs& in) : in_(in) {}
  const Matrix& World(int i) const {
    return i == 0 ? *in_.world0 : (*in_.worlds)[static_cast<std::size_t>(i)];
  }
  const NormalMatrix& Normal(int i) {
    const auto s = static_cast<std::size_t>(i);
    // Built on first request only, so a matrix shared by many vertices is inverted once per call.
    if (!made_[s]) {
      normals_[s] = InverseTranspose(World(i));
      made_[s] = true;
    }
    return normals_[s];
  }

 private:
  const FixedFunctionInputs& in_;
  std::array<NormalMatrix, GeometryState::kWorldMatrices> normals_;
  std::bitset<GeometryState::kWorldMatrices> made_;
};

// Uses the vertex's diffuse colour for Colour1 and its specular colour for Colour2, but only when
// colourVertex is set and the layout holds that colour; otherwise it returns the material colour.
ColourValue Pick(MaterialSource source, const ColourValue& material, const VertexLayout& l,
                 const std::uint8_t* v, bool colourVertex) {
  if (colourVertex && source == MaterialSource::Colour1 && l.diffuse >= 0)
    return FromArgb(WordAt(v + l.diffuse));
  if (colourVertex && source == MaterialSource::Colour2 && l.specular >= 0)
    return FromArgb(WordAt(v + l.specular));
  return material;
}

// NaN fails f > 0 and so gives 0; for example, 1.3 clamps to 1 and -0.2 to 0.
float Clamp01(float f) { return f > 0 ? (f < 1 ? f : 1) : 0; }

}  // namespace

// For example, Weights3 needs at least 3 stored weights, and indexed blending also needs a
// matrix-index offset.
bool CheckBlend(const VertexLayout& layout, const VertexStates& states) {
  if (states.blend == VertexBlend::Disable) return true;
  if (BlendWeights(states.blend) > layout.weights) return false;
  return !states.indexedBlend || layout.matrixIndices >= 0;
}

void ShadeFixedFunction(const FixedFunctionInputs& in, const std::uint8_t* first, std::uint32_t stride,
                        std::uint32_t count, ShadedVertex* out) {
  const VertexLayout& l = *in.layout;
  const VertexStates& s = *in.states;
  MatrixSet matrices(in);
  const int weightCount = BlendWeights(s.blend);
  // Weights2 blends 3 matrices: the two stored weights plus the implied remainder.
  const int matrixCount = s.blend == VertexBlend::Disable ? 1 : weightCount + 1;
  const ColourValue ambientLight = FromArgb(s.ambient);
  for (std::uint32_t n = 0; n < count; ++n) {
    // Widening n before the multiply keeps n * stride from wrapping in 32 bits.
    const std::uint8_t* v = first + static_cast<std::size_t>(n) * stride;
    const Vector3 p{FloatAt(v), FloatAt(v + 4), FloatAt(v + 8)};
    const Vector3 normal =
        l.normal >= 0 ? Vector3{FloatAt(v + l.normal), FloatAt(v + l.normal + 4), FloatAt(v + l.normal + 8)}
                      : Vector3{};
    // Without blending, only matrix 0 is used at weight 1; non-indexed blending uses matrices 0,
    // 1, 2 and 3 in order.
    float weights[4] = {1, 0, 0, 0};
    int index[4] = {0, 1, 2, 3};
    if (s.blend != VertexBlend::Disable) {
      float rest = 1;
      for (int k = 0; k < weightCount; ++k) {
        weights[k] = FloatAt(v + l.weightOffset + 4 * k);
        rest -= weights[k];
      }
      // The last weight is 1 minus the stored ones, so stored weights 0.5 and 0.3 give a third of
      // 0.2 and the set sums to 1.
      weights[weightCount] = rest;
      // Each index is a single byte, so it is 0..255, and all four bytes are read whatever
      // weightCount is.
      if (s.indexedBlend)
        for (int k = 0; k < 4; ++k) index[k] = v[l.matrixIndices + k];
    }
    Vector3 position{}, n3{};
    for (int k = 0; k < matrixCount; ++k) {
      const Vector4 pk = Transform(p, matrices.World(index[k]));
      position = position + Vector3{pk.x, pk.y, pk.z} * weights[k];
      // The blended normal is not unit length unless normalizeNormals is set below.
      if (l.normal >= 0) n3 = n3 + Apply(matrices.Normal(index[k]), normal) * weights[k];
    }
    ShadedVertex& o = out[n];
    o.clip = Transform(position, in.viewProjection);
    if (in.lighting) {
      if (s.normalizeNormals) n3 = Normalize(n3);
      const ColourValue diffuse = Pick(s.diffuseSource, s.material.diffuse, l, v, s.colourVertex);
      const ColourValue ambient = Pick(s.ambientSource, s.material.ambient, l, v, s.colourVertex);
      const ColourValue emissive = Pick(s.emissiveSource, s.material.emissive, l, v, s.colourVertex);
      // Starts from emissive plus the global ambient light times the ambient material colour.
      float c[3] = {emissive.r + ambientLight.r * ambient.r, emissive.g + ambientLight.g * ambient.g,
                    emissive.b + ambientLight.b * ambient.b};
      for (int i = 0; i < in.lightCount; ++i) {
        // Facing is positive only when the normal points against the light's direction; lights
        // behind the surface add nothing.
        const float facing = -Dot(n3, in.lights[i].direction);
        if (facing <= 0) continue;
        c[0] += in.lights[i].diffuse.r * diffuse.r * facing;
        c[1] += in.lights[i].diffuse.g * diffuse.g * facing;
        c[2] += in.lights[i].diffuse.b * diffuse.b * facing;
      }
      o.colour[0] = Clamp01(c[0]);
      o.colour[1] = Clamp01(c[1]);
      o.colour[2] = Clamp01(c[2]);
      // Alpha comes from the diffuse source alone.
      o.colour[3] = Clamp01(diffuse.a);
    } else if (l.diffuse >= 0) {
      const ColourValue c = FromArgb(WordAt(v + l.diffuse));
      o.colour[0] = c.r, o.colour[1] = c.g, o.colour[2] = c.b, o.colour[3] = c.a;
    } else {
      o.colour[0] = o.colour[1] = o.colour[2] = o.colour[3] = 1;
    }
    if (l.texSets > 0) {
      o.u = FloatAt(v + l.texOffset[0]);
      // The second coordinate is read only when set 0 holds more than one float.
      o.v = l.texFloats[0] > 1 ? FloatAt(v + l.texOffset[0] + 4) : 0;
    } else {
      o.u = o.v = 0;
    }
  }
}

// Inputs and outputs are reused for every vertex, and only the position, the first colour and the
// first texture coordinate are kept.
void ShadeWithProgram(const VertexDeclaration& decl, const VertexProgram& program, const Vector4* constants,
                      const std::uint8_t* first, std::uint32_t stride, std::uint32_t count,
                      ShadedVertex* out) {
  std::array<Vector4, ProgramLimits::kInputs> inputs;
  ProgramOutputs result;
  for (std::uint32_t n = 0; n < count; ++n) {
    LoadProgramInputs(decl, first + static_cast<std::size_t>(n) * stride, inputs);
    RunVertexProgram(program, inputs, constants, ProgramLimits::kConstants, result);
    ShadedVertex& o = out[n];
    o.clip = result.position;
    o.colour[0] = result.colour[0].x;
    o.colour[1] = result.colour[0].y;
    o.colour[2] = result.colour[0].z;
    o.colour[3] = result.colour[0].w;
    o.u = result.texCoord[0].x;
    o.v = result.texCoord[0].y;
  }
}

}  // namespace plat
