// The scene's allowance charge by charge: each named operation takes work and the bytes it
// keeps or holds, is refused to the byte where the allowance lacks them (and then every later
// charge is), and a copy freed gives back what it kept. A texture's file is read only within
// what the allowance leaves.
#include "game/model3d/x_load_budget.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/mesh/mesh.h"
#include "platform/render/vertex_format.h"
#include "platform/xfile/x_file.h"
#include "tests/support/temp_folder.h"
#include "tests/support/tga_builder.h"
#include "tests/support/x_file_builder.h"

namespace {

constexpr std::uint64_t kWorth = 1u << 20;
using plat::kPlainFvf;

// A budget with `left` bytes of its allowance free.
plat::MeshBudget Left(std::uint64_t left) {
  plat::MeshBudget budget(kWorth);
  budget.Carry(budget.Cost().AllowedBytes() - left);
  return budget;
}

// A strip of `faces` triangles over faces + 2 vertices, in two attributes.
plat::Mesh Strip(std::uint32_t faces) {
  plat::Mesh mesh;
  EXPECT_TRUE(mesh.Create(kPlainFvf, faces + 2, faces));
  for (std::uint32_t f = 0; f < faces; ++f) {
    for (std::uint32_t k = 0; k < 3; ++k) mesh.Indices()[3 * f + k] = static_cast<std::uint16_t>(f + k);
    mesh.Attributes()[f] = f % 2;
  }
  return mesh;
}

struct Fixture {
  plat::xfile::Document doc;
  plat::Mesh mesh = Strip(40);
  std::vector<plat::Bone> bones = std::vector<plat::Bone>(3);
  plat::Mesh out;

  Fixture() {
    plat::xfile::TemplateSet standard;
    std::string error;
    EXPECT_TRUE(standard.RegisterStandard(&error)) << error;
    const std::string longName(1000, 'n');
    EXPECT_TRUE(
        plat::xfile::Load(kvrtest::XText("Frame " + longName + " { }\nFrame { }\n"), standard, &doc, &error))
        << error;
    bones[1].name = std::string(40, 'b');
  }
  const plat::xfile::DataObject& Frame(int i) const { return *doc.Objects()[i]; }
};

struct Op {
  const char* what;
  bool keeps;  // false: what it takes is held only while it works
  std::function<bool(kvrCXLoadBudget&, Fixture&)> run;
  bool holdsMore = false;  // holds more while it works than it keeps
};

const Op kOps[] = {
    {"a frame of a long name", true, [](auto& b, auto& f) { return b.Frame(f.Frame(0)); }},
    {"a frame without a name", true, [](auto& b, auto& f) { return b.Frame(f.Frame(1)); }},
    {"an animation", true, [](auto& b, auto&) { return b.Animation(); }},
    {"rotation keys", true, [](auto& b, auto&) { return b.Keys(0, 100); }},
    {"scale keys", true, [](auto& b, auto&) { return b.Keys(1, 100); }},
    {"position keys", true, [](auto& b, auto&) { return b.Keys(2, 100); }},
    {"matrix keys", true, [](auto& b, auto&) { return b.Keys(4, 100); }},
    {"a mesh container", true, [](auto& b, auto&) { return b.MeshContainer(); }},
    {"materials alone", true, [](auto& b, auto&) { return b.Materials(5, {}); }},
    {"bones alone", true, [](auto& b, auto& f) { return b.Materials(0, f.bones); }},
    {"the device's copies", true, [](auto& b, auto& f) { return b.DeviceCopy(f.mesh); }},
    {"a clone", true, [](auto& b, auto& f) { return b.CloneMeshFvf(f.mesh, kPlainFvf, f.out); }},
    {"a sorted copy", true, [](auto& b, auto& f) { return b.OptimizeByAttribute(f.mesh, 2, f.out); }, true},
    {"normals", false, [](auto& b, auto& f) { return b.ComputeNormals(f.mesh); }},
};

class EachCharge : public testing::TestWithParam<Op> {};

TEST_P(EachCharge, TakesWorkAndBytesAndIsRefusedToTheByteWhereTheyAreLacking) {
  const Op& op = GetParam();
  std::uint64_t takes = 0;
  {
    Fixture f;
    kvrCXLoadBudget budget{plat::MeshBudget(kWorth)};
    ASSERT_TRUE(op.run(budget, f));
    EXPECT_GT(budget.Steps(), 0u);
    takes = budget.PeakBesideFile();
    ASSERT_GT(takes, 0u);
    if (op.keeps) {
      EXPECT_GT(budget.Kept(), 0u);
      EXPECT_LE(budget.Kept(), takes);
      if (op.holdsMore) {
        EXPECT_LT(budget.Kept(), takes);
      }
    } else {
      EXPECT_EQ(budget.Kept(), 0u);
    }
  }
  {
    Fixture f;
    kvrCXLoadBudget budget{Left(takes)};
    EXPECT_TRUE(op.run(budget, f));
    EXPECT_FALSE(budget.Spent());
  }
  {
    Fixture f;
    kvrCXLoadBudget budget{Left(takes - 1)};
    EXPECT_FALSE(op.run(budget, f));
    EXPECT_TRUE(budget.Spent());
    // A charge refused takes nothing; the file is refused whatever was kept before.
    if (!op.holdsMore) {
      EXPECT_EQ(budget.Kept(), 0u);
    }
    // Spent: even what costs nothing is refused from then on.
    EXPECT_FALSE(budget.Keys(3, 0));
    EXPECT_FALSE(budget.Animation());
  }
}

INSTANTIATE_TEST_SUITE_P(Ops, EachCharge, testing::ValuesIn(kOps),
                         [](const testing::TestParamInfo<Op>& row) { return std::to_string(row.index); });

TEST(XLoadBudget, WhatEachChargeTakesGrowsWithWhatItKeeps) {
  auto kept = [](const std::function<bool(kvrCXLoadBudget&, Fixture&)>& run) {
    Fixture f;
    kvrCXLoadBudget budget{plat::MeshBudget(kWorth)};
    EXPECT_TRUE(run(budget, f));
    return budget.Kept();
  };
  // A frame's name is kept up to 255 bytes.
  EXPECT_GT(kept([](auto& b, auto& f) { return b.Frame(f.Frame(0)); }),
            kept([](auto& b, auto& f) { return b.Frame(f.Frame(1)); }) + 255);
  EXPECT_GE(kept([](auto& b, auto&) { return b.Keys(4, 1); }), sizeof(plat::Matrix) + 4)
      << "a key and its time";
  EXPECT_GE(kept([](auto& b, auto&) { return b.Keys(4, 200); }) -
                kept([](auto& b, auto&) { return b.Keys(4, 100); }),
            100 * (sizeof(plat::Matrix) + 4));
  EXPECT_LT(kept([](auto& b, auto&) { return b.Keys(3, 100); }),
            kept([](auto& b, auto&) { return b.Keys(1, 100); }))
      << "a type whose keys are not kept";
  // A bone keeps its name's text.
  EXPECT_GE(kept([](auto& b, auto& f) { return b.Materials(0, {f.bones[1]}); }),
            kept([](auto& b, auto& f) { return b.Materials(0, {f.bones[0]}); }) + 40);
  EXPECT_GT(kept([](auto& b, auto& f) { return b.Materials(0, f.bones); }), 3 * sizeof(plat::Matrix) + 40);
  const plat::Mesh mesh = Strip(40);
  EXPECT_GE(kept([](auto& b, auto& f) { return b.DeviceCopy(f.mesh); }),
            static_cast<std::uint64_t>(mesh.Stride()) * mesh.VertexCount() + 2 * mesh.Indices().size());
}

TEST(XLoadBudget, ACopyFreedGivesBackWhatItKept) {
  Fixture f;
  kvrCXLoadBudget budget{plat::MeshBudget(kWorth)};
  ASSERT_TRUE(budget.Animation());
  const std::uint64_t before = budget.Kept();
  ASSERT_TRUE(budget.CloneMeshFvf(f.mesh, kPlainFvf, f.out));
  EXPECT_GT(budget.Kept(), before);
  budget.Free(f.out);
  EXPECT_EQ(budget.Kept(), before) << "a clone";
  ASSERT_TRUE(budget.OptimizeByAttribute(f.mesh, 2, f.out));
  EXPECT_GT(budget.Kept(), before);
  budget.Free(f.out);
  EXPECT_EQ(budget.Kept(), before) << "a sorted copy";
  for (std::uint32_t type : {0u, 1u, 2u, 4u}) {
    ASSERT_TRUE(budget.Keys(type, 100));
    EXPECT_GT(budget.Kept(), before);
    budget.FreeKeys(type, 100);
    EXPECT_EQ(budget.Kept(), before) << "keys of type " << type;
  }
}

// A skin's mesh freed gives back what reading it kept for its vertices and faces: what is
// left kept does not grow with them.
TEST(XLoadBudget, ASkinsMeshFreedLeavesNothingOfItsVerticesKept) {
  plat::xfile::TemplateSet standard;
  std::string error;
  ASSERT_TRUE(standard.RegisterStandard(&error)) << error;
  auto keptAfterFree = [&](int vertices) {
    std::string mesh = "Mesh { " + std::to_string(vertices) + ";";
    for (int i = 0; i < vertices; ++i)
      mesh += " " + std::to_string(i) + ";" + std::to_string(i % 7) + ";0;" + (i + 1 < vertices ? "," : ";");
    mesh += " " + std::to_string(vertices - 2) + ";";
    for (int i = 1; i + 1 < vertices; ++i)
      mesh +=
          " 3;0," + std::to_string(i) + "," + std::to_string(i + 1) + ";" + (i + 2 < vertices ? "," : ";");
    mesh += " }\n";
    plat::xfile::Document doc;
    EXPECT_TRUE(plat::xfile::Load(kvrtest::XText(mesh), standard, &doc, &error)) << error;
    kvrCXLoadBudget budget{plat::MeshBudget(kWorth)};
    EXPECT_TRUE(budget.Animation());
    plat::SkinMesh skin;
    std::vector<plat::MaterialRecord> records;
    EXPECT_TRUE(budget.LoadSkinMesh(*doc.Objects()[0], skin, records, error)) << error;
    EXPECT_EQ(skin.original.VertexCount(), static_cast<std::uint32_t>(vertices));
    budget.Free(skin);
    return budget.Kept();
  };
  const std::uint64_t few = keptAfterFree(3);
  EXPECT_GT(few, 0u);
  EXPECT_EQ(keptAfterFree(300), few);
}

// A texture's file is read within what the allowance leaves once its name is among the
// names: a file of that many bytes is read, one of a byte more is left out, and neither
// refuses the scene.
TEST(XLoadBudget, ATexturesFileIsReadWithinWhatTheAllowanceLeaves) {
  kvrtest::TempFolder dir;
  kvrtest::TgaSpec spec;
  spec.width = 1;
  spec.height = 64;
  spec.pixels.assign(64, 0xFF336699u);
  const std::string tga = kvrtest::TgaBytes(spec);
  kvrtest::WriteFileBytes("a.tga", tga);
  // What the name takes before the file is read, from a name as long with no file.
  kvrCXLoadBudget probe{plat::MeshBudget(kWorth)};
  EXPECT_EQ(probe.Texture("b.tga"), nullptr);
  const std::uint64_t name = probe.Kept();
  EXPECT_GT(name, 0u) << "the name's entry";
  EXPECT_GE(probe.Steps(), 5u);
  EXPECT_EQ(probe.Texture("b.tga"), nullptr);
  EXPECT_EQ(probe.Kept(), name) << "a name is entered once";
  EXPECT_FALSE(probe.Spent());

  for (const std::uint64_t left : {name + tga.size(), name + tga.size() - 1}) {
    SCOPED_TRACE(left - name);
    kvrCXLoadBudget budget{Left(left)};
    const auto texture = budget.Texture("a.tga");
    EXPECT_EQ(texture != nullptr, left == name + tga.size());
    EXPECT_FALSE(budget.Spent());
    if (!texture) continue;
    // The texels and each row's span, kept beside the name.
    EXPECT_GE(budget.Kept(), name + 4 * 64 + 4 * 64);
    const std::uint64_t kept = budget.Kept();
    // The file and what decoding it takes were held beside them.
    EXPECT_GE(budget.PeakBesideFile(), kept + tga.size() + 4 * 64);
    EXPECT_EQ(budget.Texture("a.tga"), texture);
    EXPECT_EQ(budget.Kept(), kept);
  }
}

}  // namespace
