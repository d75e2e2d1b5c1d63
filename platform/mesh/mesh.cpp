/*
 * Turns a Mesh data object from an X file into an indexed triangle mesh with materials and skin
 * weights, and splits a skinned mesh into bone combinations for indexed blending. Loading runs
 * ReadGeometry, ReadParts, SplitCorners, MakeMesh and SpreadWeights in order, each filling the
 * shared MeshParts, Corners or SkinMesh the next one reads. Blending gathers each vertex's
 * strongest bones, then walks the faces in attribute order through a Blending object. Each step
 * charges its work and bytes through a Meter against the file's MeshBudget before doing it, so the
 * first refusal stops the build with its reason.
 */
#include "platform/mesh/mesh.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

#include "platform/render/device.h"
#include "platform/render/vertex_format.h"
#include "platform/xfile/x_file.h"

namespace plat {

namespace {

// A vertex with every component a format can have.
struct FullVertex {
  Vector3 position;
  float weights[4] = {};
  std::uint8_t slots[4] = {};
  Vector3 normal;
  float pointSize = 0;
  // Opaque white when the source format has no diffuse colour, so a clone that gains one starts
  // visible.
  std::uint32_t diffuse = 0xFFFFFFFFu;
  std::uint32_t specular = 0;
  float tex[VertexLayout::kMaxTexSets][4] = {};
};

// memcpy copies bytes at any offset, so vertex components need no alignment.
template <class T>
void Put(std::uint8_t* at, const T& v) {
  std::memcpy(at, &v, sizeof v);
}
template <class T>
void Get(const std::uint8_t* at, T& v) {
  std::memcpy(&v, at, sizeof v);
}

// The reset lets components the layout lacks take the defaults instead of values left from the
// previous vertex, since CloneMeshFvf reuses one FullVertex. A negative offset means the layout
// has no such component.
void Decode(const VertexLayout& l, const std::uint8_t* p, FullVertex& v) {
  v = FullVertex{};
  Get(p, v.position);
  for (int i = 0; i < l.weights; ++i) Get(p + l.weightOffset + 4 * i, v.weights[i]);
  if (l.matrixIndices >= 0) std::memcpy(v.slots, p + l.matrixIndices, 4);
  if (l.normal >= 0) Get(p + l.normal, v.normal);
  if (l.pointSize >= 0) Get(p + l.pointSize, v.pointSize);
  if (l.diffuse >= 0) Get(p + l.diffuse, v.diffuse);
  if (l.specular >= 0) Get(p + l.specular, v.specular);
  for (int s = 0; s < l.texSets; ++s) std::memcpy(v.tex[s], p + l.texOffset[s], 4 * l.texFloats[s]);
}

void Encode(const VertexLayout& l, const FullVertex& v, std::uint8_t* p) {
  Put(p, v.position);
  for (int i = 0; i < l.weights; ++i) Put(p + l.weightOffset + 4 * i, v.weights[i]);
  if (l.matrixIndices >= 0) std::memcpy(p + l.matrixIndices, v.slots, 4);
  if (l.normal >= 0) Put(p + l.normal, v.normal);
  if (l.pointSize >= 0) Put(p + l.pointSize, v.pointSize);
  if (l.diffuse >= 0) Put(p + l.diffuse, v.diffuse);
  if (l.specular >= 0) Put(p + l.specular, v.specular);
  for (int s = 0; s < l.texSets; ++s) std::memcpy(p + l.texOffset[s], v.tex[s], 4 * l.texFloats[s]);
}

// Only model-space formats are accepted. Pretransformed ones carry positions that these routines
// do not handle.
bool ModelSpaceLayout(std::uint32_t fvf, VertexLayout& layout) {
  return DescribeFvf(fvf, layout) && !layout.pretransformed;
}

using ObjectSet = std::unordered_set<const xfile::DataObject*>;

// Returns false so that callers can write `return Fail(...)`.
bool Fail(std::string& error, std::string text) {
  error = std::move(text);
  return false;
}

// A build's charges against its file's budget: the budget's refusal becomes the build's
// error, and what the build holds until it ends is given back when the meter goes.
class Meter {
 public:
  explicit Meter(MeshBudget& budget) : budget_(budget) {
    // A budget already spent by an earlier build of the file fails this one at once.
    if (budget_.Spent()) reason_ = kSpent;
  }
  Meter(const Meter&) = delete;
  Meter& operator=(const Meter&) = delete;
  // Scratch bytes stay charged for the whole build and are handed back here.
  ~Meter() { budget_.GiveBack(scratch_); }

  // Work and the bytes the result keeps, refused before they are spent, so the counters
  // show what the build really did.
  bool Keep(std::uint64_t steps, std::uint64_t bytes) { return Took(budget_.Keep(steps, bytes), steps); }
  // Work and bytes held only for a moment, such as a vector's old block while it moves.
  bool Hold(std::uint64_t steps, std::uint64_t bytes) { return Took(budget_.Hold(steps, bytes), steps); }
  // Work and bytes held until the build ends.
  bool Scratch(std::uint64_t steps, std::uint64_t bytes) {
    if (!Keep(steps, bytes)) return false;
    scratch_ += bytes;
    return true;
  }
  // False when this build has read the object before.
  bool Read(const xfile::DataObject& o) {
    if (!named_.insert(&o).second) return false;
    (void)Scratch(0, kHashEntryBytes<ObjectSet::value_type>);  // a refusal shows as Over()
    return true;
  }
  bool Over() const { return !reason_.empty(); }
  // The budget's reason when it ran out, else `text`.
  bool Fail(std::string& error, const char* text) const {
    error = Over() ? reason_ : text;
    return false;
  }

 private:
  // The first refusal says which part of the allowance ran out; the budget is spent then,
  // so nothing after it is charged.
  bool Took(bool charged, std::uint64_t steps) {
    if (charged) return true;
    // Only the first refusal sets the reason. A refused Keep charges nothing, so Left() still
    // shows what was there. Example: 100 steps left and a request of 150 steps gives kTooMuchWork.
    if (!Over()) reason_ = steps > budget_.Left().steps ? kTooMuchWork : kTooMuchMemory;
    return false;
  }

  static constexpr const char* kSpent = "the file's meshes took more than its size allows";
  static constexpr const char* kTooMuchWork = "the mesh asks for more work than its size allows";
  static constexpr const char* kTooMuchMemory = "the mesh takes more memory than its size allows";

  MeshBudget& budget_;
  std::uint64_t scratch_ = 0;
  std::string reason_;
  ObjectSet named_;  // by this build
};

// Polygons stored flat: face f's corners are corner[start[f]] to corner[start[f + 1] - 1].
struct Faces {
  // Starts with 0, so FaceCount is start.size() - 1 and an empty list has no faces.
  std::vector<std::uint32_t> start{0};
  std::vector<std::uint32_t> corner;
  std::uint32_t Size(std::uint32_t f) const { return start[f + 1] - start[f]; }
  std::uint32_t At(std::uint32_t f, std::uint32_t k) const { return corner[start[f] + k]; }
};

// A Mesh child read member by member.
struct MeshParts {
  std::vector<Vector3> positions;
  Faces faces;
  // A face of n corners fans into n - 2 triangles.
  std::uint64_t triangles = 0;  // in the faces' fans
  bool haveNormals = false;
  std::vector<Vector3> normals;
  Faces normalFaces;
  std::vector<Vector2> uvs;
  std::vector<std::uint32_t> faceMaterials;
  std::uint32_t FaceCount() const { return static_cast<std::uint32_t>(faces.start.size() - 1); }
};

bool ReadFaces(xfile::DataCursor& c, std::uint32_t count, std::uint32_t limit, Faces& out, Meter& meter) {
  // Each face needs at least its 4-byte corner count, so a larger count cannot fit in the data
  // that is left.
  if (count > c.Left() / 4) return false;
  // Sized first, so what is held is what the faces take.
  xfile::DataCursor probe = c;
  std::uint64_t corners = 0;
  for (std::uint32_t f = 0; f < count; ++f) {
    std::uint32_t n;
    if (!probe.Dword(n) || n > probe.Left() / 4 || !probe.Skip(4ull * n)) return false;
    corners += n;
  }
  // Charges the exact size before anything is allocated. Example: faces of 3 and 4 corners give 7
  // corners, so 4 * (2 + 1 + 7) = 40 bytes and 18 steps.
  if (!meter.Scratch(2ull * (count + corners), 4ull * (count + 1 + corners))) return false;
  out = Faces{};
  out.start.reserve(count + 1ull);
  out.corner.reserve(corners);
  for (std::uint32_t f = 0; f < count; ++f) {
    std::uint32_t n;
    // The probe has already read these same dwords, so this read does not run out.
    c.Dword(n);
    for (std::uint32_t k = 0; k < n; ++k) {
      std::uint32_t i;
      // A corner must name an existing position (or normal), below `limit`.
      if (!c.Dword(i) || i >= limit) return false;
      out.corner.push_back(i);
    }
    out.start.push_back(static_cast<std::uint32_t>(out.corner.size()));
  }
  return true;
}

bool ReadVectors(xfile::DataCursor& c, std::uint32_t count, std::vector<Vector3>& out, Meter& meter) {
  // Twelve bytes per vector. The count is checked against the data left before any charge or
  // resize.
  if (count > c.Left() / 12 || !meter.Scratch(count, 12ull * count)) return false;
  out.resize(count);
  for (auto& v : out) {
    if (!c.Float(v.x) || !c.Float(v.y) || !c.Float(v.z)) return false;
  }
  return true;
}

// The text of a string member, or null.
const char* StringAt(xfile::DataCursor& c) {
  const char* s = nullptr;
  return c.String(s) ? s : nullptr;
}

// The data is diffuse RGBA, power, specular RGB and emissive RGB. Specular and emissive get alpha
// 1.
bool ReadMaterial(const xfile::DataObject& o, MaterialRecord& out, Meter& meter) {
  meter.Read(o);
  xfile::DataCursor c(o.GetData());
  Material& m = out.material;
  float specular[3], emissive[3];
  const bool ok = c.Float(m.diffuse.r) && c.Float(m.diffuse.g) && c.Float(m.diffuse.b) &&
                  c.Float(m.diffuse.a) && c.Float(m.power) && c.Float(specular[0]) && c.Float(specular[1]) &&
                  c.Float(specular[2]) && c.Float(emissive[0]) && c.Float(emissive[1]) &&
                  c.Float(emissive[2]);
  if (!ok) return false;
  m.specular = {specular[0], specular[1], specular[2], 1};
  m.emissive = {emissive[0], emissive[1], emissive[2], 1};
  // The last texture name given is the one that counts: looked for from the end, copied once.
  const auto& children = o.GetChildren();
  // Each child looked at costs one step, and the scan stops at the first usable name.
  for (auto it = children.rbegin(); it != children.rend(); ++it) {
    if (!meter.Keep(1, 0)) return false;
    if (!it->object || it->object->GetTemplate().name != "TextureFilename") continue;
    xfile::DataCursor t(it->object->GetData());
    const char* name = StringAt(t);
    if (!name) continue;
    const std::size_t length = std::strlen(name);
    meter.Read(*it->object);
    if (!meter.Keep(length, length)) return false;
    out.textureFile.assign(name, length);
    break;
  }
  return true;
}

bool ReadMaterialList(const xfile::DataObject& o, std::uint32_t faces, MeshParts& parts,
                      std::vector<MaterialRecord>& materials, Meter& meter, std::string& error) {
  xfile::DataCursor c(o.GetData());
  std::uint32_t declared, indexes;
  // Every index is a 4-byte dword, so `indexes` must fit in what is left.
  if (!c.Dword(declared) || !c.Dword(indexes) || indexes > c.Left() / 4) {
    return Fail(error, "malformed material list");
  }
  if (!meter.Scratch(indexes, 4ull * indexes)) return meter.Fail(error, "");
  std::vector<std::uint32_t> list(indexes);
  // These reads stay within the bytes checked above.
  for (auto& i : list) c.Dword(i);
  // The list's n-th material to its record: one record per material object, numbered
  // first, so that the records and slots are held at their size and never regrown.
  using RecordOf = std::unordered_map<const xfile::DataObject*, std::uint32_t>;
  RecordOf recordOf;
  std::size_t named = 0;
  // The first pass numbers each distinct Material object by first appearance and counts every
  // reference. Example: children M1, M2, M1 give records 0, 1, 0 and named = 3.
  for (const xfile::Child& child : o.GetChildren()) {
    if (!meter.Keep(1, 0)) return meter.Fail(error, "");
    if (!child.object || child.object->GetTemplate().name != "Material") continue;
    if (!meter.Scratch(0, 4)) return meter.Fail(error, "");
    ++named;
    if (recordOf.emplace(child.object, static_cast<std::uint32_t>(recordOf.size())).second &&
        !meter.Scratch(0, kHashEntryBytes<RecordOf::value_type>))
      return meter.Fail(error, "");
  }
  if (!meter.Keep(0, sizeof(MaterialRecord) * recordOf.size())) return meter.Fail(error, "");
  materials.reserve(recordOf.size());
  std::vector<std::uint32_t> slots;
  slots.reserve(named);
  for (const xfile::Child& child : o.GetChildren()) {
    if (!meter.Keep(1, 0)) return meter.Fail(error, "");
    if (!child.object || child.object->GetTemplate().name != "Material") continue;
    const std::uint32_t record = recordOf.find(child.object)->second;
    // Records are numbered in the same child order, so a record equal to the current count is met
    // for the first time. It is read then, and never again.
    if (record == materials.size()) {
      materials.emplace_back();
      if (!ReadMaterial(*child.object, materials.back(), meter))
        return meter.Fail(error, "malformed material");
    }
    // Slots map a list position to its record. With M1, M2, M1 they are [0, 1, 0], so index 2
    // shares M1's record.
    slots.push_back(record);
  }
  if (slots.empty()) return Fail(error, "material list without materials");
  if (!meter.Scratch(faces, 4ull * faces)) return meter.Fail(error, "");
  // Fewer indexes than faces: the last one goes on for the rest.
  parts.faceMaterials.assign(faces, 0);
  // Example: 5 faces with list {1, 0} give face 0 slots[1], and faces 1 to 4 slots[0]. An empty
  // list leaves every face on record 0.
  for (std::uint32_t f = 0; f < faces && !list.empty(); ++f) {
    const std::uint32_t m = list[std::min<std::size_t>(f, list.size() - 1)];
    if (m >= slots.size()) return Fail(error, "face material outside the list");
    parts.faceMaterials[f] = slots[m];
  }
  return true;
}

bool ReadSkinWeights(const xfile::DataObject& o, std::uint32_t positions, Bone& bone, Meter& meter) {
  xfile::DataCursor c(o.GetData());
  const char* name = StringAt(c);
  std::uint32_t n;
  // Each weight takes a 4-byte index and a 4-byte float, which gives the 8 in the bound. The
  // offset matrix follows them.
  if (!name || !c.Dword(n) || n > c.Left() / 8) return false;
  const std::size_t length = std::strlen(name);
  if (!meter.Keep(length + n, length + 8ull * n + sizeof bone)) return false;
  bone.name.assign(name, length);
  bone.vertices.resize(n);
  bone.weights.resize(n);
  for (auto& v : bone.vertices) {
    // Indices name file positions here. SpreadWeights later maps them to the vertices made from
    // them.
    if (!c.Dword(v) || v >= positions) return false;
  }
  for (auto& w : bone.weights) {
    if (!c.Float(w)) return false;
  }
  for (auto& row : bone.offset.m) {
    for (float& x : row) {
      if (!c.Float(x)) return false;
    }
  }
  return true;
}

}  // namespace

bool Mesh::Create(std::uint32_t fvf, std::uint32_t vertexCount, std::uint32_t faceCount) {
  VertexLayout layout;
  // Nothing is changed until these checks pass, so a refused Create leaves the mesh as it was.
  if (!ModelSpaceLayout(fvf, layout) || vertexCount > kMaxVertices) return false;
  fvf_ = fvf;
  stride_ = layout.size;
  vertexCount_ = vertexCount;
  vertices_.assign(static_cast<std::size_t>(vertexCount) * static_cast<std::size_t>(stride_), 0);
  indices_.assign(static_cast<std::size_t>(faceCount) * 3, 0);
  attributes_.assign(faceCount, 0);
  table_.clear();
  // Dropping the device buffers makes the Get calls rebuild them from the new data.
  vertexBuffer_.reset();
  indexBuffer_.reset();
  return true;
}

std::uint64_t Mesh::HeldBytes() const {
  // Two bytes per 16-bit index and four per attribute.
  return vertices_.size() + 2 * indices_.size() + 4 * attributes_.size() +
         sizeof(AttributeRange) * table_.size();
}

std::uint64_t Mesh::BytesFor(std::uint32_t fvf, std::uint32_t vertexCount, std::uint32_t faceCount) {
  VertexLayout layout;
  if (!ModelSpaceLayout(fvf, layout)) return 0;
  // Ten bytes per face: three 2-byte indices and a 4-byte attribute. Example: a 32-byte stride,
  // 100 vertices and 50 faces give 3200 + 500 = 3700. A format that is not model space gives 0.
  return static_cast<std::uint64_t>(layout.size) * vertexCount + 10ull * faceCount;
}

std::shared_ptr<VertexBuffer> Mesh::GetVertexBuffer(Device& device) {
  // The buffer is made on first use and cached. A failed create or lock leaves it null, so the
  // next call tries again. An empty mesh gets null.
  if (!vertexBuffer_ && !vertices_.empty()) {
    auto buffer = device.CreateVertexBuffer(static_cast<std::uint32_t>(vertices_.size()), fvf_);
    void* p = nullptr;
    if (buffer && buffer->Lock(0, 0, p)) {
      std::memcpy(p, vertices_.data(), vertices_.size());
      buffer->Unlock();
      vertexBuffer_ = std::move(buffer);
    }
  }
  return vertexBuffer_;
}

std::shared_ptr<IndexBuffer> Mesh::GetIndexBuffer(Device& device) {
  if (!indexBuffer_ && !indices_.empty()) {
    auto buffer = device.CreateIndexBuffer(static_cast<std::uint32_t>(indices_.size() * 2));
    void* p = nullptr;
    if (buffer && buffer->Lock(0, 0, p)) {
      std::memcpy(p, indices_.data(), indices_.size() * 2);
      buffer->Unlock();
      indexBuffer_ = std::move(buffer);
    }
  }
  return indexBuffer_;
}

// Each vertex is decoded to a FullVertex and encoded again. Components the target lacks are
// dropped, and ones the source lacks take FullVertex's defaults. `out` is assigned only on
// success.
bool CloneMeshFvf(const Mesh& in, std::uint32_t fvf, Mesh& out) {
  VertexLayout from, to;
  if (!ModelSpaceLayout(in.Fvf(), from) || !ModelSpaceLayout(fvf, to)) return false;
  Mesh clone;
  if (!clone.Create(fvf, in.VertexCount(), in.FaceCount())) return false;
  FullVertex v;
  for (std::uint32_t i = 0; i < in.VertexCount(); ++i) {
    Decode(from, in.Vertex(i), v);
    Encode(to, v, clone.Vertex(i));
  }
  clone.Indices() = in.Indices();
  clone.Attributes() = in.Attributes();
  clone.AttributeTable() = in.AttributeTable();
  clone.SetOptions(in.Options());
  out = std::move(clone);
  return true;
}

bool OptimizeByAttribute(const Mesh& in, Mesh& out) {
  std::vector<std::uint32_t> order(in.FaceCount());
  for (std::uint32_t f = 0; f < order.size(); ++f) order[f] = f;
  // The stable sort keeps faces with equal attributes in their original order.
  std::stable_sort(order.begin(), order.end(),
                   [&](std::uint32_t a, std::uint32_t b) { return in.Attributes()[a] < in.Attributes()[b]; });
  Mesh sorted;
  if (!sorted.Create(in.Fvf(), in.VertexCount(), in.FaceCount())) return false;
  for (std::uint32_t i = 0; i < in.VertexCount(); ++i)
    std::memcpy(sorted.Vertex(i), in.Vertex(i), in.Stride());
  std::vector<AttributeRange>& table = sorted.AttributeTable();
  for (std::uint32_t f = 0; f < order.size(); ++f) {
    const std::uint32_t src = order[f];
    const std::uint32_t attrib = in.Attributes()[src];
    sorted.Attributes()[f] = attrib;
    if (table.empty() || table.back().attribId != attrib) {
      // 0xFFFFFFFF marks a range with no vertex yet.
      table.push_back({attrib, f, 0, 0xFFFFFFFFu, 0});
    }
    AttributeRange& r = table.back();
    ++r.faceCount;
    for (int k = 0; k < 3; ++k) {
      const std::uint16_t index = in.Indices()[3 * src + k];
      sorted.Indices()[3 * f + k] = index;
      // Widens the range to span the smallest through the largest index. Example: indices 5, 2, 9
      // give start 5 count 1, then start 2 count 4, then start 2 count 8.
      const std::uint32_t end =
          std::max(r.vertexStart == 0xFFFFFFFFu ? 0 : r.vertexStart + r.vertexCount, index + 1u);
      r.vertexStart = std::min(r.vertexStart, static_cast<std::uint32_t>(index));
      r.vertexCount = end - r.vertexStart;
    }
  }
  sorted.SetOptions(in.Options());
  out = std::move(sorted);
  return true;
}

// Fails unless the format has a normal. Each face adds its unnormalized cross product, so larger
// faces weigh more. A vertex on no face keeps a zero normal.
bool ComputeNormals(Mesh& mesh) {
  VertexLayout l;
  if (!ModelSpaceLayout(mesh.Fvf(), l) || l.normal < 0) return false;
  std::vector<Vector3> sum(mesh.VertexCount());
  auto position = [&](std::uint16_t i) {
    Vector3 p;
    Get(mesh.Vertex(i), p);
    return p;
  };
  for (std::uint32_t f = 0; f < mesh.FaceCount(); ++f) {
    const std::uint16_t a = mesh.Indices()[3 * f], b = mesh.Indices()[3 * f + 1],
                        c = mesh.Indices()[3 * f + 2];
    // A face with an index past the vertices adds nothing.
    if (a >= sum.size() || b >= sum.size() || c >= sum.size()) continue;
    // Clockwise faces are the front in a left-handed view.
    const Vector3 n = Cross(position(b) - position(a), position(c) - position(a));
    for (std::uint16_t i : {a, b, c}) sum[i] = sum[i] + n;
  }
  for (std::uint32_t i = 0; i < mesh.VertexCount(); ++i) Put(mesh.Vertex(i) + l.normal, Normalize(sum[i]));
  return true;
}

namespace {

// The positions and faces the Mesh object holds itself, and how many triangles its
// polygons make.
bool ReadGeometry(const xfile::DataObject& object, MeshParts& parts, std::string& error, Meter& meter) {
  // Marks the Mesh object as read. Positions come first, then faces whose corners must name them.
  meter.Read(object);
  xfile::DataCursor c(object.GetData());
  std::uint32_t positions, faces;
  if (!c.Dword(positions) || !ReadVectors(c, positions, parts.positions, meter) || !c.Dword(faces) ||
      !ReadFaces(c, faces, positions, parts.faces, meter)) {
    return meter.Fail(error, "malformed mesh");
  }
  for (std::uint32_t f = 0; f < faces; ++f) {
    // Example: a pentagon adds 3 triangles.
    if (parts.faces.Size(f) < 3) return Fail(error, "a face of fewer than three corners");
    parts.triangles += parts.faces.Size(f) - 2;
  }
  return true;
}

bool ReadNormals(xfile::DataCursor& d, MeshParts& parts, std::string& error, Meter& meter) {
  const std::uint32_t faces = parts.FaceCount();
  std::uint32_t n, nf;
  // Normal faces must match the faces one for one, because corner k of face f pairs a position
  // with a normal. Their indices are checked against the normal count.
  if (!d.Dword(n) || !ReadVectors(d, n, parts.normals, meter) || !d.Dword(nf) ||
      !ReadFaces(d, nf, n, parts.normalFaces, meter) || nf != faces) {
    return meter.Fail(error, "normals that do not match the faces");
  }
  for (std::uint32_t f = 0; f < faces; ++f) {
    if (parts.normalFaces.Size(f) != parts.faces.Size(f))
      return Fail(error, "normals that do not match the faces");
  }
  parts.haveNormals = true;
  return true;
}

bool ReadTextureCoords(xfile::DataCursor& d, MeshParts& parts, std::string& error, Meter& meter) {
  std::uint32_t n;
  // One pair of 4-byte floats per position. The check bounds the reads below.
  if (!d.Dword(n) || n != parts.positions.size() || n > d.Left() / 8)
    return Fail(error, "texture coordinates not one per vertex");
  if (!meter.Scratch(n, 8ull * n)) return meter.Fail(error, "");
  parts.uvs.resize(n);
  for (auto& uv : parts.uvs) {
    d.Float(uv.x);
    d.Float(uv.y);
  }
  return true;
}

// The parts written inside the mesh: normals, texture coordinates, its material list and
// the skin weights of its bones.
bool ReadParts(const xfile::DataObject& object, MeshParts& parts, SkinMesh& out,
               std::vector<MaterialRecord>& materials, std::string& error, Meter& meter) {
  bool haveMaterials = false;
  for (const xfile::Child& child : object.GetChildren()) {
    // Each child costs one step whether or not it is read.
    if (!meter.Keep(1, 0)) return meter.Fail(error, "");
    // A mesh's parts are written inside it; a reference to nothing is skipped.
    if (!child.object) continue;
    const xfile::DataObject& o = *child.object;
    const std::string& type = o.GetTemplate().name;
    if (type != "MeshNormals" && type != "MeshTextureCoords" && type != "MeshMaterialList" &&
        type != "SkinWeights") {
      continue;
    }
    // A part named twice is the same part.
    if (!meter.Read(o)) {
      // A refused charge inside Read shows here as Over(), not as a repeat.
      if (meter.Over()) return meter.Fail(error, "");
      continue;
    }
    xfile::DataCursor d(o.GetData());
    if (type == "MeshNormals") {
      if (!ReadNormals(d, parts, error, meter)) return false;
    } else if (type == "MeshTextureCoords") {
      if (!ReadTextureCoords(d, parts, error, meter)) return false;
    } else if (type == "MeshMaterialList") {
      // A mesh has one material list; any after the first are not its own.
      if (haveMaterials) continue;
      if (!ReadMaterialList(o, parts.FaceCount(), parts, materials, meter, error)) return false;
      haveMaterials = true;
    } else {
      Bone bone;
      if (!ReadSkinWeights(o, static_cast<std::uint32_t>(parts.positions.size()), bone, meter))
        return meter.Fail(error, "malformed skin weights");
      out.bones.push_back(std::move(bone));
    }
  }
  // Without a material list, one white material is added and every face takes record 0.
  if (!materials.empty()) return true;
  MaterialRecord plain;
  plain.material.diffuse = {1, 1, 1, 1};
  if (!meter.Keep(0, sizeof plain) || !meter.Scratch(0, 4ull * parts.FaceCount()))
    return meter.Fail(error, "");
  materials.push_back(plain);
  parts.faceMaterials.assign(parts.FaceCount(), 0);
  return true;
}

// The faces' corners as the mesh's vertices, one per position and normal pair in the
// order the faces reach them, and the triangles of each polygon's fan over them.
struct Corners {
  // Corners sharing a position but not a normal become separate vertices. The normal part is 0
  // when the file has no normals.
  std::vector<std::uint64_t> pairs;  // position << 32 | normal
  std::vector<std::uint32_t> triangles, materials;
};

bool SplitCorners(const MeshParts& parts, Corners& out, std::string& error, Meter& meter) {
  using VertexOf = std::unordered_map<std::uint64_t, std::uint32_t>;
  const std::uint64_t cornerCount = parts.faces.corner.size(), triangleCount = parts.triangles;
  // Past kMaxVertices distinct corners the split fails anyway, so the table never needs more
  // buckets.
  const std::uint64_t buckets = std::min<std::uint64_t>(cornerCount, Mesh::kMaxVertices + 1u);
  if (!meter.Scratch(cornerCount + triangleCount, kHashEntryBytes<VertexOf::value_type> * buckets +
                                                      16 * triangleCount + 4 * cornerCount)) {
    return meter.Fail(error, "");
  }
  VertexOf vertexOf;
  vertexOf.reserve(buckets);
  std::vector<std::uint32_t> ids;
  out.triangles.reserve(3 * triangleCount);
  out.materials.reserve(triangleCount);
  for (std::uint32_t f = 0; f < parts.FaceCount(); ++f) {
    const std::uint32_t size = parts.faces.Size(f);
    ids.resize(size);
    for (std::uint32_t k = 0; k < size; ++k) {
      const std::uint64_t corner = static_cast<std::uint64_t>(parts.faces.At(f, k)) << 32 |
                                   (parts.haveNormals ? parts.normalFaces.At(f, k) : 0);
      const auto [it, added] = vertexOf.emplace(corner, static_cast<std::uint32_t>(out.pairs.size()));
      if (added) {
        // Checked before the push, so every vertex id fits a 16-bit index.
        if (out.pairs.size() == Mesh::kMaxVertices)
          return Fail(error, "more vertices than 16-bit indices reach");
        out.pairs.push_back(corner);
      }
      ids[k] = it->second;
    }
    // A fan from corner 0. Example: ids [a, b, c, d] give (a, b, c) and (a, c, d), and both take
    // the face's material.
    for (std::uint32_t k = 1; k + 1 < size; ++k) {
      out.triangles.insert(out.triangles.end(), {ids[0], ids[k], ids[k + 1]});
      out.materials.push_back(parts.faceMaterials[f]);
    }
  }
  return true;
}

// The mesh of those vertices and triangles, with normals made when the file has none.
bool MakeMesh(const MeshParts& parts, Corners& corners, SkinMesh& out, std::string& error, Meter& meter) {
  const auto vertexCount = static_cast<std::uint32_t>(corners.pairs.size());
  const std::uint64_t triangleCount = parts.triangles;
  Mesh& mesh = out.original;
  VertexLayout layout;
  DescribeFvf(kPlainFvf, layout);
  // Each vertex also takes 4 bytes in `origin`, which is why 4 is added to the stride.
  if (!meter.Keep(vertexCount + corners.triangles.size(),
                  static_cast<std::uint64_t>(layout.size + 4) * vertexCount + 10 * triangleCount)) {
    return meter.Fail(error, "");
  }
  if (!mesh.Create(kPlainFvf, vertexCount, static_cast<std::uint32_t>(corners.materials.size())))
    return Fail(error, "no memory for the mesh");
  out.origin.resize(vertexCount);
  for (std::uint32_t i = 0; i < vertexCount; ++i) {
    const auto position = static_cast<std::uint32_t>(corners.pairs[i] >> 32);
    FullVertex v;
    v.position = parts.positions[position];
    // The low 32 bits of the pair are the normal index.
    if (parts.haveNormals) v.normal = parts.normals[static_cast<std::uint32_t>(corners.pairs[i])];
    if (!parts.uvs.empty()) {
      v.tex[0][0] = parts.uvs[position].x;
      v.tex[0][1] = parts.uvs[position].y;
    }
    Encode(layout, v, mesh.Vertex(i));
    // `origin` records the file position each vertex came from, for SpreadWeights.
    out.origin[i] = position;
  }
  for (std::size_t i = 0; i < corners.triangles.size(); ++i)
    mesh.Indices()[i] = static_cast<std::uint16_t>(corners.triangles[i]);
  mesh.Attributes() = std::move(corners.materials);
  if (parts.haveNormals) return true;
  if (!meter.Scratch(triangleCount + vertexCount, 12ull * vertexCount)) return meter.Fail(error, "");
  (void)ComputeNormals(mesh);  // kPlainFvf holds normals, so they are always made
  return true;
}

// Weights named by file position go to every vertex made from that position: each
// position's vertices listed once, and every weight charged for the vertices it reaches.
bool SpreadWeights(std::uint32_t positions, SkinMesh& out, std::string& error, Meter& meter) {
  if (out.bones.empty()) return true;
  const auto vertexCount = static_cast<std::uint32_t>(out.origin.size());
  if (!meter.Scratch(positions + vertexCount, 4ull * (positions + 1 + vertexCount)))
    return meter.Fail(error, "");
  // A counting sort groups vertex ids by file position. first[p] to first[p + 1] spans position
  // p's vertices in `made`.
  std::vector<std::uint32_t> first(positions + 1ull, 0), made(vertexCount);
  for (std::uint32_t p : out.origin) ++first[p + 1];
  // Example: origin [0, 1, 0, 2] over 3 positions gives counts [0, 2, 1, 1], prefix sums [0, 2, 3,
  // 4], and made [0, 2, 1, 3]. Position 0 owns vertices 0 and 2.
  for (std::uint32_t p = 0; p < positions; ++p) first[p + 1] += first[p];
  {
    // A copy of the starts, so `first` stays intact as the range table.
    std::vector<std::uint32_t> next(first.begin(), first.end() - 1);
    for (std::uint32_t i = 0; i < vertexCount; ++i) made[next[out.origin[i]]++] = i;
  }
  for (Bone& bone : out.bones) {
    std::uint64_t reached = 0;
    // A position with no vertices reaches none and adds no weights.
    for (std::uint32_t p : bone.vertices) reached += first[p + 1] - first[p];
    if (!meter.Keep(bone.vertices.size() + reached, 8 * reached)) return meter.Fail(error, "");
    std::vector<std::uint32_t> vertices;
    std::vector<float> weights;
    vertices.reserve(reached);
    weights.reserve(reached);
    for (std::size_t k = 0; k < bone.vertices.size(); ++k) {
      const std::uint32_t p = bone.vertices[k];
      for (std::uint32_t j = first[p]; j < first[p + 1]; ++j) {
        vertices.push_back(made[j]);
        weights.push_back(bone.weights[k]);
      }
    }
    bone.vertices = std::move(vertices);
    bone.weights = std::move(weights);
  }
  return true;
}

// The order matters. ReadParts needs the face count, SplitCorners needs the face materials, and
// SpreadWeights needs the origins that MakeMesh records.
bool LoadWithin(const xfile::DataObject& object, SkinMesh& out, std::vector<MaterialRecord>& materials,
                std::string& error, Meter& meter) {
  MeshParts parts;
  Corners corners;
  return ReadGeometry(object, parts, error, meter) &&
         ReadParts(object, parts, out, materials, error, meter) &&
         SplitCorners(parts, corners, error, meter) && MakeMesh(parts, corners, out, error, meter) &&
         SpreadWeights(static_cast<std::uint32_t>(parts.positions.size()), out, error, meter);
}

struct Influence {
  std::uint32_t bone;
  float weight;
};

// A vertex's four strongest bones, strongest first and the earlier first among equals, and
// how many held it in all.
struct Strongest {
  Influence at[4];
  std::uint32_t n = 0;
  std::uint32_t all = 0;

  // An insertion sort into at[], heaviest first. The strict > keeps an earlier bone ahead of a
  // later one of equal weight. When four are held, a new weight must beat at[3]; it then takes
  // slot 3 and moves up. `all` counts every bone, including dropped ones.
  void Add(Influence i) {
    ++all;
    std::uint32_t k = std::min<std::uint32_t>(n, 4);
    if (k == 4 && !(i.weight > at[3].weight)) return;
    if (k < 4)
      ++n;
    else
      k = 3;
    while (k > 0 && i.weight > at[k - 1].weight) {
      at[k] = at[k - 1];
      --k;
    }
    at[k] = i;
  }
};

// Each vertex's strongest bones; a vertex no bone holds follows the first bone, and one
// held by more than four has the four's weights scaled to sum to 1. The most bones any
// vertex has, at least two.
bool GatherInfluences(const SkinMesh& skin, std::vector<Strongest>& influences, std::uint32_t& most,
                      Meter& meter) {
  const std::uint32_t vertexCount = skin.original.VertexCount();
  std::uint64_t weights = 0;
  for (const Bone& bone : skin.bones) weights += bone.vertices.size();
  if (!meter.Scratch(weights + vertexCount, sizeof(Strongest) * vertexCount)) return false;
  influences.assign(vertexCount, Strongest{});
  for (std::uint32_t b = 0; b < skin.bones.size(); ++b) {
    const Bone& bone = skin.bones[b];
    for (std::size_t k = 0; k < bone.vertices.size() && k < bone.weights.size(); ++k) {
      // Indices past the vertices and weights of zero or less are skipped.
      if (bone.vertices[k] < vertexCount && bone.weights[k] > 0) {
        influences[bone.vertices[k]].Add({b, bone.weights[k]});
      }
    }
  }
  most = 2;
  for (Strongest& list : influences) {
    if (list.n == 0) list.Add({0, 1.0f});
    // Only then are the kept weights rescaled. A vertex held by four or fewer keeps the file's
    // weights as given.
    if (list.all > 4) {
      float sum = 0;
      for (const Influence& i : list.at) sum += i.weight;
      for (Influence& i : list.at) i.weight /= sum;
    }
    most = std::max(most, list.n);
  }
  return true;
}

// The faces split into bone combinations as they are blended: faces in attribute order,
// a combination closed when the attribute changes or its palette would overflow, and each
// vertex copied into the blended format once for every combination that uses it.
class Blending {
 public:
  Blending(const SkinMesh& skin, std::uint32_t paletteSize, const VertexLayout& from, std::uint32_t fvf,
           std::vector<BoneCombination>& combinations, Meter& meter)
      : in_(skin.original),
        palette_(paletteSize),
        bones_(skin.bones.size()),
        from_(from),
        fvf_(fvf),
        combinations_(combinations),
        meter_(meter) {
    DescribeFvf(fvf, to_);
  }

  // Charges what the split holds: false past the allowance.
  bool Begin() {
    const std::uint64_t faces = in_.FaceCount();
    // log is the ceiling of log2 of the face count, at least 1, to charge the sort's steps.
    // Example: 1000 faces give 10. The bytes are 8 per bone, 8 per vertex, and 20 per face for
    // order, indices and attributes.
    std::uint64_t log = 1;
    while ((1ull << log) < faces) ++log;
    if (!meter_.Scratch(faces * log, 8ull * bones_ + 8ull * in_.VertexCount() + 20ull * faces)) return false;
    slotOf_.assign(bones_, -1);
    outOf_.resize(in_.VertexCount());
    stampOf_.assign(in_.VertexCount(), 0);
    order_.resize(faces);
    for (std::uint32_t f = 0; f < faces; ++f) order_[f] = f;
    const std::vector<std::uint32_t>& attributes = in_.Attributes();
    std::stable_sort(order_.begin(), order_.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return attributes[a] < attributes[b]; });
    indices_.reserve(3ull * faces);
    attributes_.reserve(faces);
    return true;
  }
  bool Faces(const std::vector<Strongest>& influences, int bonesPerVertex, std::string& error);
  // The blended mesh.
  bool Finish(Mesh& out, std::string& error);

 private:
  bool Close();
  bool Face(std::uint32_t src, std::string& error);
  bool Vertex(std::uint16_t v, std::string& error);

  const Mesh& in_;
  const std::uint32_t palette_;
  const std::size_t bones_;
  const VertexLayout from_;
  const std::uint32_t fvf_;
  VertexLayout to_;
  std::vector<BoneCombination>& combinations_;
  Meter& meter_;
  const std::vector<Strongest>* influences_ = nullptr;
  int bonesPerVertex_ = 2;
  std::vector<std::uint32_t> order_;
  std::vector<std::uint8_t> vertices_;  // in the blended format
  std::uint32_t made_ = 0;
  std::vector<std::uint32_t> indices_, attributes_;
  std::vector<std::int64_t> slotOf_;  // palette slot in the open combination
  // A vertex's output in the open combination, good while its stamp is the combination's.
  std::vector<std::uint32_t> outOf_, stampOf_;
  // Starts at 1 while every stamp is 0, so no vertex counts as copied yet. Bumping it on Close
  // clears every outOf_ entry at once.
  std::uint32_t stamp_ = 1;
  BoneCombination open_;
};

bool Blending::Close() {
  if (open_.faceCount == 0) return true;
  // Each combination keeps a full palette of bone ids.
  if (!meter_.Keep(palette_ + open_.boneId.size(), 4ull * palette_)) return false;
  // The list grows as a vector does: what it keeps is its capacity, and the old block is
  // held beside the new one while it moves.
  if (combinations_.size() == combinations_.capacity()) {
    // Growth doubles from 8. The added capacity is kept, and the whole new block is held while the
    // old one moves.
    const std::size_t capacity = std::max<std::size_t>(8, 2 * combinations_.capacity());
    if (!meter_.Keep(0, sizeof open_ * (capacity - combinations_.capacity())) ||
        !meter_.Hold(0, sizeof open_ * capacity))
      return false;
    combinations_.reserve(capacity);
  }
  open_.vertexCount = made_ - open_.vertexStart;
  // Unused slots are padded with kNoBone. Only the bones used here have their slots cleared, which
  // leaves slotOf_ all -1 for the next combination.
  open_.boneId.resize(palette_, kNoBone);
  for (std::uint32_t b : open_.boneId) {
    if (b != kNoBone) slotOf_[b] = -1;
  }
  combinations_.push_back(std::move(open_));
  open_ = BoneCombination{};
  ++stamp_;
  return true;
}

bool Blending::Faces(const std::vector<Strongest>& influences, int bonesPerVertex, std::string& error) {
  influences_ = &influences;
  bonesPerVertex_ = bonesPerVertex;
  for (std::uint32_t src : order_) {
    if (!Face(src, error)) return false;
  }
  // The last open combination is closed after the final face.
  return Close() || meter_.Fail(error, "");
}

bool Blending::Face(std::uint32_t src, std::string& error) {
  if (!meter_.Keep(1, 0)) return meter_.Fail(error, "");
  const std::uint32_t attrib = in_.Attributes()[src];
  // Three vertices of at most four bones each.
  std::uint32_t need[12];
  std::uint32_t needs = 0;
  for (int k = 0; k < 3; ++k) {
    const std::uint16_t v = in_.Indices()[3 * src + k];
    if (v >= in_.VertexCount()) return Fail(error, "index past the vertices");
    const Strongest& list = (*influences_)[v];
    for (std::uint32_t j = 0; j < list.n; ++j) {
      if (std::find(need, need + needs, list.at[j].bone) == need + needs) need[needs++] = list.at[j].bone;
    }
  }
  if (needs > palette_) return Fail(error, "a face needs more bones than the palette holds");
  std::size_t added = 0;
  for (std::uint32_t i = 0; i < needs; ++i) added += slotOf_[need[i]] < 0 ? 1 : 0;
  // A new combination starts when the material changes or the new bones would overflow the
  // palette.
  if (open_.faceCount > 0 && (attrib != open_.attribId || open_.boneId.size() + added > palette_)) {
    if (!Close()) return meter_.Fail(error, "");
  }
  if (open_.faceCount == 0) {
    open_.attribId = attrib;
    open_.faceStart = static_cast<std::uint32_t>(attributes_.size());
    open_.vertexStart = made_;
  }
  for (std::uint32_t i = 0; i < needs; ++i) {
    if (slotOf_[need[i]] < 0) {
      slotOf_[need[i]] = static_cast<std::int64_t>(open_.boneId.size());
      open_.boneId.push_back(need[i]);
    }
  }
  for (int k = 0; k < 3; ++k) {
    const std::uint16_t v = in_.Indices()[3 * src + k];
    if (stampOf_[v] != stamp_ && !Vertex(v, error)) return false;
    indices_.push_back(outOf_[v]);
  }
  // The open combination's index is the one it will get when Close pushes it.
  attributes_.push_back(static_cast<std::uint32_t>(combinations_.size()));
  ++open_.faceCount;
  return true;
}

// Vertex v copied into the open combination, its bones as the combination's palette slots.
bool Blending::Vertex(std::uint16_t v, std::string& error) {
  if (made_ == Mesh::kMaxVertices) return Fail(error, "more vertices than 16-bit indices reach");
  if (!meter_.Keep(1, 0)) return meter_.Fail(error, "");
  const auto size = static_cast<std::size_t>(to_.size);
  if (vertices_.size() + size > vertices_.capacity()) {
    // The new block, beside the old one while it moves.
    const std::size_t capacity = std::max(2 * vertices_.capacity(), 64 * size);
    if (!meter_.Scratch(0, capacity - vertices_.capacity()) || !meter_.Hold(0, vertices_.capacity()))
      return meter_.Fail(error, "");
    vertices_.reserve(capacity);
  }
  FullVertex full;
  Decode(from_, in_.Vertex(v), full);
  FullVertex blended;
  blended.position = full.position;
  blended.normal = full.normal;
  std::memcpy(blended.tex[0], full.tex[0], sizeof full.tex[0]);
  const Strongest& list = (*influences_)[v];
  for (std::uint32_t w = 0; w < 4; ++w) {
    // Slots past the vertex's own bones repeat its last one. Example: bones in slots 3 and 5 give
    // slots [3, 5, 5, 5]. list.n is at least 1, because GatherInfluences gives an unheld vertex
    // bone 0.
    const Influence& i = list.at[std::min(w, list.n - 1)];
    blended.slots[w] = static_cast<std::uint8_t>(slotOf_[i.bone]);
    // The format stores one weight fewer than bonesPerVertex, with the bone slots in the last
    // beta.
    if (static_cast<int>(w) < bonesPerVertex_ - 1) blended.weights[w] = w < list.n ? i.weight : 0;
  }
  vertices_.resize(vertices_.size() + size);
  Encode(to_, blended, vertices_.data() + vertices_.size() - size);
  stampOf_[v] = stamp_;
  outOf_[v] = made_++;
  return true;
}

bool Blending::Finish(Mesh& out, std::string& error) {
  const std::uint64_t faces = in_.FaceCount();
  if (!meter_.Keep(made_ + faces, static_cast<std::uint64_t>(to_.size) * made_ + 10ull * faces +
                                      sizeof(AttributeRange) * combinations_.size()))
    return meter_.Fail(error, "");
  Mesh blended;
  if (!blended.Create(fvf_, made_, static_cast<std::uint32_t>(attributes_.size())))
    return Fail(error, "no memory for the blended mesh");
  if (made_ > 0) std::memcpy(blended.Vertex(0), vertices_.data(), vertices_.size());
  for (std::size_t i = 0; i < indices_.size(); ++i)
    blended.Indices()[i] = static_cast<std::uint16_t>(indices_[i]);
  blended.Attributes() = std::move(attributes_);
  for (std::uint32_t c = 0; c < combinations_.size(); ++c) {
    const BoneCombination& bc = combinations_[c];
    // One range per combination, whose attribute id is the combination's index, matching the
    // attributes Face recorded.
    blended.AttributeTable().push_back({c, bc.faceStart, bc.faceCount, bc.vertexStart, bc.vertexCount});
  }
  blended.SetOptions(in_.Options());
  out = std::move(blended);
  return true;
}

bool BlendWithin(const SkinMesh& skin, std::uint32_t paletteSize, Mesh& out,
                 std::vector<BoneCombination>& combinations, std::string& error, Meter& meter) {
  combinations.clear();
  if (skin.bones.empty() || paletteSize == 0) return Fail(error, "no bones to blend with");
  VertexLayout from;
  if (!ModelSpaceLayout(skin.original.Fvf(), from)) return Fail(error, "mesh of an unknown format");
  std::vector<Strongest> influences;
  std::uint32_t most = 2;
  if (!GatherInfluences(skin, influences, most, meter)) return meter.Fail(error, "");
  const auto bonesPerVertex = static_cast<int>(most);
  // Each bone past the first raises the blend count by one step of 2. The last beta holds the four
  // slot bytes.
  const std::uint32_t fvf = (kFvfXyzB1 + 2u * static_cast<std::uint32_t>(bonesPerVertex - 1)) |
                            kFvfLastBetaUByte4 | kFvfNormal | FvfTex(1);
  Blending blending(skin, paletteSize, from, fvf, combinations, meter);
  if (!blending.Begin()) return meter.Fail(error, "");
  return blending.Faces(influences, bonesPerVertex, error) && blending.Finish(out, error);
}

}  // namespace

MeshBudget::Amount MeshBudget::Left() const {
  const std::uint64_t steps = cost_.AllowedSteps(), bytes = cost_.AllowedBytes();
  // The min keeps the result from wrapping when Carry has pushed the bytes past the allowance. The
  // result is 0 left then.
  return {steps - std::min(cost_.steps, steps), bytes - std::min(cost_.bytes, bytes)};
}

bool MeshBudget::Keep(std::uint64_t steps, std::uint64_t bytes, Refusal refusal) {
  // Once spent, every later charge fails.
  if (spent_) return false;
  const Amount left = Left();
  if (steps > left.steps || bytes > left.bytes) {
    // A refused request charges nothing, and it marks the budget spent only when asked to.
    spent_ = refusal == Refusal::kSpends;
    return false;
  }
  cost_.steps += steps;
  cost_.bytes += bytes;
  cost_.peak = std::max(cost_.peak, cost_.bytes);
  return true;
}

bool MeshBudget::Hold(std::uint64_t steps, std::uint64_t bytes, Refusal refusal) {
  // Charges and returns the bytes at once, so they only raise the peak.
  if (!Keep(steps, bytes, refusal)) return false;
  GiveBack(bytes);
  return true;
}

// Charged unchecked, even past the allowance.
void MeshBudget::Carry(std::uint64_t bytes) {
  carried_ += bytes;
  cost_.bytes += bytes;
  cost_.peak = std::max(cost_.peak, cost_.bytes);
}

bool LoadSkinMesh(const xfile::DataObject& object, SkinMesh& out, std::vector<MaterialRecord>& materials,
                  std::string& error, MeshBudget& budget) {
  // The outputs are reset first, so a failed load leaves no parts from an earlier one.
  out = SkinMesh{};
  materials.clear();
  Meter meter(budget);
  if (meter.Over()) return meter.Fail(error, "");
  // A refusal that was ignored midway, such as inside Read, still fails the build here.
  return LoadWithin(object, out, materials, error, meter) && (!meter.Over() || meter.Fail(error, ""));
}

bool ConvertToIndexedBlended(const SkinMesh& skin, std::uint32_t paletteSize, Mesh& out,
                             std::vector<BoneCombination>& combinations, std::string& error,
                             MeshBudget& budget) {
  Meter meter(budget);
  // Each conversion gets its own meter. Its scratch bytes go back when the call returns, but kept
  // bytes stay charged to the file's budget.
  if (meter.Over()) return meter.Fail(error, "");
  return BlendWithin(skin, paletteSize, out, combinations, error, meter) &&
         (!meter.Over() || meter.Fail(error, ""));
}

}  // namespace plat
