/*
 * Checks that each skinning vertex program of kvrCXMeshContainer, assembled and run on a headless
 * device, places vertices where the device's fixed-function indexed blend does and colours them as
 * a hand calculation predicts. For each shader index 1 to kShaders, three vertices are packed once
 * in a layout that both the FVF and the matching declaration read. They are processed first with
 * world matrices and blend state, then with the program and its constant registers. Shader 1 has
 * no bones and takes palette[1] as its world; shaders 2 to 4 blend that many bones, the last
 * taking the weight left over.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "game/model3d/x_mesh_container.h"
#include "platform/render/device.h"
#include "platform/render/vertex_format.h"
#include "tests/support/headless_device.h"
#include "tests/support/vertex_buffers.h"

namespace {

using plat::Matrix;
using plat::Vector3;

// Callers pass transposed matrices, so each register from `first` gets one column of the original
// matrix.
void SetRows(plat::Device& d, int first, const Matrix& m, int rows) {
  ASSERT_TRUE(d.SetVertexShaderConstant(first, &m.m[0][0], rows));
}

void SetVector(plat::Device& d, int reg, float x, float y, float z, float w) {
  const float v[4] = {x, y, z, w};
  ASSERT_TRUE(d.SetVertexShaderConstant(reg, v, 1));
}

using Mesh = kvrCXMeshContainer;
constexpr int kShaders = 4;

// The declarations by shader index: v0 position, v1 the weights, v2 the bone indices as a
// colour, v3 normal, v4 texture coordinates.
plat::VertexDeclaration Declaration(int shader) {
  using plat::DeclType;
  // Shader 1 reads no weights or indices; shaders 2, 3 and 4 read Float1, Float2 and Float3
  // weights, so only 1 to kShaders are valid.
  if (shader == 1) return {{{0, DeclType::Float3}, {3, DeclType::Float3}, {4, DeclType::Float2}}};
  const DeclType weights[] = {DeclType::Float1, DeclType::Float2, DeclType::Float3};
  return {{{0, DeclType::Float3},
           {1, weights[shader - 2]},
           {2, DeclType::Colour},
           {3, DeclType::Float3},
           {4, DeclType::Float2}}};
}

// Vertices laid out as the declarations read them, drawn once through the program and
// once through the fixed-function blend of the same matrices.
TEST(SkinPrograms, GiveTheVerticesOfTheFixedFunctionBlend) {
  const Matrix palette[4] = {
      Matrix::Translation({0.5f, 0, 0}),
      Matrix::Rotation(plat::Quaternion::FromYawPitchRoll(0.7f, 0, 0)) * Matrix::Translation({0, 1, 0}),
      Matrix::Rotation(plat::Quaternion::FromYawPitchRoll(0, 0.4f, -0.3f)),
      Matrix::Translation({-1, 0.2f, 0.3f}) *
          Matrix::Rotation(plat::Quaternion::FromYawPitchRoll(0, 0, 1.2f))};
  const Vector3 light = plat::Normalize({0.3f, -0.5f, 0.8f});
  const float lightColour[3] = {1, 0.8f, 0.6f}, diffuse[4] = {0.9f, 0.7f, 0.5f, 0.75f};

  for (int shader = 1; shader <= kShaders; ++shader) {
    const int bones = shader == 1 ? 0 : shader;
    const int weights = bones > 0 ? bones - 1 : 0;
    // Position, the weights, four index bytes, normal, texture coordinates.
    std::vector<std::uint8_t> bytes;
    // Shader 4: 12 + 12 + 4 + 12 + 8 = 48 bytes; shader 1: 12 + 12 + 8 = 32.
    const int stride = 12 + 4 * weights + (bones ? 4 : 0) + 12 + 8;
    // Only the first `weights` entries are stored; the last bone takes what they leave, 0.1 for
    // shader 4 (1 - 0.5 - 0.2 - 0.2).
    const float w[3] = {0.5f, 0.2f, 0.2f};
    const std::uint8_t index[4] = {2, 0, 3, 1};
    const Vector3 points[3] = {{1, 2, 3}, {-0.5f, 0.25f, 2}, {0, -1, 0.5f}};
    for (const Vector3& p : points) {
      auto put = [&bytes](const void* data, std::size_t n) {
        const auto* b = static_cast<const std::uint8_t*>(data);
        bytes.insert(bytes.end(), b, b + n);
      };
      put(&p, 12);
      put(w, 4 * static_cast<std::size_t>(weights));
      if (bones) put(index, 4);
      const Vector3 n = plat::Normalize({p.y, p.z, -p.x});
      put(&n, 12);
      // u is set to x so the program's output u can be checked against the point exactly.
      const float uv[2] = {p.x, p.y};
      put(uv, 8);
    }
    ASSERT_EQ(bytes.size(), 3u * static_cast<std::size_t>(stride));

    kvrtest::HeadlessDevice dev(80, 60, true);
    kvrtest::SetPixelView(*dev);
    const Matrix viewProj =
        dev->GetTransform(plat::TransformKind::View) * dev->GetTransform(plat::TransformKind::Projection);
    auto vb = dev->CreateVertexBuffer(static_cast<std::uint32_t>(bytes.size()), 0);
    void* locked = nullptr;
    ASSERT_TRUE(vb && vb->Lock(0, 0, locked));
    std::memcpy(locked, bytes.data(), bytes.size());
    vb->Unlock();
    ASSERT_TRUE(dev->SetStreamSource(0, vb, static_cast<std::uint32_t>(stride)));

    // Fixed function: the palette as world matrices, blended by index.
    static constexpr std::uint32_t kPositions[] = {0, plat::kFvfXyz, plat::kFvfXyzB2, plat::kFvfXyzB3,
                                                   plat::kFvfXyzB4};
    // The FVF must give the same stride: shader 2 is position plus two floats, one weight and the
    // index dword that kFvfLastBetaUByte4 makes of the last.
    const std::uint32_t fvf = kPositions[shader] | (bones ? std::uint32_t{plat::kFvfLastBetaUByte4} : 0u) |
                              plat::kFvfNormal | plat::FvfTex(1);
    ASSERT_EQ(plat::FvfSize(fvf), stride) << shader;
    for (int j = 0; j < 4; ++j) EXPECT_TRUE(dev->SetWorldMatrix(j, palette[j]));
    if (!bones) {
      // Without bones only world matrix 0 applies, so it is given palette[1], the world the
      // program gets below.
      EXPECT_TRUE(dev->SetWorldMatrix(0, palette[1]));
    }
    static constexpr plat::VertexBlend kBlends[] = {plat::VertexBlend::Disable, plat::VertexBlend::Weights1,
                                                    plat::VertexBlend::Weights2, plat::VertexBlend::Weights3};
    // Indexed by weight count, so shader 4's three weights select Weights3.
    dev->VertexStage().blend = kBlends[weights];
    dev->VertexStage().indexedBlend = bones > 0;
    // Lighting is off because only clip positions are compared with the fixed path; colour is
    // checked against the hand calculation.
    dev->SetLighting(false);
    ASSERT_TRUE(dev->SetVertexShader(fvf));
    plat::ShadedVertex fixed[3], program[3];
    ASSERT_TRUE(dev->ProcessVertices(0, 3, fixed)) << shader;

    // The program, with its constants as the scene sets them; a mesh without bones
    // carries its frame in the world.
    plat::VertexProgram code;
    std::string error;
    ASSERT_TRUE(plat::AssembleVertexProgram(Mesh::ProgramText(shader), code, error)) << error;
    std::uint32_t handle = 0;
    ASSERT_TRUE(dev->CreateVertexProgram(Declaration(shader), code, handle));
    ASSERT_TRUE(dev->SetVertexShader(handle));
    const Matrix world = bones ? Matrix::Identity() : palette[1];
    SetRows(*dev, Mesh::kRegTransform, Transpose(world * viewProj), 4);
    for (int j = 0; j < 4; ++j) SetRows(*dev, Mesh::kRegPalette + 3 * j, Transpose(palette[j]), 3);
    // The light register holds -0.4 times the light direction and 0.6 in w, which is where the
    // check's factors below come from.
    SetVector(*dev, Mesh::kRegLight, -0.4f * light.x, -0.4f * light.y, -0.4f * light.z, 0.6f);
    SetVector(*dev, Mesh::kRegLightColour, lightColour[0], lightColour[1], lightColour[2], 1);
    SetVector(*dev, Mesh::kRegDiffuse, diffuse[0], diffuse[1], diffuse[2], diffuse[3]);
    SetVector(*dev, Mesh::kRegConstants, 1, 0, 3, 765.01f);
    ASSERT_TRUE(dev->ProcessVertices(0, 3, program));

    for (int i = 0; i < 3; ++i) {
      const std::string what = "shader " + std::to_string(shader) + " vertex " + std::to_string(i);
      EXPECT_NEAR(program[i].clip.x, fixed[i].clip.x, 1e-3f) << what;
      EXPECT_NEAR(program[i].clip.y, fixed[i].clip.y, 1e-3f) << what;
      EXPECT_NEAR(program[i].clip.z, fixed[i].clip.z, 1e-3f) << what;
      EXPECT_NEAR(program[i].clip.w, fixed[i].clip.w, 1e-3f) << what;
      EXPECT_FLOAT_EQ(program[i].u, points[i].x) << what;
      // The colour by hand: 0.6 - 0.4 N.L with the blended, unnormalised normal.
      const Vector3 n = plat::Normalize({points[i].y, points[i].z, -points[i].x});
      Vector3 blended{};
      if (!bones) {
        blended = n;  // the static program lights in model space
      } else {
        float rest = 1;
        // Shader 3 gives weights 0.5, 0.2 and the remaining 0.3 to palette[2], palette[0] and
        // palette[3].
        for (int k = 0; k < bones; ++k) {
          const float wk = k + 1 < bones ? w[k] : rest;
          rest -= k + 1 < bones ? w[k] : 0;
          blended = blended + plat::TransformNormal(n, palette[index[k]]) * wk;
        }
      }
      // The product is capped at 1 per channel; alpha is compared directly with diffuse's w, 0.75.
      const float intensity = 0.6f - 0.4f * plat::Dot(blended, light);
      for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(program[i].colour[c], std::fmin(1.0f, intensity * lightColour[c] * diffuse[c]), 1e-4f)
            << what;
      EXPECT_FLOAT_EQ(program[i].colour[3], diffuse[3]) << what;
    }
  }
}

}  // namespace
