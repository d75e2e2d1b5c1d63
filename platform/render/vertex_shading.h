#pragma once
// The vertex stage: each vertex of a stream through the fixed-function transform,
// blending and lighting, or through a vertex program, into clip space.
#include <cstdint>

#include "platform/render/geometry_state.h"
#include "platform/render/vertex_format.h"

namespace plat {

struct FixedFunctionInputs {
  const VertexLayout* layout = nullptr;
  const VertexStates* states = nullptr;
  const Matrix* world0 = nullptr;                                             // world matrix 0
  const std::array<Matrix, GeometryState::kWorldMatrices>* worlds = nullptr;  // entries 1..255
  Matrix viewProjection = Matrix::Identity();
  bool lighting = false;
  const ShadeLight* lights = nullptr;
  int lightCount = 0;
};

// Which matrices and weights each vertex blends with. False when the blend asks for more
// weights than the format holds, or for indices the format lacks.
bool CheckBlend(const VertexLayout& layout, const VertexStates& states);

// Shades `count` vertices lying `stride` bytes apart from `first`; the caller has checked the range.
void ShadeFixedFunction(const FixedFunctionInputs& in, const std::uint8_t* first, std::uint32_t stride,
                        std::uint32_t count, ShadedVertex* out);

// Runs the program on each vertex: oPos is the clip position, oD0 the colour, oT0 the texture coordinates.
void ShadeWithProgram(const VertexDeclaration& decl, const VertexProgram& program, const Vector4* constants,
                      const std::uint8_t* first, std::uint32_t stride, std::uint32_t count,
                      ShadedVertex* out);

}  // namespace plat
