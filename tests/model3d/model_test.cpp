/*
 * Tests how model files are loaded. A table of built or damaged files checks Load's result and the
 * message boxes it shows for each failure. Other tests read back a good file's vertex data,
 * subsets and bones, and check what a second load and Clear keep. The rest check the vertex format
 * for each type, texture lookup from the model's folder, and the fixed-length string. With and
 * WithBones start from SmallModel, apply one change and serialize it, so each table row differs
 * from a known good file in one way.
 */
#include "game/model3d/model.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/render/vertex_format.h"
#include "tests/model3d/model_env.h"

namespace {

using kvrtest::Bone;
using kvrtest::SmallModel;
using modelgen::BuildModelFile;
using modelgen::ModelFile;
using Bytes = std::vector<std::uint8_t>;

// These box texts recur across rows: the first for vertex-stage failures, the second for
// subset-count failures, the third for index-stage failures.
constexpr const char* kVertexBox = "頂点バッファの作成に失敗しました";
constexpr const char* kSubsetBox = "メモリの確保に失敗しました";
constexpr const char* kIndexBox = "インデックスバッファの作成に失敗";

// The change gets the whole ModelFile, so it can also set the raw count fields to disagree with
// the vectors that are written.
Bytes With(const std::function<void(ModelFile&)>& change) {
  ModelFile f = SmallModel();
  change(f);
  return BuildModelFile(f);
}

// A root "a" whose first child is "b", and "b" has "c" as its next sibling; both children name "a"
// as parent.
Bytes WithBones(const std::function<void(ModelFile&)>& change) {
  return With([&](ModelFile& f) {
    f.bones = {Bone("a", -1, 1, -1), Bone("b", 0, -1, 2), Bone("c", 0, -1, -1)};
    change(f);
  });
}

// A null bytes function means nothing is saved, so the file is missing. buffersLeft 0 makes the
// vertex buffer fail, and 1 lets it through so that the index buffer fails. refuseLock makes the
// vertex buffer lock fail.
struct LoadRow {
  const char* name;
  std::function<Bytes()> bytes;  // nothing written: the file is missing
  bool result;
  std::vector<std::string> boxes;
  int buffersLeft = -1;
  bool refuseLock = false;
};

class ModelLoad : public kvrtest::ModelEnv {};

TEST_F(ModelLoad, ResultsAndBoxes) {
  // Worked numbers: 8 bytes fail the size test and 9 pass it. A stride of 0x10000 times 0x10001
  // vertices is 0x100010000, which wraps past 32 bits, so the byte check must not be fooled by the
  // wrapped product.
  const LoadRow rows[] = {
      {.name = "missing file", .bytes = nullptr, .result = false, .boxes = {"ファイルを開けません"}},
      {.name = "8 bytes",
       .bytes = [] { return Bytes(8, 0); },
       .result = false,
       .boxes = {"ファイルサイズが異常です"}},
      {.name = "9 bytes pass the size test, then hold no vertices",
       .bytes = [] { return Bytes(9, 0); },
       .result = false,
       .boxes = {kVertexBox}},
      {.name = "stride 0",
       .bytes = [] { return With([](ModelFile& f) { f.stride = 0, f.vertexCount = 4; }); },
       .result = false,
       .boxes = {kVertexBox}},
      {.name = "no vertices",
       .bytes = [] { return With([](ModelFile& f) { f.vertexCount = 0; }); },
       .result = false,
       .boxes = {kVertexBox}},
      {.name = "more vertices than bytes",
       .bytes = [] { return With([](ModelFile& f) { f.vertexCount = 1000; }); },
       .result = false,
       .boxes = {kVertexBox}},
      {.name = "stride x count past 32 bits",
       .bytes = [] { return With([](ModelFile& f) { f.stride = 0x10000, f.vertexCount = 0x10001; }); },
       .result = false,
       .boxes = {kVertexBox}},
      {.name = "vertex buffer refused",
       .bytes = [] { return BuildModelFile(SmallModel()); },
       .result = false,
       .boxes = {kVertexBox},
       .buffersLeft = 0},
      {.name = "vertex buffer not locked",
       .bytes = [] { return BuildModelFile(SmallModel()); },
       .result = false,
       .boxes = {kVertexBox},
       .refuseLock = true},
      {.name = "no subsets",
       .bytes = [] { return With([](ModelFile& f) { f.subsets.clear(); }); },
       .result = false,
       .boxes = {kSubsetBox}},
      {.name = "subset count past the bytes",
       .bytes = [] { return With([](ModelFile& f) { f.subsetCount = 1u << 30; }); },
       .result = false,
       .boxes = {kSubsetBox}},
      {.name = "file ends before the subset count",
       .bytes =
           [] {
             // With no subsets written, and neither a subset count nor a bone count, the file ends
             // exactly where the subset count would start.
             return With(
                 [](ModelFile& f) { f.subsets.clear(), f.subsetCount = 0, f.writeBoneCount = false; });
           },
       .result = false,
       .boxes = {kSubsetBox}},
      {.name = "required count 0",
       .bytes = [] { return With([](ModelFile& f) { f.subsets[0].requiredCount = 0; }); },
       .result = false,
       .boxes = {kIndexBox}},
      {.name = "no indices",
       .bytes = [] { return With([](ModelFile& f) { f.subsets[0].list.clear(); }); },
       .result = false,
       .boxes = {kIndexBox}},
      {.name = "index buffer refused",
       .bytes = [] { return BuildModelFile(SmallModel()); },
       .result = false,
       .boxes = {"error! CreateIndexBuffer", kIndexBox},
       .buffersLeft = 1},
      {.name = "index at the vertex count",
       .bytes = [] { return With([](ModelFile& f) { f.subsets[0].list[5] = 4; }); },
       .result = false,
       .boxes = {kIndexBox}},
      {.name = "more indices than bytes",
       .bytes =
           [] { return With([](ModelFile& f) { f.subsets[0].listCount = 7, f.writeBoneCount = false; }); },
       .result = false,
       .boxes = {kIndexBox}},
      {.name = "index counts past 32 bits",
       .bytes =
           [] {
             // 0xFFFFFFFF + 7 wraps to 6 in 32 bits, the number of indices actually written, so a
             // wrapped sum would look valid.
             return With(
                 [](ModelFile& f) { f.subsets[0].stripCount = 0xFFFFFFFF, f.subsets[0].listCount = 7; });
           },
       .result = false,
       .boxes = {kIndexBox}},
      {.name = "texture name with no closing quote",
       .bytes =
           [] {
             // Without its closing quote the name runs on into the bytes that follow, and the load
             // fails at the index stage.
             return With([](ModelFile& f) {
               f.subsets[0].texture = "x.bmp", f.subsets[0].closingQuote = false, f.subsets[0].list.clear(),
               f.writeBoneCount = false;
             });
           },
       .result = false,
       .boxes = {kIndexBox}},
      {.name = "file ends before the bone count",
       .bytes = [] { return With([](ModelFile& f) { f.writeBoneCount = false; }); },
       .result = false,
       .boxes = {}},
      {.name = "no bones", .bytes = [] { return BuildModelFile(SmallModel()); }, .result = true, .boxes = {}},
      {.name = "three bones",
       .bytes = [] { return WithBones([](ModelFile&) {}); },
       .result = true,
       .boxes = {}},
      {.name = "bone without its opening quote",
       .bytes = [] { return WithBones([](ModelFile& f) { f.bones[1].openingByte = 'b'; }); },
       .result = false,
       .boxes = {}},
      {.name = "bone records cut short",
       .bytes = [] { return WithBones([](ModelFile& f) { f.boneCount = 4; }); },
       .result = false,
       .boxes = {}},
      {.name = "more bones than world matrices",
       .bytes = [] { return WithBones([](ModelFile& f) { f.bones.resize(257, Bone("x", -1, -1, -1)); }); },
       .result = false,
       .boxes = {}},
      {.name = "all 256 bones",
       .bytes = [] { return WithBones([](ModelFile& f) { f.bones.resize(256, Bone("x", -1, -1, -1)); }); },
       .result = true,
       .boxes = {}},
      {.name = "child link past the bones",
       .bytes = [] { return WithBones([](ModelFile& f) { f.bones[1].firstChild = 3; }); },
       .result = false,
       .boxes = {}},
      {.name = "parent link past the bones",
       .bytes = [] { return WithBones([](ModelFile& f) { f.bones[2].parent = 9; }); },
       .result = false,
       .boxes = {}},
      {.name = "root past the bones",
       .bytes = [] { return WithBones([](ModelFile& f) { f.rootBone = 3; }); },
       .result = false,
       .boxes = {}},
      {.name = "siblings that loop",
       .bytes = [] { return WithBones([](ModelFile& f) { f.bones[2].nextSibling = 1; }); },
       .result = false,
       .boxes = {}},
      {.name = "a child that is its own ancestor",
       .bytes = [] { return WithBones([](ModelFile& f) { f.bones[2].firstChild = 0; }); },
       .result = false,
       .boxes = {}},
      {.name = "root 65535: no tree to walk, links still checked",
       .bytes =
           [] { return WithBones([](ModelFile& f) { f.rootBone = 0xFFFF, f.bones[2].nextSibling = 1; }); },
       .result = true,
       .boxes = {}},
  };
  // Each row starts from scratch: the boxes are cleared, the faults are set, and the previous file
  // is removed. The remove result is ignored because the file is often absent.
  for (const LoadRow& r : rows) {
    boxes.shown.clear();
    faults.buffersLeft = r.buffersLeft;
    faults.refuseBufferLock = r.refuseLock;
    static_cast<void>(plat::GetFiles().Remove("models\\m.mdl"));
    if (r.bytes) Save("models\\m.mdl", r.bytes());
    kvrCModel model;
    EXPECT_EQ(model.Load(Holder(), "models\\m.mdl"), r.result) << r.name;
    EXPECT_EQ(BoxTexts(), r.boxes) << r.name;
    // Every box from any row must carry the same caption and warning icon.
    for (const auto& b : boxes.shown) {
      EXPECT_EQ(b.caption, "ERROR!!") << r.name;
      EXPECT_EQ(b.icon, plat::BoxIcon::Warning) << r.name;
    }
  }
}

TEST_F(ModelLoad, WhatAGoodFileGives) {
  ModelFile f = SmallModel();
  f.subsets[0].material.power = 7;
  // The second subset copies the first, then swaps its list for a four-index strip.
  f.subsets.push_back(f.subsets[0]);
  f.subsets[1].strip = {0, 1, 2, 3};
  f.subsets[1].list.clear();
  // A required count of 5 is kept as read, even though the strip has 4 indices.
  f.subsets[1].requiredCount = 5;
  f.subsets[1].openingByte = 'Q';  // the byte after the material is skipped unseen
  f.bones = {Bone("root", -1, 1, -1), Bone("child", 0, -1, -1)};
  // Any value will do here; the test only checks that it comes back.
  f.bones[1].thirdLink = 0x1234;
  f.bones[1].offset = plat::Matrix::Translation({1, 2, 3});
  f.bones[1].local = plat::Matrix::Translation({4, 5, 6});
  f.rootBone = 0;
  Save("models\\m.mdl", BuildModelFile(f));
  kvrCModel model;
  ASSERT_TRUE(model.Load(Holder(), "models\\m.mdl"));
  EXPECT_TRUE(boxes.shown.empty());
  const kvrCVertexData& v = model.GetVertexData();
  // Vertex type 0 gives the same format as in FormatsByType, and 36 is sizeof(PlainVertex).
  EXPECT_EQ(v.GetFvf(), 0x152u);
  EXPECT_EQ(v.GetStride(), 36u);
  EXPECT_EQ(v.GetVertexCount(), 4u);
  ASSERT_TRUE(v.GetVertexBuffer());
  // The device buffer and the system copy both hold the file's vertex bytes unchanged.
  EXPECT_EQ(std::memcmp(v.GetVertexBuffer()->Bytes(), f.vertices.data(), f.vertices.size()), 0);
  EXPECT_EQ(std::memcmp(v.GetSystemCopy(), f.vertices.data(), f.vertices.size()), 0);
  ASSERT_EQ(model.GetSubsetCount(), 2u);
  const kvrCSubset& s0 = *model.GetSubset(0);
  EXPECT_EQ(s0.listIndexCount, 6u);
  EXPECT_EQ(s0.stripIndexCount, 0u);
  EXPECT_FLOAT_EQ(s0.material.diffuse.g, 0.5f);
  EXPECT_FLOAT_EQ(s0.material.power, 7);
  EXPECT_EQ(s0.textureFlag, 0u) << "no texture name";
  EXPECT_FALSE(s0.texture.GetTexture());
  const kvrCSubset& s1 = *model.GetSubset(1);
  EXPECT_EQ(s1.requiredCount, 5u);
  EXPECT_EQ(s1.stripIndexCount, 4u);
  ASSERT_TRUE(s1.indexBuffer);
  // The index buffer holds the strip indices 0 to 3, so entry 3 is 3.
  EXPECT_EQ(s1.indexBuffer->At(3), 3);
  // Asking for a subset past the count returns null.
  EXPECT_EQ(model.GetSubset(2), nullptr);
  ASSERT_EQ(model.GetBoneCount(), 2u);
  EXPECT_EQ(model.GetRootBone(), 0);
  const kvrCBone& b = model.GetBones()[1];
  EXPECT_STREQ(b.Name().Get(), "child");
  EXPECT_EQ(b.GetParent(), 0);
  EXPECT_EQ(b.GetThirdLink(), 0x1234) << "kept, though nothing reads it";
  // The offset's translation (1, 2, 3) sits in row 3, so m[3][2] is its z of 3; the local matrix
  // below likewise gives m[3][1] = 5.
  EXPECT_FLOAT_EQ(b.GetOffsetMatrix().m[3][2], 3);
  plat::Matrix local;
  b.GetLocalMatrix(local);
  EXPECT_FLOAT_EQ(local.m[3][1], 5);

  // A second load clears the vertices and subsets; a file without bones keeps the old ones.
  ModelFile g = SmallModel();
  // Type 1 selects a different format, one whose size is 40 bytes.
  g.vertexType = 1;
  g.stride = 48;  // larger than the format's 40 bytes: the stride is used as it stands
  // Three vertices of 48 bytes each.
  g.vertices.resize(3 * 48);
  g.subsets[0].list = {0, 1, 2};
  Save("models\\m.mdl", BuildModelFile(g));
  ASSERT_TRUE(model.Load(Holder(), "models\\m.mdl"));
  EXPECT_EQ(model.GetVertexData().GetFvf(), 0x1D2u);
  EXPECT_EQ(model.GetVertexData().GetStride(), 48u) << "the file's stride, not the format's";
  EXPECT_EQ(model.GetVertexData().GetVertexCount(), 3u);
  EXPECT_EQ(model.GetSubsetCount(), 1u);
  // This file has no bones, so the two bones from the first load stay.
  EXPECT_EQ(model.GetBoneCount(), 2u);
  model.Clear();
  EXPECT_EQ(model.GetSubsetCount(), 0u);
  EXPECT_EQ(model.GetVertexData().GetVertexCount(), 0u);
  EXPECT_EQ(model.GetBoneCount(), 2u) << "Clear leaves the bones";
}

// Types 5 and 65535 give the same format as type 0.
TEST(ModelVertexType, FormatsByType) {
  const std::pair<std::uint16_t, std::uint32_t> rows[] = {{0, 0x152},  {1, 0x1D2}, {2, 0x115C},   {3, 0x2D2},
                                                          {4, 0x12DC}, {5, 0x152}, {65535, 0x152}};
  for (auto [type, fvf] : rows) EXPECT_EQ(ModelFvf(type), fvf) << type;
  // FvfSize measures each format: 52 bytes for type 2 and 64 for type 4.
  EXPECT_EQ(plat::FvfSize(ModelFvf(2)), 52);
  EXPECT_EQ(plat::FvfSize(ModelFvf(4)), 64);
}

// Blue, then pure green, which the model's colour key turns transparent.
std::vector<std::uint8_t> TinyBmp() {
  // Pixel 0 is blue and pixel 1 is pure green.
  return kvrtest::TwoPixelBmp([](int x, int) { return x == 0 ? 0x0000FFu : 0x00FF00u; });
}

TEST_F(ModelLoad, TexturesComeFromTheModelsFolder) {
  Save("models\\skin.bmp", TinyBmp());
  ModelFile f = SmallModel();
  f.subsets.push_back(f.subsets[0]);
  f.subsets.push_back(f.subsets[0]);
  f.subsets[0].texture = "skin.bmp";
  f.subsets[1].texture = "missing.bmp";
  // A 300-character name is longer than any path that is tried.
  f.subsets[2].texture = std::string(300, 'n');
  Save("models\\m.mdl", BuildModelFile(f));
  kvrCModel model;
  ASSERT_TRUE(model.Load(Holder(), "models\\m.mdl"));
  ASSERT_EQ(model.GetSubsetCount(), 3u);
  const kvrCSubset& s0 = *model.GetSubset(0);
  EXPECT_EQ(s0.textureFlag, 1u);
  ASSERT_TRUE(s0.texture.GetTexture());
  // Blue loads as opaque 0xFF0000FF.
  EXPECT_EQ(s0.texture.GetTexture()->Texels()[0], 0xFF0000FFu);
  EXPECT_EQ(s0.texture.GetTexture()->Texels()[1], 0u) << "green is the colour key";
  // The three named subsets get flags 1, 2 and 3, while the subset with no name in
  // WhatAGoodFileGives got 0.
  EXPECT_EQ(model.GetSubset(1)->textureFlag, 2u) << "a texture that fails keeps its flag";
  EXPECT_FALSE(model.GetSubset(1)->texture.GetTexture());
  EXPECT_EQ(model.GetSubset(2)->textureFlag, 3u) << "a 300-byte name is read whole";
  EXPECT_EQ(model.GetSubset(2)->listIndexCount, 6u) << "and the counts after it are found";
  const std::vector<std::string> lines = kvrtest::LogLines();
  // The log records each texture load: success under one prefix, failure under the other, both
  // with the full path.
  EXPECT_NE(std::find(lines.begin(), lines.end(), ">Complete LoadTexture(DIB)models\\skin.bmp"), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "!-ERROR-! LoadTexture(DIB)models\\missing.bmp"),
            lines.end());
  for (const std::string& l : lines)
    EXPECT_EQ(l.find("nnnnnnnnnnnnnnnnnnnn"), std::string::npos) << "a path past 127 characters is not tried";

  // A path with no backslash has no folder: the name alone is used, from the current folder.
  Save("skin.bmp", TinyBmp());
  // The model sits in the current folder, so skin.bmp is looked up there too.
  Save("m2.mdl", BuildModelFile(f));
  ASSERT_TRUE(model.Load(Holder(), "m2.mdl"));
  EXPECT_TRUE(model.GetSubset(0)->texture.GetTexture());
}

// The string holds at most 255 characters; appends past that are dropped.
TEST(FixedString, LengthAppendAndCopy) {
  kvrCFixedString s;
  EXPECT_EQ(s.Length(), 0);
  for (int i = 0; i < 300; ++i) s.Append('a');
  EXPECT_EQ(s.Length(), 255) << "cut at 255";
  kvrCFixedString t;
  t.Copy(s);
  EXPECT_EQ(t.Length(), 255);
  t.Clear();
  EXPECT_EQ(t.Length(), 0);
  t.Append('x');
  EXPECT_STREQ(t.Get(), "x");
}

}  // namespace
