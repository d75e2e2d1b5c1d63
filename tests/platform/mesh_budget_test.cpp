// Meshes whose shape makes them costly: each is built within its budget, in steps and
// bytes that grow with the objects it is read from, or refused with the reason.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/mesh/mesh.h"
#include "platform/xfile/x_file.h"
#include "tests/support/x_file_builder.h"
#include "tests/support/x_mesh_shapes.h"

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
    bool built = plat::LoadSkinMesh(*object, skin, materials, error);
    plat::MeshCost cost = skin.cost;
    plat::Mesh blended;
    std::vector<plat::BoneCombination> combinations;
    if (built && r.palette != kNotBlended) {
      EXPECT_EQ(materials.size(), r.materials);
      EXPECT_EQ(skin.bones.size(), r.bones);
      built = plat::ConvertToIndexedBlended(skin, r.palette, blended, combinations, error, &cost);
    }
    ASSERT_EQ(built, r.built) << error;
    if (built) {
      EXPECT_EQ(materials.size(), r.materials);
      EXPECT_EQ(skin.bones.size(), r.bones);
      EXPECT_EQ(combinations.size(), r.combinations);
    } else {
      EXPECT_NE(error.find("than its size allows"), std::string::npos) << error;
    }
    // Every object is counted once, whatever names it: the allowance cannot grow with copies.
    EXPECT_LE(cost.source, 2 * file.size());
    // A few steps and bytes for each byte read, far below the budget's own figures, when
    // built; refused before the work or the memory is spent, when not.
    const std::uint64_t base = 1u << 20;
    EXPECT_LE(cost.steps, (built ? 4 : plat::kMeshWorkPerByte) * cost.source + base);
    EXPECT_LE(cost.peak, (built ? 8 : plat::kMeshMemoryPerByte) * cost.source + 4 * base);
    EXPECT_LE(cost.peak, cost.AllowedBytes());
  }
}

}  // namespace
