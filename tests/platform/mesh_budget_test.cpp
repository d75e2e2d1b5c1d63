// Meshes whose shape makes them costly: each is built within its file's budget, in steps
// and bytes that grow with the file it is read from, or refused with the reason.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/mesh/file_build.h"
#include "platform/mesh/mesh.h"
#include "platform/xfile/x_file.h"
#include "tests/support/x_file_builder.h"
#include "tests/support/x_mesh_shapes.h"
#include "tests/support/x_scene_shapes.h"

namespace {

const plat::xfile::DataObject* FindMesh(const plat::xfile::Document& doc) {
  for (const auto& o : doc.Objects()) {
    if (o->GetTemplate().name == "Mesh") return o.get();
  }
  return nullptr;
}

TEST(MeshBudget, CostlyShapesAreBuiltInProportionOrRefused) {
  constexpr std::uint32_t kNotBlended = 0;
  struct Row {
    const char* what;
    std::string (*body)(int);
    int n;
    std::uint32_t palette;
    bool built;
    std::size_t materials, bones, combinations;
  } rows[] = {
      {"parts shared by reference at every level", kvrtest::XSharedPartsMesh, 10000, kNotBlended, true, 1, 1,
       0},
      {"every weight on a position split into many vertices", kvrtest::XOnePositionManyVerticesMesh, 20000,
       kNotBlended, false, 0, 0, 0},
      {"every face a bone combination of its own", kvrtest::XAlternatingBonesMesh, 32768, 1, true, 1, 2,
       32768},
      {"a palette far larger than the bones", kvrtest::XAlternatingBonesMesh, 64, 1u << 30, false, 1, 2, 0},
  };
  plat::xfile::TemplateSet standard;
  std::string error;
  ASSERT_TRUE(standard.RegisterStandard(&error));
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    const kvrtest::XBytes file = kvrtest::XText(r.body(r.n));
    plat::xfile::Document doc;
    ASSERT_TRUE(plat::xfile::Load(file, standard, &doc, &error)) << error;
    const plat::xfile::DataObject* object = FindMesh(doc);
    ASSERT_NE(object, nullptr);

    plat::SkinMesh skin;
    std::vector<plat::MaterialRecord> materials;
    error.clear();
    plat::MeshBudget budget(file.size());
    bool built = plat::LoadSkinMesh(*object, skin, materials, error, budget);
    plat::Mesh blended;
    std::vector<plat::BoneCombination> combinations;
    if (built && r.palette != kNotBlended) {
      EXPECT_EQ(materials.size(), r.materials);
      EXPECT_EQ(skin.bones.size(), r.bones);
      built = plat::ConvertToIndexedBlended(skin, r.palette, blended, combinations, error, budget);
    }
    const plat::MeshCost& cost = budget.Cost();
    ASSERT_EQ(built, r.built) << error;
    if (built) {
      EXPECT_EQ(materials.size(), r.materials);
      EXPECT_EQ(skin.bones.size(), r.bones);
      EXPECT_EQ(combinations.size(), r.combinations);
    } else {
      EXPECT_NE(error.find("than its size allows"), std::string::npos) << error;
    }
    // A few steps and bytes for each byte of the file, far below the budget's own figures,
    // when built; refused before the work or the memory is spent, when not.
    const std::uint64_t base = 1u << 20;
    EXPECT_LE(cost.steps, built ? 8 * file.size() + base : cost.AllowedSteps());
    EXPECT_LE(cost.peak, built ? 16 * file.size() + 4 * base : cost.AllowedBytes());
    EXPECT_LE(cost.peak, cost.AllowedBytes());
  }
}

}  // namespace

// Meshes that name the same parts, built against one budget as a file's meshes are: each
// still gets every part it names, and the allowance is the file's, so the copies each mesh
// makes add up against it.
TEST(MeshBudget, AFilesMeshesShareOneAllowanceAndEachGetsThePartsItNames) {
  const std::string parts =
      "MeshMaterialList List { 1; 1; 0;; Material { 1;0;0;1;; 5; 0;0;0;; 0;0;0;; } }\n"
      "SkinWeights Weights { \"Root\"; 3; 0,1,2; 1,1,1; " +
      kvrtest::XIdentityMatrix() + " }\n";
  const std::string mesh = "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; {List} {Weights} }\n";
  plat::xfile::TemplateSet standard;
  std::string error;
  ASSERT_TRUE(standard.RegisterStandard(&error));
  const kvrtest::XBytes file = kvrtest::XText(parts + mesh + mesh + mesh);
  plat::xfile::Document doc;
  ASSERT_TRUE(plat::xfile::Load(file, standard, &doc, &error)) << error;

  plat::MeshBudget shared(file.size());
  std::uint64_t steps = 0;
  int built = 0;
  for (const auto& o : doc.Objects()) {
    if (o->GetTemplate().name != "Mesh") continue;
    SCOPED_TRACE(built);
    plat::SkinMesh skin;
    std::vector<plat::MaterialRecord> materials;
    ASSERT_TRUE(plat::LoadSkinMesh(*o, skin, materials, error, shared)) << error;
    EXPECT_EQ(materials.size(), 1u);
    ASSERT_EQ(skin.bones.size(), 1u);
    EXPECT_EQ(skin.bones[0].vertices.size(), 3u);
    plat::Mesh blended;
    std::vector<plat::BoneCombination> combinations;
    ASSERT_TRUE(plat::ConvertToIndexedBlended(skin, 1, blended, combinations, error, shared)) << error;
    EXPECT_EQ(blended.FaceCount(), 1u);
    // The steps go on from mesh to mesh.
    EXPECT_GT(shared.Cost().steps, steps);
    steps = shared.Cost().steps;
    ++built;
  }
  EXPECT_EQ(built, 3);
  EXPECT_EQ(shared.Cost().AllowedSteps(), plat::kFileMeshWorkPerByte * file.size() + plat::kFileMeshBase);

  // What a caller keeps is refused past the allowance, and then nothing is spent; a charge
  // for what may be left out leaves the budget to the rest.
  const plat::MeshCost before = shared.Cost();
  constexpr auto kLeftOut = plat::MeshBudget::Refusal::kLeavesOut;
  EXPECT_FALSE(shared.Keep(0, shared.Cost().AllowedBytes(), kLeftOut));
  EXPECT_FALSE(shared.Keep(shared.Cost().AllowedSteps(), 0, kLeftOut));
  EXPECT_EQ(shared.Cost().steps, before.steps);
  EXPECT_EQ(shared.Cost().bytes, before.bytes);
  EXPECT_TRUE(shared.Keep(1, 1));
  // A refusal of what cannot be left out spends the budget: nothing is kept after it.
  EXPECT_FALSE(shared.Keep(0, shared.Cost().AllowedBytes()));
  EXPECT_TRUE(shared.Spent());
  EXPECT_FALSE(shared.Keep(0, 0));
}

// A file whose build has run past its allowance is refused, as a scene refuses it: the
// meshes after it are refused at once, without reading the parts they share again.
TEST(MeshBudget, ABuildPastTheAllowanceRefusesTheFilesLaterMeshes) {
  plat::xfile::TemplateSet standard;
  std::string error;
  ASSERT_TRUE(standard.RegisterStandard(&error));
  const kvrtest::XBytes file = kvrtest::XText(kvrtest::XOnePositionManyVerticesMesh(20000) +
                                              "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; }\n");
  plat::xfile::Document doc;
  ASSERT_TRUE(plat::xfile::Load(file, standard, &doc, &error)) << error;
  ASSERT_EQ(doc.Objects().size(), 2u);
  plat::MeshBudget budget(file.size());
  plat::SkinMesh skin;
  std::vector<plat::MaterialRecord> materials;
  EXPECT_FALSE(plat::LoadSkinMesh(*doc.Objects()[0], skin, materials, error, budget));
  const plat::MeshCost spent = budget.Cost();
  error.clear();
  EXPECT_FALSE(plat::LoadSkinMesh(*doc.Objects()[1], skin, materials, error, budget));
  EXPECT_NE(error.find("than its size allows"), std::string::npos) << error;
  EXPECT_EQ(budget.Cost().steps, spent.steps);
}

// A file read to be built is read by the rule of the builds' allowance, which its document
// is held in, and its budget carries the file and that document from the start, sized by
// what the file is worth: for a packed one, what it unpacks to.
TEST(MeshBudget, AFileReadForBuildingIsReadByTheBuildsRuleAndCarriedByItsBudget) {
  plat::xfile::TemplateSet standard;
  std::string error;
  ASSERT_TRUE(standard.RegisterStandard(&error));
  const kvrtest::XBytes plain = kvrtest::XText(kvrtest::XSharedPartsMesh(40));
  const kvrtest::XBytes packed = kvrtest::XCompress(plain);
  for (const kvrtest::XBytes* file : {&plain, &packed}) {
    plat::FileBuild build;
    ASSERT_TRUE(plat::ReadForBuild(*file, standard, build, &error)) << error;
    // The packed file unpacks to the plain one.
    EXPECT_EQ(build.budget.Cost().file, plain.size());
    EXPECT_EQ(build.budget.Carried(), file->size() + build.read.document);
    EXPECT_EQ(build.budget.Cost().bytes, build.budget.Carried());
  }
  // Empty frames, whose document outgrows the allowance: the reader's own rule takes them.
  const kvrtest::XBytes frames = kvrtest::XEmptyFrames(20 << 10);
  plat::xfile::Document document;
  EXPECT_TRUE(plat::xfile::Load(frames, standard, &document, &error)) << error;
  plat::FileBuild build;
  EXPECT_FALSE(plat::ReadForBuild(frames, standard, build, &error));
  EXPECT_TRUE(build.document.Objects().empty());
}
