/*
 * Exercises the mesh services on meshes read from the text X-file form or built by hand. FirstMesh
 * loads a text body with the standard templates into a caller's Document and hands back its first
 * object. LoadSkinMesh turns that object into a triangle mesh, its material records and its bones,
 * with each load charged to its own small-file MeshBudget. Strip builds a skinned strip directly,
 * which ConvertToIndexedBlended splits into bone palettes. The last test clones a loaded mesh
 * through other vertex formats, recomputes its normals and sorts its faces by material.
 */
#include "platform/mesh/mesh.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/render/vertex_format.h"
#include "platform/xfile/x_file.h"
#include "tests/support/x_file_builder.h"

namespace {

using plat::xfile::Document;

// The returned reference points into doc, so the caller's Document must outlive every use of it. A
// failed registration or load is reported, but the lookup still runs.
const plat::xfile::DataObject& FirstMesh(const std::string& body, Document& doc) {
  plat::xfile::TemplateSet standard;
  std::string error;
  EXPECT_TRUE(standard.RegisterStandard(&error));
  EXPECT_TRUE(plat::xfile::Load(kvrtest::XText(body), standard, &doc, &error)) << error;
  return *doc.Objects().at(0);
}

// The allowance of a small file, which every mesh here fits.
constexpr std::uint64_t kSmallFile = 4096;

// Reads the first twelve bytes of vertex v as its position; this holds for every format used here,
// since each starts with xyz.
plat::Vector3 Position(const plat::Mesh& m, std::uint32_t v) {
  plat::Vector3 p;
  std::memcpy(&p, m.Vertex(v), sizeof p);
  return p;
}

// A quad and a triangle: the quad's corners 0 and 2 carry a second normal in the triangle.
const char kQuadAndTriangle[] = R"(Mesh {
  5; 0;0;0;, 1;0;0;, 1;1;0;, 0;1;0;, 2;0;0;;
  2; 4;0,1,2,3;, 3;1,4,2;;
  MeshNormals { 2; 0;0;-1;, 0;1;0;; 2; 4;0,0,0,0;, 3;1,0,1;; }
  MeshTextureCoords { 5; 0;0;, 1;0;, 1;1;, 0;1;, 2;0;; }
  MeshMaterialList { 2; 1; 1;; Material { 1;0;0;1;; 5; 0;0;0;; 0;0;0;; }
                                Material { 0;1;0;1;; 5; 0;0;0;; 0;0;0;; TextureFilename { "a\\b\\skin.png"; } } }
  SkinWeights { "Root"; 2; 0,4; 1.0,0.5; 1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1;; }
})";

TEST(MeshServices, LoadingTurnsPolygonsIntoFansAndSplitsCornersByNormal) {
  Document doc;
  plat::SkinMesh skin;
  std::vector<plat::MaterialRecord> materials;
  std::string error;
  plat::MeshBudget budget(kSmallFile);
  ASSERT_TRUE(plat::LoadSkinMesh(FirstMesh(kQuadAndTriangle, doc), skin, materials, error, budget)) << error;
  const plat::Mesh& m = skin.original;
  // Positions, normals and one set of texture coordinates, matching the MeshNormals and
  // MeshTextureCoords parts in the file.
  EXPECT_EQ(m.Fvf(), plat::kFvfXyz | plat::kFvfNormal | plat::FvfTex(1));
  EXPECT_EQ(m.FaceCount(), 3u);  // the quad as two triangles
  // The triangle's corners at positions 1 and 2 carry the second normal: each gets a second vertex.
  EXPECT_EQ(m.VertexCount(), 7u);
  // There is one entry per built vertex, naming the file position it came from. Vertices 0 to 3
  // are the quad's positions, and vertices 4 to 6 follow the triangle's corners 1, 4, 2. Position
  // 4 is new there, while positions 1 and 2 get second copies for their other normal.
  EXPECT_EQ(skin.origin, (std::vector<std::uint32_t>{0, 1, 2, 3, 1, 4, 2}));
  // Fewer material indexes than faces: the last one goes on.
  EXPECT_EQ(m.Attributes(), (std::vector<std::uint32_t>{1, 1, 1}));
  ASSERT_EQ(materials.size(), 2u);
  // Strings are taken as written: no escapes in the text form.
  EXPECT_EQ(materials[1].textureFile, "a\\\\b\\\\skin.png");
  EXPECT_FLOAT_EQ(materials[0].material.diffuse.r, 1);
  ASSERT_EQ(skin.bones.size(), 1u);
  EXPECT_EQ(skin.bones[0].name, "Root");
  // Weights named by file position reach every vertex made from it.
  EXPECT_EQ(skin.bones[0].vertices, (std::vector<std::uint32_t>{0, 5}));
}

TEST(MeshServices, MalformedMeshesAreRefused) {
  // Each body breaks one rule: an index of 3 among three positions, a face of two corners, normal
  // faces given for two faces against one, one texture coordinate for three positions, a material
  // index of 4 in a one-material list, and a weight on vertex 9.
  struct Row {
    const char* what;
    const char* body;
  } rows[] = {
      {"face past the vertices", "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,3;; }"},
      {"face of two corners", "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 2;0,1;; }"},
      {"normals for other faces",
       "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; MeshNormals { 1; 0;0;1;; 2; 3;0,0,0;, 3;0,0,0;; } }"},
      {"texture coordinates not one per vertex",
       "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; MeshTextureCoords { 1; 0;0;; } }"},
      {"a face's material past the list",
       "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; MeshMaterialList { 1; 1; 4;; Material { 1;1;1;1;; 1; "
       "0;0;0;; "
       "0;0;0;; } } }"},
      {"a weight on a vertex the mesh lacks",
       "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; SkinWeights { \"B\"; 1; 9; 1.0; "
       "1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1;; } }"},
  };
  for (const Row& r : rows) {
    Document doc;
    plat::SkinMesh skin;
    std::vector<plat::MaterialRecord> materials;
    std::string error;
    plat::MeshBudget budget(kSmallFile);
    EXPECT_FALSE(plat::LoadSkinMesh(FirstMesh(r.body, doc), skin, materials, error, budget)) << r.what;
    // A refusal must also say why.
    EXPECT_FALSE(error.empty()) << r.what;
  }
}

// A strip of n quads along x, vertex i of the bottom and top rows held by bone i alone.
plat::SkinMesh Strip(int bones) {
  plat::SkinMesh skin;
  const int columns = bones;
  // Two vertices per column and two triangles between each pair of neighbouring columns, so six
  // bones give 12 vertices and 10 faces.
  EXPECT_TRUE(skin.original.Create(plat::kFvfXyz | plat::kFvfNormal | plat::FvfTex(1),
                                   static_cast<std::uint32_t>(2 * columns),
                                   static_cast<std::uint32_t>(2 * (columns - 1))));
  for (int c = 0; c < columns; ++c) {
    for (int row = 0; row < 2; ++row) {
      const plat::Vector3 p{static_cast<float>(c), static_cast<float>(row), 0};
      // Vertex 2c + row sits at (c, row, 0), so a vertex's x is its column.
      std::memcpy(skin.original.Vertex(static_cast<std::uint32_t>(2 * c + row)), &p, sizeof p);
    }
  }
  for (int c = 0; c + 1 < columns; ++c) {
    const auto a = static_cast<std::uint16_t>(2 * c);
    // The quad between columns c and c + 1 is split into triangles (a, a+1, a+2) and (a+2, a+1,
    // a+3), so each face touches two columns and thus two bones.
    const std::uint16_t quad[6] = {a,
                                   static_cast<std::uint16_t>(a + 1),
                                   static_cast<std::uint16_t>(a + 2),
                                   static_cast<std::uint16_t>(a + 2),
                                   static_cast<std::uint16_t>(a + 1),
                                   static_cast<std::uint16_t>(a + 3)};
    // Six 16-bit indices per quad, written starting at index 6c.
    std::memcpy(&skin.original.Indices()[static_cast<std::size_t>(6 * c)], quad, sizeof quad);
  }
  for (int b = 0; b < bones; ++b) {
    plat::Bone bone;
    bone.name = "B" + std::to_string(b);
    // Bone b holds only column b's two vertices, each at full weight.
    bone.vertices = {static_cast<std::uint32_t>(2 * b), static_cast<std::uint32_t>(2 * b + 1)};
    bone.weights = {1, 1};
    skin.bones.push_back(bone);
  }
  return skin;
}

TEST(MeshServices, IndexedBlendingSplitsFacesIntoPalettes) {
  struct Row {
    const char* what;
    int bones;
    std::uint32_t palette;
    bool ok;
    std::size_t combinations;
  } rows[] = {
      {"everything in one palette", 6, 6, true, 1},
      {"two bones a face, palette of two", 6, 2, true, 5},
      {"palette of three", 6, 3, true, 3},
      {"a face needs more bones than the palette", 6, 1, false, 0},
  };
  // With six bones, each quad needs bones c and c + 1. A palette of two fits one quad's pair, and
  // neighbouring quads differ, giving 5 combinations. A palette of three covers quads 0 and 1
  // (bones 0 to 2), quads 2 and 3 (bones 2 to 4) and quad 4 (bones 4 and 5), giving 3. A palette
  // of one cannot hold any face's two bones, so conversion fails.
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    const plat::SkinMesh skin = Strip(r.bones);
    plat::Mesh out;
    std::vector<plat::BoneCombination> combinations;
    std::string error;
    plat::MeshBudget budget(kSmallFile);
    ASSERT_EQ(plat::ConvertToIndexedBlended(skin, r.palette, out, combinations, error, budget), r.ok)
        << error;
    if (!r.ok) continue;
    // Blend weights with packed matrix indices are added in front of the normal and the texture
    // coordinates.
    EXPECT_EQ(out.Fvf(), plat::kFvfXyzB2 | plat::kFvfLastBetaUByte4 | plat::kFvfNormal | plat::FvfTex(1));
    ASSERT_EQ(combinations.size(), r.combinations);
    std::uint32_t faces = 0;
    plat::VertexLayout layout;
    plat::DescribeFvf(out.Fvf(), layout);
    for (const plat::BoneCombination& c : combinations) {
      // boneId always has one entry per palette slot, however many bones the combination uses.
      EXPECT_EQ(c.boneId.size(), r.palette);
      // Combinations cover the faces in order with no gaps; the total is checked after the loop.
      EXPECT_EQ(c.faceStart, faces);
      faces += c.faceCount;
      // Every index of a combination lies in its vertex range, and its slots name its bones.
      for (std::uint32_t i = 3 * c.faceStart; i < 3 * (c.faceStart + c.faceCount); ++i) {
        const std::uint16_t v = out.Indices()[i];
        EXPECT_GE(v, c.vertexStart);
        EXPECT_LT(v, c.vertexStart + c.vertexCount);
        // Only the first matrix index byte is read, as every strip vertex has one bone.
        const std::uint8_t slot = out.Vertex(v)[layout.matrixIndices];
        ASSERT_LT(slot, c.boneId.size());
        const std::uint32_t bone = c.boneId[slot];
        ASSERT_NE(bone, plat::kNoBone);
        // Column c of the strip is held by bone c.
        EXPECT_EQ(static_cast<std::uint32_t>(Position(out, v).x), bone);
      }
    }
    EXPECT_EQ(faces, out.FaceCount());
  }
}

TEST(MeshServices, CloneSortAndNormals) {
  Document doc;
  plat::SkinMesh skin;
  std::vector<plat::MaterialRecord> materials;
  std::string error;
  plat::MeshBudget budget(kSmallFile);
  ASSERT_TRUE(plat::LoadSkinMesh(
      FirstMesh(
          "Mesh { 4; 0;0;0;, 0;1;0;, 1;0;0;, 1;1;0;; 2; 3;0,1,2;, 3;2,1,3;; MeshMaterialList { 2; 2; 1,0;; "
          "Material { 1;1;1;1;; 1; 0;0;0;; 0;0;0;; } Material { 1;1;1;1;; 1; 0;0;0;; 0;0;0;; } } }",
          doc),
      skin, materials, error, budget))
      << error;
  // No normals in the file: they are computed, facing -z for these clockwise faces.
  plat::Mesh colours;
  // Twelve bytes of position plus four of colour; the normals and texture coordinates are dropped.
  ASSERT_TRUE(plat::CloneMeshFvf(skin.original, plat::kFvfXyz | plat::kFvfDiffuse, colours));
  EXPECT_EQ(colours.Stride(), 16);
  std::uint32_t diffuse;
  std::memcpy(&diffuse, colours.Vertex(3) + 12, 4);
  // The source has no colour, so the new diffuse field reads as all bits set.
  EXPECT_EQ(diffuse, 0xFFFFFFFFu);
  EXPECT_FLOAT_EQ(Position(colours, 3).y, 1);
  plat::Mesh back;
  ASSERT_TRUE(plat::CloneMeshFvf(colours, plat::kFvfXyz | plat::kFvfNormal | plat::FvfTex(1), back));
  // The clone back brings normal fields with nothing in them, which ComputeNormals fills from the
  // faces.
  ASSERT_TRUE(plat::ComputeNormals(back));
  plat::Vector3 n;
  std::memcpy(&n, back.Vertex(0) + 12, sizeof n);
  EXPECT_FLOAT_EQ(n.z, -1);
  EXPECT_FALSE(plat::ComputeNormals(colours));  // no normals to fill
  plat::Mesh sorted;
  // Face 0 has material 1 and face 1 has material 0, so sorting swaps them and gives two attribute
  // ranges of one face each.
  ASSERT_TRUE(plat::OptimizeByAttribute(back, sorted));
  ASSERT_EQ(sorted.AttributeTable().size(), 2u);
  EXPECT_EQ(sorted.AttributeTable()[0].attribId, 0u);
  EXPECT_EQ(sorted.AttributeTable()[0].faceStart, 0u);
  EXPECT_EQ(sorted.AttributeTable()[1].faceStart, 1u);
  // Face 1 (material 0) moved first, its corners with it.
  EXPECT_EQ(sorted.Indices()[0], 2u);
  EXPECT_EQ(sorted.AttributeTable()[0].vertexStart, 1u);
  EXPECT_EQ(sorted.AttributeTable()[0].vertexCount, 3u);
  // Cloning into kFvfXyzRhw is refused.
  EXPECT_FALSE(plat::CloneMeshFvf(back, plat::kFvfXyzRhw, colours));
}

}  // namespace
