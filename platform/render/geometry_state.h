#pragma once
// The state the vertex pipeline draws from: the bound buffers, the vertex shader (a
// format or a program), the blend matrices, the material and the program constants.
#include <array>
#include <bitset>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/math/matrix.h"
#include "platform/render/buffers.h"
#include "platform/render/colour_value.h"
#include "platform/render/vertex_program.h"

namespace plat {

// How many blend weights a vertex gives; the matrix after the last weight takes 1 minus their sum.
enum class VertexBlend : std::uint8_t { Disable, Weights1, Weights2, Weights3, Weights0 };
// Where a lighting colour of the material comes from when the vertex has colours.
enum class MaterialSource : std::uint8_t { Material, Colour1, Colour2 };

struct Material {
  ColourValue diffuse, ambient, specular, emissive;
  float power = 0;
};

// The plain states of the vertex pipeline, with the values a new device starts with.
struct VertexStates {
  Material material;
  std::uint32_t ambient = 0;  // A8R8G8B8 ambient light
  VertexBlend blend = VertexBlend::Disable;
  bool indexedBlend = false;  // blend matrices picked by the vertex's index bytes
  bool colourVertex = true;
  MaterialSource diffuseSource = MaterialSource::Colour1;
  MaterialSource ambientSource = MaterialSource::Material;
  MaterialSource emissiveSource = MaterialSource::Material;
  bool normalizeNormals = false;
  bool softwareProcessing = false;  // accepted; the device processes every vertex in software
};

// What the device can do, for callers that choose a path by it.
struct DeviceCaps {
  static constexpr std::uint32_t ShaderVersion(int major, int minor) {
    return 0xFFFE0000u | (static_cast<std::uint32_t>(major) << 8) | static_cast<std::uint32_t>(minor);
  }
  std::uint32_t vertexShaderVersion = ShaderVersion(1, 1);
  int maxVertexShaderConst = ProgramLimits::kConstants;
  int maxVertexBlendMatrices = 4;
  int maxVertexBlendMatrixIndex = 255;
  int maxActiveLights = 8;
  int maxStreams = 1;
  int maxTextureStages = 1;
  std::uint32_t maxPrimitiveCount = 1u << 24;
  std::uint32_t maxVertexIndex = 0xFFFF;
};

// One vertex after the vertex stage: clip-space position, colour 0..1, texture coordinates.
struct ShadedVertex {
  Vector4 clip;
  float colour[4] = {1, 1, 1, 1};  // r, g, b, a
  float u = 0, v = 0;
};

struct ShadeLight {
  Vector3 direction;  // normalised, the way the light travels
  ColourValue diffuse;
};

struct GeometryState {
  static constexpr int kWorldMatrices = 256;

  struct Program {
    VertexDeclaration declaration;
    std::shared_ptr<const VertexProgram> code;  // programs made from the same code share it
    bool live = false;
  };

  VertexStates states;
  std::shared_ptr<VertexBuffer> stream;
  std::uint32_t stride = 0;
  std::shared_ptr<IndexBuffer> indices;
  std::uint32_t baseVertexIndex = 0;
  std::uint32_t shader = 0;  // a vertex format, or a program handle (odd numbers)
  // Entry 0 is unused: world matrix 0 is the device's world transform.
  std::array<Matrix, kWorldMatrices> world;
  std::array<Vector4, ProgramLimits::kConstants> constants{};
  std::vector<Program> programs;
  std::vector<std::uint32_t> freePrograms;  // slots of deleted programs, the latest last
  // Scratch space for the vertices of one draw, kept between draws.
  std::unique_ptr<ShadedVertex[]> shaded;
  std::size_t shadedCapacity = 0;
  // Vertex bytes gathered for a draw whose indices reach a few of many vertices.
  std::vector<std::uint8_t> gathered;
  std::vector<std::uint32_t> reached;

  GeometryState() { world.fill(Matrix::Identity()); }
};

}  // namespace plat
