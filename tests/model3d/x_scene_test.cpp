#include "game/model3d/x_scene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "game/model3d/x_animation.h"
#include "game/model3d/x_frame.h"
#include "game/model3d/x_mesh_container.h"
#include "platform/file.h"
#include "platform/files.h"
#include "platform/image/png_writer.h"
#include "platform/render/vertex_format.h"
#include "tests/support/headless_device.h"
#include "tests/support/temp_folder.h"
#include "tests/support/x_file_builder.h"

namespace {

constexpr float kPi = 3.14159265f;
const char kEnumerationText[] = "列挙オブジェクトの作成に失敗\nファイルがないか無効な可能性があります。";

// Runs a test in the run folder, where the sample scene and its texture are.
struct InRunFolder {
  InRunFolder() : previous(std::filesystem::current_path()) {
    const char* run = std::getenv("KVR_RUN_DIR");
    if (run) std::filesystem::current_path(run);
  }
  ~InRunFolder() { std::filesystem::current_path(previous); }
  std::filesystem::path previous;
};

struct Counted : kvrCXObject {
  explicit Counted(int* deaths) : deaths_(deaths) {}
  ~Counted() override { ++*deaths_; }
  int* deaths_;
};

TEST(XList, OwnershipAndLinks) {
  int deaths = 0;
  kvrCXList a, b;
  auto* one = new Counted(&deaths);
  auto* two = new Counted(&deaths);
  auto* three = new Counted(&deaths);
  a.PushBack(one);
  a.PushBack(two);
  a.PushFront(three);
  ASSERT_EQ(a.GetCount(), 3u);
  EXPECT_EQ(a.GetAt(0), three);
  EXPECT_EQ(a.GetAt(2), two);
  EXPECT_EQ(a.GetAt(3), nullptr);
  // Pushing into another list moves the object.
  b.PushBack(one);
  EXPECT_EQ(a.GetCount(), 2u);
  EXPECT_EQ(one->GetOwner(), &b);
  EXPECT_EQ(a.GetFirst(), three);
  EXPECT_EQ(three->GetNext(), two);
  // Unlinking through the wrong list changes nothing.
  a.Unlink(one);
  EXPECT_EQ(b.GetCount(), 1u);
  // A released object leaves its list.
  two->Release();
  EXPECT_EQ(deaths, 1);
  EXPECT_EQ(a.GetCount(), 1u);
  EXPECT_EQ(a.GetLast(), three);
  // Clearing drops the list's reference; an object someone else holds survives outside it.
  three->AddRef();
  a.Clear();
  EXPECT_EQ(deaths, 1);
  EXPECT_EQ(three->GetOwner(), nullptr);
  EXPECT_EQ(a.GetCount(), 0u);
  three->Release();
  EXPECT_EQ(deaths, 2);
  b.Clear();
  EXPECT_EQ(deaths, 3);
}

// A scene held by the test; the scene deletes itself on its last release.
struct Scene {
  Scene() : scene(new kvrCXScene) {}
  ~Scene() { scene->Release(); }
  kvrCXScene* operator->() { return scene; }
  kvrCXScene* scene;
};

std::vector<kvrCXFrame*> Frames(kvrCXScene& s) {
  std::vector<kvrCXFrame*> out;
  for (kvrCXObject* o = s.GetFrames().GetFirst(); o; o = o->GetNext())
    out.push_back(static_cast<kvrCXFrame*>(o));
  return out;
}

kvrCXFrame* FrameNamed(kvrCXScene& s, const char* name) {
  for (kvrCXFrame* f : Frames(s)) {
    if (f->NameEquals(name)) return f;
  }
  return nullptr;
}

TEST(XScene, SampleSceneInBothFormsLoadsTheSameFramesMeshesAndKeys) {
  InRunFolder here;
  kvrtest::HeadlessDevice device(64, 48, true);
  for (const char* file : {"resource\\mesh\\xsample.x", "resource\\mesh\\xsample_bin.x"}) {
    SCOPED_TRACE(file);
    Scene s;
    ASSERT_EQ(s->LoadFromFile(file, device.device.get()), nullptr);
    std::vector<std::string> names;
    for (kvrCXFrame* f : Frames(*s.scene)) names.push_back(f->GetName());
    EXPECT_EQ(names, (std::vector<std::string>{"MASTER_FRAME", "Pole_Root", "Bone0", "Bone1", "Bone2"}));
    EXPECT_EQ(FrameNamed(*s.scene, "Bone1")->GetParent(), FrameNamed(*s.scene, "Bone0"));
    EXPECT_FLOAT_EQ(FrameNamed(*s.scene, "Bone2")->GetTransform().m[3][1], 1.0f);
    ASSERT_EQ(s->GetMeshContainers().GetCount(), 1u);
    auto* mesh = static_cast<kvrCXMeshContainer*>(s->GetMeshContainers().GetFirst());
    EXPECT_STREQ(mesh->GetName(), "Pole");
    EXPECT_EQ(mesh->GetFrame(), FrameNamed(*s.scene, "Pole_Root"));
    EXPECT_EQ(mesh->GetBoneCount(), 3u);
    EXPECT_EQ(mesh->GetPaletteSize(), 3u);
    // The middle ring leans on three bones: two explicit weights and the indices.
    EXPECT_EQ(mesh->GetShaderIndex(), 3);
    EXPECT_EQ(mesh->GetMesh().Fvf(),
              plat::kFvfXyzB3 | plat::kFvfLastBetaUByte4 | plat::kFvfNormal | plat::FvfTex(1));
    EXPECT_EQ(mesh->GetBoneCombinationCount(), 2u);  // one per material
    EXPECT_NE(mesh->GetVertexShader(), kvrCXMeshContainer::kNoShader);
    EXPECT_EQ(mesh->GetBoneMatrices()[2], &FrameNamed(*s.scene, "Bone2")->GetCombinedMatrix());
    auto* cloth = static_cast<kvrCXMaterial*>(mesh->GetMaterials().GetAt(0));
    auto* gold = static_cast<kvrCXMaterial*>(mesh->GetMaterials().GetAt(1));
    ASSERT_NE(cloth->GetTexture(), nullptr);
    EXPECT_EQ(cloth->GetMaterial().diffuse, (plat::ColourValue{1, 1, 1, 1}));  // textured: stays white
    EXPECT_EQ(gold->GetTexture(), nullptr);
    EXPECT_FLOAT_EQ(gold->GetMaterial().ambient.g, 0.75f);  // ambient copied from diffuse
    ASSERT_EQ(s->GetAnimations().GetCount(), 4u);
    auto* top = static_cast<kvrCXAnimation*>(s->GetAnimations().GetAt(3));
    EXPECT_STREQ(top->GetFrameName(), "Bone2");
    EXPECT_EQ(top->GetRotationKeyCount(), 3u);
    EXPECT_EQ(top->GetPositionKeyCount(), 3u);
    EXPECT_EQ(FrameNamed(*s.scene, "Bone2")->GetAnimation(), top);
    EXPECT_EQ(static_cast<kvrCXAnimation*>(s->GetAnimations().GetAt(0))->GetMatrixKeyCount(), 3u);
  }
}

std::string Write(const char* name, const kvrtest::XBytes& bytes) {
  kvrtest::WriteFileBytes(name, std::string(bytes.begin(), bytes.end()));
  return name;
}

TEST(XScene, LoadFailuresGiveTheirTexts) {
  kvrtest::TempFolder folder;
  kvrtest::HeadlessDevice device(16, 16, true);
  kvrtest::XBytes truncated = kvrtest::XText("Frame A {");
  kvrtest::XBytes badMagic = kvrtest::XText("Frame A {}");
  badMagic[0] = 'z';
  struct Row {
    const char* what;
    std::string file;
    const char* text;
  } rows[] = {
      {"missing file", "nothing.x", kEnumerationText},
      {"truncated", Write("cut.x", truncated), kEnumerationText},
      {"wrong magic", Write("magic.x", badMagic), kEnumerationText},
      {"unknown template", Write("gadget.x", kvrtest::XText("Gadget {}")), kEnumerationText},
      {"mesh with a face past its vertices",
       Write("mesh.x", kvrtest::XText("Mesh M { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,7;; }")),
       "ファイルが読めませんでした"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    Scene s;
    const char* error = s->LoadFromFile(r.file.c_str(), device.device.get());
    ASSERT_NE(error, nullptr);
    EXPECT_STREQ(error, r.text);
    // The root frame is there whatever happened after it.
    EXPECT_NE(s->GetRootFrame(), nullptr);
  }
  // Only an animation set at the top: the root frame alone, no meshes.
  Scene only;
  Write("anim.x",
        kvrtest::XText("Header { 1; 0; 1; } Material { 1;1;1;1;; 1; 0;0;0;; 0;0;0;; } AnimationSet {}"));
  EXPECT_EQ(only->LoadFromFile("anim.x", device.device.get()), nullptr);
  EXPECT_EQ(only->GetFrames().GetCount(), 1u);
  EXPECT_EQ(only->GetMeshContainers().GetCount(), 0u);
  EXPECT_EQ(only->Render(), 0u);
}

// A file system of one file, far larger than the ceiling, whose bytes are counted as they
// are read.
class HugeFile final : public plat::FileSystem {
 public:
  static constexpr std::int64_t kSize = 300ll << 20;
  std::uint64_t read = 0;

  plat::File Open(std::string_view path, const char* mode) override {
    if (path != "huge.x" || std::string_view(mode).find('r') == std::string_view::npos) return {};
    return plat::StreamFile(std::make_unique<Stream>(*this));
  }
  bool MakeFolder(std::string_view) override { return false; }
  bool Rename(std::string_view, std::string_view) override { return false; }
  bool Remove(std::string_view) override { return false; }
  bool Exists(std::string_view path) override { return path == "huge.x"; }
  std::string CurrentFolder() override { return "/"; }
  bool SetCurrentFolder(std::string_view) override { return false; }

 private:
  // An X file's header, then a comment that never ends.
  class Stream final : public plat::FileStream {
   public:
    explicit Stream(HugeFile& file) : file_(file) {}
    std::int64_t Read(std::uint8_t* into, std::size_t size) override {
      const std::size_t n = std::min(size, static_cast<std::size_t>(kSize - at_));
      for (std::size_t i = 0; i < n; ++i) {
        const std::int64_t at = at_ + static_cast<std::int64_t>(i);
        into[i] = static_cast<std::uint8_t>(at < 16 ? "xof 0303txt 0032"[at] : at == 16 ? '#' : 'x');
      }
      at_ += static_cast<std::int64_t>(n);
      file_.read += n;
      return static_cast<std::int64_t>(n);
    }
    std::int64_t Seek(std::int64_t offset, int whence) override {
      const std::int64_t from = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? at_ : kSize;
      at_ = std::clamp<std::int64_t>(from + offset, 0, kSize);
      return at_;
    }

   private:
    HugeFile& file_;
    std::int64_t at_ = 0;
  };
};

TEST(XScene, AFileLargerThanTheCeilingIsRefusedBeforeItIsRead) {
  HugeFile huge;
  plat::ScopedFiles use(&huge);
  kvrtest::HeadlessDevice device(16, 16, true);
  Scene s;
  EXPECT_STREQ(s->LoadFromFile("huge.x", device.device.get()), kEnumerationText);
  EXPECT_LT(huge.read, 1u << 20);
}

// A scene loaded from X text in a folder of its own.
struct TextScene {
  explicit TextScene(std::string_view text) {
    Write("scene.x", kvrtest::XText(text));
    error = s->LoadFromFile("scene.x", device.device.get());
  }
  kvrtest::TempFolder folder;
  kvrtest::HeadlessDevice device{16, 16, true};
  Scene s;
  const char* error = nullptr;
};

// Frames A and B (both "Twin"), C under B; animations for them built from key rows.
const char kKeyScene[] = R"(
Frame Twin { FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 7,8,9,1;; } }
Frame Twin { FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 1,2,3,1;;}
  Frame Child { FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,10,0,1;; } } }
Frame Mover { }
AnimationSet {
  Animation { { Twin } AnimationKey { 0; 2; 0;4;1,0,0,0;;, 100;4;0,0,0,1;;; } }
  Animation { { Mover } AnimationKey { 2; 3; 0;3;0,0,0;;, 10;3;10,0,0;;, 20;3;10,20,0;;; }
              AnimationKey { 4; 2; 0;16;1,0,0,0,0,1,0,0,0,0,1,0,1,1,1,1;;, 10;16;1,0,0,0,0,1,0,0,0,0,1,0,2,2,2,1;;; } }
  Animation { { Lonely } AnimationKey { 1; 1; 5;3;2,2,2;;; } }
}
)";

TEST(XAnimation, KeyLookupAndTheTimeUpdate) {
  TextScene t(kKeyScene);
  ASSERT_EQ(t.error, nullptr);
  Scene& s = t.s;
  auto* twinAnim = static_cast<kvrCXAnimation*>(s->GetAnimations().GetAt(0));
  auto* moverAnim = static_cast<kvrCXAnimation*>(s->GetAnimations().GetAt(1));
  auto* lonely = static_cast<kvrCXAnimation*>(s->GetAnimations().GetAt(2));
  // Both frames named Twin take the animation; a reference to no frame names none and binds nothing.
  std::vector<kvrCXFrame*> twins;
  for (kvrCXFrame* f : Frames(*s.scene)) {
    if (f->NameEquals("Twin")) twins.push_back(f);
  }
  ASSERT_EQ(twins.size(), 2u);
  EXPECT_EQ(twins[0]->GetAnimation(), twinAnim);
  EXPECT_EQ(twins[1]->GetAnimation(), twinAnim);
  EXPECT_STREQ(lonely->GetFrameName(), "");
  for (kvrCXFrame* f : Frames(*s.scene)) EXPECT_NE(f->GetAnimation(), lonely);

  struct PositionRow {
    const char* what;
    float time;
    float x, y;
  } positions[] = {
      {"start", 0, 0, 0},
      {"between the first two", 5, 5, 0},
      {"exactly an inner key", 10, 10, 0},
      {"the last key is a whole period", 20, 0, 0},
      {"a later period", 45, 5, 0},
      {"a negative time holds the first key", -3, 0, 0},
      {"no number reads as the start", std::nanf(""), 0, 0},
  };
  for (const PositionRow& r : positions) {
    const plat::Matrix& m = moverAnim->PositionAt(r.time);
    EXPECT_NEAR(m.m[3][0], r.x, 1e-4f) << r.what;
    EXPECT_NEAR(m.m[3][1], r.y, 1e-4f) << r.what;
  }
  // Matrix keys are not blended: s = 0.5 keeps the earlier key.
  EXPECT_FLOAT_EQ(moverAnim->MatrixAt(5).m[3][0], 1);
  EXPECT_FLOAT_EQ(moverAnim->MatrixAt(6).m[3][0], 2);
  // One key: its value at every time.
  EXPECT_FLOAT_EQ(lonely->ScaleAt(123).m[0][0], 2);
  // Rotation keys at 0 and 100 (identity to half a turn about z) at time 250: a quarter turn.
  const plat::Matrix& r = twinAnim->RotationAt(250);
  EXPECT_NEAR(r.m[1][1], 0, 1e-5f);
  EXPECT_NEAR(std::fabs(r.m[0][1]), 1, 1e-5f);

  // Rotation keys only: the frame keeps its own translation; a plain child rides on it.
  s->SetTime(0);
  EXPECT_FLOAT_EQ(twins[1]->GetCombinedMatrix().m[3][0], 1);
  EXPECT_FLOAT_EQ(twins[1]->GetCombinedMatrix().m[3][2], 3);
  const plat::Matrix& child = FrameNamed(*s.scene, "Child")->GetCombinedMatrix();
  EXPECT_FLOAT_EQ(child.m[3][1], 12);
  // Matrix keys win over the position keys of the same animation.
  EXPECT_FLOAT_EQ(FrameNamed(*s.scene, "Mover")->GetCombinedMatrix().m[3][0], 1);
  s->ResetPose();
  EXPECT_FLOAT_EQ(child.m[3][1], 0);
}

// A frame's combined matrix as its own walk to the root makes it: each node's local
// matrix, the frame's first, multiplied on the right.
plat::Matrix WalkToTheRoot(kvrCXFrame* frame, float time) {
  plat::Matrix combined = plat::Matrix::Identity();
  for (kvrCXFrame* node = frame; node; node = node->GetParent()) {
    plat::Matrix local = node->GetTransform();
    if (kvrCXAnimation* a = node->GetAnimation()) {
      local = plat::Matrix::Identity();
      if (a->GetMatrixKeyCount() > 0) {
        local = a->MatrixAt(time);
      } else {
        if (a->GetScaleKeyCount() > 0) local = local * a->ScaleAt(time);
        if (a->GetRotationKeyCount() > 0) local = local * a->RotationAt(time);
        if (a->GetPositionKeyCount() > 0) local = local * a->PositionAt(time);
        for (int j = 0; a->GetPositionKeyCount() == 0 && j < 3; ++j)
          local.m[3][j] += node->GetTransform().m[3][j];
      }
    }
    combined = combined * local;
  }
  return combined;
}

TEST(XAnimation, EveryFrameIsPosedAsItsWalkToTheRootWouldPoseIt) {
  InRunFolder here;
  kvrtest::HeadlessDevice device(16, 16, true);
  Scene s;
  ASSERT_EQ(s->LoadFromFile("resource\\mesh\\xsample.x", device.device.get()), nullptr);
  for (float time : {0.0f, 13.0f, 40.0f, 77.5f}) {
    s->SetTime(time);
    for (kvrCXFrame* f : Frames(*s.scene)) {
      const plat::Matrix expected = WalkToTheRoot(f, time);
      for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
          EXPECT_NEAR(f->GetCombinedMatrix().m[r][c], expected.m[r][c], 1e-5f)
              << f->GetName() << " at " << time << " [" << r << "][" << c << "]";
        }
      }
    }
  }
}

// Keys out of time order and keys sharing a time: the lookup takes the first key, in file
// order, whose time is not below the time asked for.
const char kUnorderedKeyScene[] = R"(
Frame Unsorted { }
Frame Repeated { }
AnimationSet {
  Animation { { Unsorted } AnimationKey { 2; 5; 0;3;0,0,0;;, 30;3;9,0,0;;, 10;3;1,0,0;;, 20;3;2,0,0;;, 40;3;4,0,0;;; } }
  Animation { { Repeated } AnimationKey { 2; 4; 0;3;0,0,0;;, 10;3;1,0,0;;, 10;3;5,0,0;;, 20;3;2,0,0;;; } }
}
)";

TEST(XAnimation, KeysOutOfOrderOrSharingATimeAreFoundInFileOrder) {
  TextScene t(kUnorderedKeyScene);
  ASSERT_EQ(t.error, nullptr);
  Scene& s = t.s;
  auto* unsorted = static_cast<kvrCXAnimation*>(s->GetAnimations().GetAt(0));
  auto* repeated = static_cast<kvrCXAnimation*>(s->GetAnimations().GetAt(1));
  struct Row {
    const char* what;
    kvrCXAnimation* animation;
    float time;
    float x;
  } rows[] = {
      // Times 0, 30, 10, 20, 40 with x 0, 9, 1, 2, 4.
      {"before a key that comes late in time but early in the file", unsorted, 5, 1.5f},
      {"at a key's time with an earlier key after it", unsorted, 10, 3},
      {"between later keys, still toward the earlier one in the file", unsorted, 25, 7.5f},
      {"past every key but the last", unsorted, 35, 3.5f},
      {"a later period", unsorted, 45, 1.5f},
      // Times 0, 10, 10, 20 with x 0, 1, 5, 2.
      {"at a shared time: the first of the two", repeated, 10, 1},
      {"after a shared time: from the second of the two", repeated, 15, 3.5f},
      {"the last key's time: a whole period", repeated, 20, 0},
  };
  for (const Row& r : rows) EXPECT_NEAR(r.animation->PositionAt(r.time).m[3][0], r.x, 1e-4f) << r.what;
}

// Frames named before and after each animation set, with a mesh whose bones name them.
// The last set, empty, is read with every frame in the list.
const char kAttachHead[] = R"(
Frame Twin { }
AnimationSet { Animation { { Twin } AnimationKey { 1; 1; 0;3;1,1,1;;; } } }
Frame Twin { }
)";
const char kAttachTail[] = R"(
Frame Solo { }
AnimationSet {
  Animation { { Solo } AnimationKey { 1; 1; 0;3;2,2,2;;; } }
  Animation { { Twin } AnimationKey { 1; 1; 0;3;3,3,3;;; } }
  Animation { { Solo } AnimationKey { 1; 1; 0;3;4,4,4;;; } }
}
Frame Twin { }
AnimationSet { }
Mesh M { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;;
  XSkinMeshHeader { 1; 1; 3; }
  SkinWeights { "Twin"; 3; 0,1,2; 1,1,1; 1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1;; }
  SkinWeights { "Solo"; 0;;; 1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1;; }
  SkinWeights { "Nobody"; 0;;; 1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1;; } }
)";

TEST(XAnimation, AnAnimationDrivesTheFramesOfItsNameReadBeforeIt) {
  TextScene t(std::string(kAttachHead) + kAttachTail);
  ASSERT_EQ(t.error, nullptr);
  Scene& s = t.s;
  const std::vector<kvrCXFrame*> f = Frames(*s.scene);  // the root, Twin, Twin, Solo, Twin
  ASSERT_EQ(f.size(), 5u);
  auto animation = [&](std::uint32_t i) { return static_cast<kvrCXAnimation*>(s->GetAnimations().GetAt(i)); };
  // The second set's animation of Twin reaches both Twins read so far, not the one after it;
  // of two animations of Solo in one set, the later one stays.
  EXPECT_EQ(f[1]->GetAnimation(), animation(2));
  EXPECT_EQ(f[2]->GetAnimation(), animation(2));
  EXPECT_EQ(f[3]->GetAnimation(), animation(3));
  EXPECT_EQ(f[4]->GetAnimation(), nullptr);
  // A bone takes the first frame of its name.
  auto* mesh = static_cast<kvrCXMeshContainer*>(s->GetMeshContainers().GetFirst());
  ASSERT_EQ(mesh->GetBoneMatrices().size(), 3u);
  EXPECT_EQ(mesh->GetBoneMatrices()[0], &f[1]->GetCombinedMatrix());
  EXPECT_EQ(mesh->GetBoneMatrices()[1], &f[3]->GetCombinedMatrix());
  EXPECT_EQ(mesh->GetBoneMatrices()[2], nullptr);

  // A load that fails after a set keeps what the set gave the frames before it.
  TextScene cut(std::string(kAttachHead) + "Mesh Bad { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,7;; }");
  EXPECT_STREQ(cut.error, "ファイルが読めませんでした");
  const std::vector<kvrCXFrame*> g = Frames(*cut.s.scene);
  ASSERT_EQ(g.size(), 3u);
  EXPECT_EQ(g[1]->GetAnimation(), cut.s->GetAnimations().GetFirst());
  EXPECT_EQ(g[2]->GetAnimation(), nullptr);
}

TEST(XScene, PlacementLookAtAndScreenPosition) {
  Scene s;
  s->Translate(1, 0, 0);
  s->RotateY(kPi / 2);
  plat::Vector3 p;
  s->GetPosition(p);
  EXPECT_NEAR(p.x, 0, 1e-5f);
  EXPECT_NEAR(p.z, -1, 1e-5f);

  plat::Matrix before;
  s->GetWorld(before);
  plat::Vector3 same = p, up{0, 1, 0};
  EXPECT_FALSE(s->LookAt(same, up));
  plat::Matrix after;
  s->GetWorld(after);
  EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
  // Up along the view: (0, 1, 0) is tried, then (0, 0, 1).
  plat::Vector3 target{p.x, p.y, p.z + 5}, along{0, 0, 1};
  ASSERT_TRUE(s->LookAt(target, along));
  EXPECT_NEAR(along.y, 1, 1e-5f);
  plat::Vector3 above{p.x, p.y + 5, p.z}, upward{0, 1, 0};
  ASSERT_TRUE(s->LookAt(above, upward));
  EXPECT_NEAR(upward.z, 1, 1e-5f);

  const plat::Matrix view = plat::Matrix::LookAt({0, 0, -10}, {0, 0, 0}, {0, 1, 0});
  const plat::Matrix projection = plat::Matrix::PerspectiveFov(kPi / 4, 1, 1, 100);
  s->SetViewProjection(view, projection);
  struct Row {
    const char* what;
    float z;
    bool visible;
  } rows[] = {
      {"in front", 0, true}, {"behind the camera", -20, false}, {"nearer than the near plane", -9.5f, false}};
  for (const Row& r : rows) {
    s->SetWorld(plat::Matrix::Translation({0, 0, r.z}));
    float out[4] = {};
    EXPECT_EQ(s->GetScreenPosition(out), r.visible) << r.what;
    if (r.visible) {
      EXPECT_NEAR(out[0], 0.5f, 1e-5f);
      EXPECT_NEAR(out[1], 0.5f, 1e-5f);
    }
  }
}

TEST(XMeshContainer, NormalizeMatrixAxesKeepsZeroColumns) {
  plat::Matrix m{};
  m.m[0][0] = 3;
  m.m[1][0] = 4;
  m.m[3][0] = 9;  // the fourth row is left alone
  NormalizeMatrixAxes(m);
  EXPECT_FLOAT_EQ(m.m[0][0], 0.6f);
  EXPECT_FLOAT_EQ(m.m[1][0], 0.8f);
  EXPECT_FLOAT_EQ(m.m[3][0], 9);
  EXPECT_FLOAT_EQ(m.m[0][1], 0);
}

// The sample scene drawn from the front at a time; the frame read back.
std::vector<std::uint32_t> DrawSample(kvrtest::HeadlessDevice& device, kvrCXScene& s, float time) {
  const plat::Matrix view = plat::Matrix::LookAt({0, 1.6f, -4.5f}, {0, 1.5f, 0}, {0, 1, 0});
  const plat::Matrix projection = plat::Matrix::PerspectiveFov(kPi / 4, 4.0f / 3, 0.5f, 50);
  s.SetViewProjection(view, projection);
  s.SetLight({0.4f, -0.5f, 1}, 1, 1, 1);
  s.SetTime(time);
  EXPECT_TRUE(device->BeginScene());
  EXPECT_TRUE(device->Clear(plat::kClearTarget | plat::kClearDepth, 0xFF203040, 1));
  device->SetDepthTest(true);
  EXPECT_GT(s.Render(), 0u);
  EXPECT_TRUE(device->EndScene());
  EXPECT_TRUE(device->Present());
  const plat::PixelView v = device->PresentedFrame();
  std::vector<std::uint32_t> pixels;
  for (int y = 0; y < v.height; ++y) pixels.insert(pixels.end(), v.Row(y), v.Row(y) + v.width);
  std::filesystem::create_directories(KVR_MODEL3D_SHOTS);
  EXPECT_TRUE(plat::WritePng(
      std::string(KVR_MODEL3D_SHOTS) + "/xsample_t" + std::to_string(static_cast<int>(time)) + ".png", v));
  return pixels;
}

TEST(XScene, SampleDrawsAndSwaysWithTime) {
  InRunFolder here;
  kvrtest::HeadlessDevice device(320, 240, true);
  Scene s;
  ASSERT_EQ(s->LoadFromFile("resource\\mesh\\xsample.x", device.device.get()), nullptr);
  const auto rest = DrawSample(device, *s.scene, 0);
  const auto swayed = DrawSample(device, *s.scene, 40);
  constexpr std::uint32_t kBack = 0xFF203040;
  auto at = [](const std::vector<std::uint32_t>& p, int x, int y) {
    return p[static_cast<std::size_t>(y * 320 + x)] & 0xFFFFFF;
  };
  // At rest the pole stands in the middle: cloth below the centre, background at the sides.
  EXPECT_NE(at(rest, 160, 150), kBack & 0xFFFFFF);
  EXPECT_EQ(at(rest, 20, 150), kBack & 0xFFFFFF);
  const std::uint32_t cloth = at(rest, 160, 160);
  EXPECT_GT((cloth >> 16) & 0xFF, (cloth >> 8) & 0xFF) << std::hex << cloth;  // red cloth
  // Swayed, the top has left the middle column.
  int movedPixels = 0;
  for (std::size_t i = 0; i < rest.size(); ++i) movedPixels += rest[i] != swayed[i] ? 1 : 0;
  EXPECT_GT(movedPixels, 500);
}

}  // namespace
