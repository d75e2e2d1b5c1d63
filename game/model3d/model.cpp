/*
 * Loads a model file into a vertex buffer, per-subset index buffers with materials and textures,
 * and a bone array. ReadImage pulls the whole file into memory, a Cursor walks it with bounds
 * checks, and Load fills kvrCVertexData, the subsets and the bones in file order: header,
 * vertices, subsets, bones. Each count taken from the file is checked against the bytes left
 * before anything is allocated, and each index against the vertex count.
 */
#include "game/model3d/model.h"

#include <cstring>
#include <new>
#include <vector>

#include "config/error_caption.h"
#include "game/engine/direct_graphics.h"
#include "platform/dialog/message_box.h"
#include "platform/file_reader.h"
#include "platform/render/device.h"
#include "platform/render/vertex_format.h"

namespace {

// Pure green: alpha 255, red 0, green 255, blue 0. Green texels become transparent.
constexpr std::uint32_t kTextureKey = 4278255360u;
constexpr std::uint8_t kQuote = 0x22;
// Four colours of four floats plus the power float: 4 x 16 + 4 = 68, as ReadMaterial reads them.
constexpr std::size_t kMaterialBytes = 68;
// The smallest subset record (empty name, no indices) and bone record (empty name).
constexpr std::uint64_t kMinSubsetBytes = kMaterialBytes + 2 + 12;
// Per bone: 2 for the opening quote byte and the closing quote of an empty name, 128 for two 4 x 4
// float matrices, 8 for four 16-bit links. Per subset: 2 for the skipped byte and the closing
// quote, 12 for three 32-bit counts.
constexpr std::uint64_t kMinBoneBytes = 2 + 128 + 8;

void Box(const char* text) { plat::ShowMessageBox(text, kErrorCaption); }

// Reads the file image front to back; every read checks what remains first.
class Cursor {
 public:
  Cursor(const std::uint8_t* data, std::size_t size) : p_(data), left_(size) {}

  std::size_t Left() const { return left_; }
  const std::uint8_t* Here() const { return p_; }
  // The length is 64-bit so a product such as stride times vertex count is compared before any
  // narrowing; on failure the cursor does not move.
  bool Skip(std::uint64_t n) {
    if (n > left_) return false;
    p_ += n;
    left_ -= static_cast<std::size_t>(n);
    return true;
  }
  bool Byte(std::uint8_t& out) {
    if (left_ < 1) return false;
    out = *p_;
    return Skip(1);
  }
  bool U16(std::uint16_t& out) {
    if (left_ < 2) return false;
    out = static_cast<std::uint16_t>(p_[0] | (p_[1] << 8));
    return Skip(2);
  }
  bool U32(std::uint32_t& out) {
    if (left_ < 4) return false;
    out = static_cast<std::uint32_t>(p_[0]) | (static_cast<std::uint32_t>(p_[1]) << 8) |
          (static_cast<std::uint32_t>(p_[2]) << 16) | (static_cast<std::uint32_t>(p_[3]) << 24);
    return Skip(4);
  }
  bool Floats(float* out, std::size_t n) {
    if (left_ < 4 * n) return false;
    std::memcpy(out, p_, 4 * n);
    return Skip(4 * n);
  }
  bool Matrix(plat::Matrix& out) { return Floats(&out.m[0][0], 16); }
  bool Colour(plat::ColourValue& out) {
    float f[4];
    if (!Floats(f, 4)) return false;
    out = {f[0], f[1], f[2], f[3]};
    return true;
  }
  // A name up to the next quote, which is passed over; false when no quote follows.
  bool Name(kvrCFixedString& out) {
    out.Clear();
    const void* q = std::memchr(p_, kQuote, left_);
    if (!q) return false;
    const auto n = static_cast<std::size_t>(static_cast<const std::uint8_t*>(q) - p_);
    // Append drops characters past the 255th, but Skip still passes the whole name and its quote,
    // so the cursor stays aligned.
    for (std::size_t i = 0; i < n; ++i) out.Append(static_cast<char>(p_[i]));
    return Skip(n + 1);
  }

 private:
  const std::uint8_t* p_;
  std::size_t left_;
};

// Diffuse, ambient, specular and emissive as four floats each, then the power; stops at the first
// short read.
bool ReadMaterial(Cursor& c, plat::Material& m) {
  return c.Colour(m.diffuse) && c.Colour(m.ambient) && c.Colour(m.specular) && c.Colour(m.emissive) &&
         c.Floats(&m.power, 1);
}

// Everything before the last backslash, not counting one at index 0.
std::string TextureFolder(const std::string& path) {
  // Scans from the end down to index 1: "a\b\m.png" gives "a\b", while "\m.png" or "m.png" gives
  // an empty folder.
  for (std::size_t i = path.size(); i-- > 1;)
    if (path[i] == '\\') return path.substr(0, i);
  return {};
}

// The whole file, or the message box of the step that failed.
bool ReadImage(const std::string& path, std::unique_ptr<std::uint8_t[]>& image, std::size_t& size) {
  plat::FileReader file(path, "r+b");
  if (!file.IsOpen()) {
    Box("ファイルを開けません");
    return false;
  }
  // Files under 9 bytes are refused before any memory is taken.
  const std::int64_t end = file.Size();
  if (end < 9) {
    Box("ファイルサイズが異常です");
    return false;
  }
  size = static_cast<std::size_t>(end);
  image.reset(new (std::nothrow) std::uint8_t[size]);
  if (!image) {
    Box("ファイル格納メモリの取得に失敗しました");
    return false;
  }
  size = file.Read(0, image.get(), size);  // a file that shrank meanwhile is read as far as it goes
  return true;
}

}  // namespace

// Maps the file's vertex type to the format code the vertex buffer is created with; any other type
// gets the default code.
std::uint32_t ModelFvf(std::uint16_t vertexType) {
  switch (vertexType) {
    case kModelVertexSpecular: return 0x1D2;
    case kModelVertexBlended: return 0x115C;
    case kModelVertexSpecular2: return 0x2D2;
    case kModelVertexBlended2: return 0x12DC;
    default: return 0x152;
  }
}

// The product is taken in 64 bits, so a stride and count whose product exceeds 32 bits is refused
// by the limit instead of wrapping. Stride and count are stored only once the zero-filled buffer
// exists.
bool kvrCVertexData::Allocate(std::uint32_t stride, std::uint32_t count) {
  if (stride == 0 || count == 0) return false;
  system_.reset();
  const std::uint64_t bytes = std::uint64_t{stride} * count;
  if (bytes > plat::BufferBytes::kMaxLength) return false;
  system_.reset(new (std::nothrow) std::uint8_t[bytes]());
  if (!system_) return false;
  stride_ = stride;
  count_ = count;
  return true;
}

// Keeps two copies of the vertices, the system copy from Allocate and a device buffer, both filled
// from data. The format code comes from vertexType_, so the type must be set first.
bool kvrCVertexData::Create(plat::Device* device, std::uint32_t stride, std::uint32_t count,
                            const void* data) {
  if (!data) return false;
  buffer_.reset();
  if (!Allocate(stride, count)) return false;
  fvf_ = ModelFvf(vertexType_);
  const std::uint32_t bytes = stride * count;
  if (!device) return false;
  buffer_ = device->CreateVertexBuffer(bytes, fvf_);
  if (!buffer_) return false;
  void* locked = nullptr;
  if (!buffer_->Lock(0, 0, locked)) {
    buffer_.reset();
    return false;
  }
  std::memcpy(system_.get(), data, bytes);
  std::memcpy(locked, data, bytes);
  buffer_->Unlock();
  return true;
}

void kvrCVertexData::Release() {
  vertexType_ = 0;
  stride_ = 0;
  count_ = 0;
  system_.reset();
  buffer_.reset();
}

kvrCModel::~kvrCModel() {
  ReleasePose();
  Clear();
  bones_.reset();
}

void kvrCModel::ReleaseSubsets() {
  subsets_.reset();
  subsetCount_ = 0;
}

void kvrCModel::Clear() {
  vertexData_.Release();
  for (std::uint32_t i = 0; i < subsetCount_; ++i) subsets_[i].indexBuffer.reset();
  ReleaseSubsets();
}

bool kvrCModel::CreateSubsets(std::uint32_t count) {
  if (count == 0) return false;
  ReleaseSubsets();
  subsets_.reset(new (std::nothrow) kvrCSubset[count]);
  if (!subsets_) return false;
  subsetCount_ = count;
  return true;
}

bool kvrCModel::CreateBones(std::uint32_t count) {
  if (count == 0) return false;
  bones_.reset();
  // Zeroed before allocating, so a failed allocation leaves no count pointing into a missing
  // array.
  boneCount_ = 0;
  bones_.reset(new (std::nothrow) kvrCBone[count]);
  if (!bones_) return false;
  boneCount_ = count;
  return true;
}

bool kvrCModel::CreateSubsetIndices(plat::Device* device, std::uint32_t subset, std::uint32_t requiredCount,
                                    std::uint32_t stripCount, std::uint32_t listCount, const void* indices) {
  // Indices take 2 bytes each: strip 4 and list 6 give a 20-byte buffer. The sum is 64-bit so it
  // cannot wrap before the limit check.
  const std::uint64_t total = std::uint64_t{stripCount} + listCount;
  if (requiredCount == 0 || total == 0 || !indices || subset >= subsetCount_) return false;
  kvrCSubset& s = subsets_[subset];
  s.indexBuffer.reset();
  if (2 * total > plat::BufferBytes::kMaxLength || !device ||
      !(s.indexBuffer = device->CreateIndexBuffer(static_cast<std::uint32_t>(2 * total)))) {
    Box("error! CreateIndexBuffer");
    return false;
  }
  void* locked = nullptr;
  if (!s.indexBuffer->Lock(0, 0, locked)) {
    s.indexBuffer.reset();
    return false;
  }
  std::memcpy(locked, indices, static_cast<std::size_t>(2 * total));
  s.indexBuffer->Unlock();
  s.requiredCount = requiredCount;
  s.stripIndexCount = stripCount;
  s.listIndexCount = listCount;
  return true;
}

// Links below 0 mean none. Each parent, first-child and next-sibling link must be below the bone
// count; then a walk from the root over child and sibling links fails on any bone reached twice.
// Example: root 0 whose child 1 has sibling 0 reaches 0 again and fails. A negative root passes.
bool kvrCModel::BonesFormATree() const {
  const std::int32_t count = static_cast<std::int32_t>(boneCount_);
  auto inRange = [count](std::int16_t link) { return link < 0 || link < count; };
  for (std::uint32_t i = 0; i < boneCount_; ++i) {
    const kvrCBone& b = bones_[i];
    if (!inRange(b.GetParent()) || !inRange(b.GetFirstChild()) || !inRange(b.GetNextSibling())) return false;
  }
  if (!inRange(rootBone_)) return false;
  if (rootBone_ < 0) return true;
  std::vector<bool> seen(boneCount_, false);
  std::vector<std::int16_t> stack{rootBone_};
  while (!stack.empty()) {
    const std::int16_t i = stack.back();
    stack.pop_back();
    if (seen[static_cast<std::size_t>(i)]) return false;
    seen[static_cast<std::size_t>(i)] = true;
    const kvrCBone& b = bones_[static_cast<std::size_t>(i)];
    if (b.GetNextSibling() >= 0) stack.push_back(b.GetNextSibling());
    if (b.GetFirstChild() >= 0) stack.push_back(b.GetFirstChild());
  }
  return true;
}

bool kvrCModel::Load(kvrCDirectGraphics* graphics, const std::string& path) {
  std::unique_ptr<std::uint8_t[]> image;
  std::size_t size = 0;
  if (!ReadImage(path, image, size)) return false;
  Cursor c(image.get(), size);
  plat::Device* device = graphics ? graphics->GetDevice() : nullptr;

  Clear();
  std::uint16_t vertexType = 0;
  std::uint32_t stride = 0, vertexCount = 0;
  const bool header = c.Skip(8) && c.U16(vertexType);
  // Stored before Create, which takes the buffer format from it.
  if (header) vertexData_.SetVertexType(vertexType);
  if (!header || !c.U32(stride) || !c.U32(vertexCount) || std::uint64_t{stride} * vertexCount > c.Left() ||
      !vertexData_.Create(device, stride, vertexCount, c.Here())) {
    Box("頂点バッファの作成に失敗しました");
    return false;
  }
  c.Skip(std::uint64_t{stride} * vertexCount);

  std::uint32_t subsetCount = 0;
  // Each subset needs at least kMinSubsetBytes, so a count the remaining bytes cannot hold is
  // refused before allocating: 1000 subsets need 82000 bytes left.
  if (!c.U32(subsetCount) || std::uint64_t{subsetCount} * kMinSubsetBytes > c.Left() ||
      !CreateSubsets(subsetCount)) {
    Box("メモリの確保に失敗しました");
    return false;
  }

  const std::string folder = TextureFolder(path);
  for (std::uint32_t i = 0; i < subsetCount; ++i) {
    kvrCSubset& s = subsets_[i];
    kvrCFixedString name;
    std::uint32_t required = 0, strip = 0, list = 0;
    const bool record = ReadMaterial(c, s.material) && c.Skip(1) && c.Name(name);
    s.textureFlag = 0;
    if (record && name.Length() > 0) {
      // A textured subset is marked with its index plus one, so 0 means no texture.
      s.textureFlag = i + 1;
      const std::string texturePath = folder.empty() ? std::string(name.Get()) : folder + "\\" + name.Get();
      // A folder or path past the limit is treated as a texture that did not load.
      if (folder.size() <= kMaxPath && texturePath.size() <= kMaxPath)
        s.texture.LoadTextureFromFile(graphics, texturePath, kTextureKey, 255);
    }
    const bool counts = record && c.U32(required) && c.U32(strip) && c.U32(list);
    const std::uint64_t indexBytes = 2 * (std::uint64_t{strip} + list);
    bool indicesFit = counts && indexBytes <= c.Left();
    // Each 16-bit little-endian index must be below the vertex count; one out of range fails the
    // whole load.
    for (std::uint64_t k = 0; indicesFit && k < indexBytes / 2; ++k) {
      const std::uint8_t* at = c.Here() + 2 * k;
      indicesFit = static_cast<std::uint32_t>(at[0] | (at[1] << 8)) < vertexCount;
    }
    if (!indicesFit || !CreateSubsetIndices(device, i, required, strip, list, c.Here())) {
      Box("インデックスバッファの作成に失敗");
      return false;
    }
    c.Skip(indexBytes);
  }

  std::uint32_t boneCount = 0;
  // From here on, failures return false without a message box.
  if (!c.U32(boneCount)) return false;
  // Zero bones is a complete model without a skeleton.
  if (boneCount == 0) return true;
  std::uint16_t root = 0;
  if (!c.U16(root)) return false;
  // Read unsigned and reinterpreted, so 0xFFFF becomes -1, a root BonesFormATree treats as none.
  rootBone_ = static_cast<std::int16_t>(root);
  // Capped by kMaxBones and by the bytes left at kMinBoneBytes per bone before the array is
  // allocated.
  if (boneCount > kMaxBones || std::uint64_t{boneCount} * kMinBoneBytes > c.Left() || !CreateBones(boneCount))
    return false;
  for (std::uint32_t i = 0; i < boneCount; ++i) {
    kvrCBone& b = bones_[i];
    std::uint8_t quote = 0;
    if (!c.Byte(quote) || quote != kQuote) return false;
    plat::Matrix offset, local;
    std::uint16_t parent = 0, child = 0, third = 0, sibling = 0;
    if (!c.Name(b.Name()) || !c.Matrix(offset) || !c.Matrix(local) || !c.U16(parent) || !c.U16(child) ||
        !c.U16(third) || !c.U16(sibling))
      return false;
    b.SetOffsetMatrix(offset);
    b.SetLocalMatrix(local);
    b.SetLinks(static_cast<std::int16_t>(parent), static_cast<std::int16_t>(child),
               static_cast<std::int16_t>(third), static_cast<std::int16_t>(sibling));
  }
  // Any out-of-range link, or bone reached twice from the root, makes the load false.
  return BonesFormATree();
}
