#include "platform/mesh/mesh.h"

#include <algorithm>
#include <cstring>
#include <map>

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
  std::uint32_t diffuse = 0xFFFFFFFFu;
  std::uint32_t specular = 0;
  float tex[VertexLayout::kMaxTexSets][4] = {};
};

template <class T>
void Put(std::uint8_t* at, const T& v) {
  std::memcpy(at, &v, sizeof v);
}
template <class T>
void Get(const std::uint8_t* at, T& v) {
  std::memcpy(&v, at, sizeof v);
}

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

bool ModelSpaceLayout(std::uint32_t fvf, VertexLayout& layout) {
  return DescribeFvf(fvf, layout) && !layout.pretransformed;
}

constexpr std::uint32_t kPlainFvf = kFvfXyz | kFvfNormal | FvfTex(1);

bool Fail(std::string& error, std::string text) {
  error = std::move(text);
  return false;
}

// A Mesh child read member by member.
struct MeshParts {
  std::vector<Vector3> positions;
  std::vector<std::vector<std::uint32_t>> faces;
  std::vector<Vector3> normals;
  std::vector<std::vector<std::uint32_t>> normalFaces;
  std::vector<Vector2> uvs;
  std::vector<std::uint32_t> faceMaterials;
};

bool ReadFaces(xfile::DataCursor& c, std::uint32_t count, std::uint32_t limit,
               std::vector<std::vector<std::uint32_t>>& out) {
  if (count > c.Left() / 4) return false;
  out.resize(count);
  for (auto& face : out) {
    std::uint32_t n;
    if (!c.Dword(n) || n > c.Left() / 4) return false;
    face.resize(n);
    for (auto& i : face) {
      if (!c.Dword(i) || i >= limit) return false;
    }
  }
  return true;
}

bool ReadVectors(xfile::DataCursor& c, std::uint32_t count, std::vector<Vector3>& out) {
  if (count > c.Left() / 12) return false;
  out.resize(count);
  for (auto& v : out) {
    if (!c.Float(v.x) || !c.Float(v.y) || !c.Float(v.z)) return false;
  }
  return true;
}

bool ReadMaterial(const xfile::DataObject& o, MaterialRecord& out) {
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
  for (const xfile::Child& child : o.GetChildren()) {
    if (!child.object || child.object->GetTemplate().name != "TextureFilename") continue;
    xfile::DataCursor t(child.object->GetData());
    const char* name = nullptr;
    if (t.String(name) && name) out.textureFile = name;
  }
  return true;
}

bool ReadMaterialList(const xfile::DataObject& o, std::uint32_t faces, MeshParts& parts,
                      std::vector<MaterialRecord>& materials, std::string& error) {
  xfile::DataCursor c(o.GetData());
  std::uint32_t declared, indexes;
  if (!c.Dword(declared) || !c.Dword(indexes) || indexes > c.Left() / 4) {
    return Fail(error, "malformed material list");
  }
  std::vector<std::uint32_t> list(indexes);
  for (auto& i : list) c.Dword(i);
  for (const xfile::Child& child : o.GetChildren()) {
    if (!child.object || child.object->GetTemplate().name != "Material") continue;
    MaterialRecord record;
    if (!ReadMaterial(*child.object, record)) return Fail(error, "malformed material");
    materials.push_back(std::move(record));
  }
  if (materials.empty()) return Fail(error, "material list without materials");
  // Fewer indexes than faces: the last one goes on for the rest.
  parts.faceMaterials.assign(faces, 0);
  for (std::uint32_t f = 0; f < faces && !list.empty(); ++f) {
    const std::uint32_t m = list[std::min<std::size_t>(f, list.size() - 1)];
    if (m >= materials.size()) return Fail(error, "face material outside the list");
    parts.faceMaterials[f] = m;
  }
  return true;
}

bool ReadSkinWeights(const xfile::DataObject& o, std::uint32_t positions, Bone& bone) {
  xfile::DataCursor c(o.GetData());
  const char* name = nullptr;
  std::uint32_t n;
  if (!c.String(name) || !name || !c.Dword(n) || n > c.Left() / 8) return false;
  bone.name = name;
  bone.vertices.resize(n);
  bone.weights.resize(n);
  for (auto& v : bone.vertices) {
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
  if (!ModelSpaceLayout(fvf, layout) || vertexCount > kMaxVertices) return false;
  fvf_ = fvf;
  stride_ = layout.size;
  vertexCount_ = vertexCount;
  vertices_.assign(static_cast<std::size_t>(vertexCount) * static_cast<std::size_t>(stride_), 0);
  indices_.assign(static_cast<std::size_t>(faceCount) * 3, 0);
  attributes_.assign(faceCount, 0);
  table_.clear();
  vertexBuffer_.reset();
  indexBuffer_.reset();
  return true;
}

std::shared_ptr<VertexBuffer> Mesh::GetVertexBuffer(Device& device) {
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
      table.push_back({attrib, f, 0, 0xFFFFFFFFu, 0});
    }
    AttributeRange& r = table.back();
    ++r.faceCount;
    for (int k = 0; k < 3; ++k) {
      const std::uint16_t index = in.Indices()[3 * src + k];
      sorted.Indices()[3 * f + k] = index;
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
    if (a >= sum.size() || b >= sum.size() || c >= sum.size()) continue;
    // Clockwise faces are the front in a left-handed view.
    const Vector3 n = Cross(position(b) - position(a), position(c) - position(a));
    for (std::uint16_t i : {a, b, c}) sum[i] = sum[i] + n;
  }
  for (std::uint32_t i = 0; i < mesh.VertexCount(); ++i) Put(mesh.Vertex(i) + l.normal, Normalize(sum[i]));
  return true;
}

bool LoadSkinMesh(const xfile::DataObject& object, SkinMesh& out, std::vector<MaterialRecord>& materials,
                  std::string& error) {
  out = SkinMesh{};
  materials.clear();
  MeshParts parts;
  xfile::DataCursor c(object.GetData());
  std::uint32_t positions, faces;
  if (!c.Dword(positions) || !ReadVectors(c, positions, parts.positions) || !c.Dword(faces) ||
      !ReadFaces(c, faces, positions, parts.faces)) {
    return Fail(error, "malformed mesh");
  }
  for (const auto& face : parts.faces) {
    if (face.size() < 3) return Fail(error, "a face of fewer than three corners");
  }
  bool haveNormals = false;
  for (const xfile::Child& child : object.GetChildren()) {
    // A mesh's parts are written inside it; a reference to nothing is skipped.
    if (!child.object) continue;
    const xfile::DataObject& o = *child.object;
    const std::string& type = o.GetTemplate().name;
    xfile::DataCursor d(o.GetData());
    if (type == "MeshNormals") {
      std::uint32_t n, nf;
      if (!d.Dword(n) || !ReadVectors(d, n, parts.normals) || !d.Dword(nf) ||
          !ReadFaces(d, nf, n, parts.normalFaces) || nf != faces) {
        return Fail(error, "normals that do not match the faces");
      }
      for (std::uint32_t f = 0; f < faces; ++f) {
        if (parts.normalFaces[f].size() != parts.faces[f].size())
          return Fail(error, "normals that do not match the faces");
      }
      haveNormals = true;
    } else if (type == "MeshTextureCoords") {
      std::uint32_t n;
      if (!d.Dword(n) || n != positions || n > d.Left() / 8)
        return Fail(error, "texture coordinates not one per vertex");
      parts.uvs.resize(n);
      for (auto& uv : parts.uvs) {
        d.Float(uv.x);
        d.Float(uv.y);
      }
    } else if (type == "MeshMaterialList") {
      if (!ReadMaterialList(o, faces, parts, materials, error)) return false;
    } else if (type == "SkinWeights") {
      Bone bone;
      if (!ReadSkinWeights(o, positions, bone)) return Fail(error, "malformed skin weights");
      out.bones.push_back(std::move(bone));
    }
  }
  if (materials.empty()) {
    MaterialRecord plain;
    plain.material.diffuse = {1, 1, 1, 1};
    materials.push_back(plain);
    parts.faceMaterials.assign(faces, 0);
  }

  // One vertex per position and normal pair.
  struct Corner {
    std::uint32_t position, normal;
    bool operator<(const Corner& o) const {
      return position != o.position ? position < o.position : normal < o.normal;
    }
  };
  std::map<Corner, std::uint32_t> vertexOf;
  std::vector<Corner> corners;
  std::vector<std::uint32_t> triangles, triangleMaterials;
  for (std::uint32_t f = 0; f < faces; ++f) {
    const auto& face = parts.faces[f];
    std::vector<std::uint32_t> ids(face.size());
    for (std::size_t k = 0; k < face.size(); ++k) {
      const Corner corner{face[k], haveNormals ? parts.normalFaces[f][k] : 0};
      auto [it, added] = vertexOf.emplace(corner, static_cast<std::uint32_t>(corners.size()));
      if (added) corners.push_back(corner);
      ids[k] = it->second;
    }
    for (std::size_t k = 1; k + 1 < face.size(); ++k) {
      triangles.insert(triangles.end(), {ids[0], ids[k], ids[k + 1]});
      triangleMaterials.push_back(parts.faceMaterials[f]);
    }
  }
  if (corners.size() > Mesh::kMaxVertices) return Fail(error, "more vertices than 16-bit indices reach");
  Mesh& mesh = out.original;
  if (!mesh.Create(kPlainFvf, static_cast<std::uint32_t>(corners.size()),
                   static_cast<std::uint32_t>(triangleMaterials.size()))) {
    return Fail(error, "no memory for the mesh");
  }
  VertexLayout layout;
  DescribeFvf(kPlainFvf, layout);
  out.origin.resize(corners.size());
  for (std::size_t i = 0; i < corners.size(); ++i) {
    FullVertex v;
    v.position = parts.positions[corners[i].position];
    if (haveNormals) v.normal = parts.normals[corners[i].normal];
    if (!parts.uvs.empty()) {
      v.tex[0][0] = parts.uvs[corners[i].position].x;
      v.tex[0][1] = parts.uvs[corners[i].position].y;
    }
    Encode(layout, v, mesh.Vertex(static_cast<std::uint32_t>(i)));
    out.origin[i] = corners[i].position;
  }
  for (std::size_t i = 0; i < triangles.size(); ++i)
    mesh.Indices()[i] = static_cast<std::uint16_t>(triangles[i]);
  mesh.Attributes() = triangleMaterials;
  if (!haveNormals) ComputeNormals(mesh);

  // Weights named by file position go to every vertex made from that position.
  std::vector<std::vector<std::uint32_t>> vertsOf(positions);
  for (std::size_t i = 0; i < corners.size(); ++i)
    vertsOf[corners[i].position].push_back(static_cast<std::uint32_t>(i));
  for (Bone& bone : out.bones) {
    Bone mapped;
    mapped.name = bone.name;
    mapped.offset = bone.offset;
    for (std::size_t k = 0; k < bone.vertices.size(); ++k) {
      for (std::uint32_t v : vertsOf[bone.vertices[k]]) {
        mapped.vertices.push_back(v);
        mapped.weights.push_back(bone.weights[k]);
      }
    }
    bone = std::move(mapped);
  }
  return true;
}

bool ConvertToIndexedBlended(const SkinMesh& skin, std::uint32_t paletteSize, Mesh& out,
                             std::vector<BoneCombination>& combinations, std::string& error) {
  combinations.clear();
  const Mesh& in = skin.original;
  if (skin.bones.empty() || paletteSize == 0) return Fail(error, "no bones to blend with");
  VertexLayout from;
  if (!ModelSpaceLayout(in.Fvf(), from)) return Fail(error, "mesh of an unknown format");

  struct Influence {
    std::uint32_t bone;
    float weight;
  };
  std::vector<std::vector<Influence>> influences(in.VertexCount());
  for (std::uint32_t b = 0; b < skin.bones.size(); ++b) {
    const Bone& bone = skin.bones[b];
    for (std::size_t k = 0; k < bone.vertices.size() && k < bone.weights.size(); ++k) {
      if (bone.vertices[k] < in.VertexCount() && bone.weights[k] > 0) {
        influences[bone.vertices[k]].push_back({b, bone.weights[k]});
      }
    }
  }
  std::size_t most = 2;
  for (auto& list : influences) {
    // A vertex no bone holds follows the first bone.
    if (list.empty()) list.push_back({0, 1.0f});
    std::stable_sort(list.begin(), list.end(),
                     [](const Influence& a, const Influence& b) { return a.weight > b.weight; });
    if (list.size() > 4) {
      list.resize(4);
      float sum = 0;
      for (const Influence& i : list) sum += i.weight;
      for (Influence& i : list) i.weight /= sum;
    }
    most = std::max(most, list.size());
  }
  const auto bonesPerVertex = static_cast<int>(most);
  const std::uint32_t fvf = (kFvfXyzB1 + 2u * static_cast<std::uint32_t>(bonesPerVertex - 1)) |
                            kFvfLastBetaUByte4 | kFvfNormal | FvfTex(1);
  VertexLayout to;
  DescribeFvf(fvf, to);

  std::vector<std::uint32_t> order(in.FaceCount());
  for (std::uint32_t f = 0; f < order.size(); ++f) order[f] = f;
  std::stable_sort(order.begin(), order.end(),
                   [&](std::uint32_t a, std::uint32_t b) { return in.Attributes()[a] < in.Attributes()[b]; });

  std::vector<FullVertex> vertices;
  std::vector<std::uint32_t> indices, attributes;
  std::vector<std::int64_t> slotOf(skin.bones.size(), -1);  // palette slot in the open combination
  std::vector<std::int64_t> outOf(in.VertexCount(), -1);    // output vertex in the open combination
  BoneCombination open;
  auto close = [&]() {
    if (open.faceCount == 0) return;
    open.vertexCount = static_cast<std::uint32_t>(vertices.size()) - open.vertexStart;
    open.boneId.resize(paletteSize, kNoBone);
    combinations.push_back(open);
    for (std::uint32_t b : combinations.back().boneId) {
      if (b != kNoBone) slotOf[b] = -1;
    }
    std::fill(outOf.begin(), outOf.end(), -1);
  };
  for (std::uint32_t src : order) {
    const std::uint32_t attrib = in.Attributes()[src];
    std::vector<std::uint32_t> need;
    for (int k = 0; k < 3; ++k) {
      const std::uint16_t v = in.Indices()[3 * src + k];
      if (v >= in.VertexCount()) return Fail(error, "index past the vertices");
      for (const Influence& i : influences[v]) {
        if (std::find(need.begin(), need.end(), i.bone) == need.end()) need.push_back(i.bone);
      }
    }
    if (need.size() > paletteSize) return Fail(error, "a face needs more bones than the palette holds");
    std::size_t added = 0;
    for (std::uint32_t b : need) added += slotOf[b] < 0 ? 1 : 0;
    if (open.faceCount > 0 && (attrib != open.attribId || open.boneId.size() + added > paletteSize)) {
      close();
      open = BoneCombination{};
    }
    if (open.faceCount == 0) {
      open.attribId = attrib;
      open.faceStart = static_cast<std::uint32_t>(attributes.size());
      open.vertexStart = static_cast<std::uint32_t>(vertices.size());
    }
    for (std::uint32_t b : need) {
      if (slotOf[b] < 0) {
        slotOf[b] = static_cast<std::int64_t>(open.boneId.size());
        open.boneId.push_back(b);
      }
    }
    for (int k = 0; k < 3; ++k) {
      const std::uint16_t v = in.Indices()[3 * src + k];
      if (outOf[v] < 0) {
        FullVertex full;
        Decode(from, in.Vertex(v), full);
        FullVertex blended;
        blended.position = full.position;
        blended.normal = full.normal;
        std::memcpy(blended.tex[0], full.tex[0], sizeof full.tex[0]);
        const auto& list = influences[v];
        for (int w = 0; w < 4; ++w) {
          const Influence& i = list[std::min<std::size_t>(static_cast<std::size_t>(w), list.size() - 1)];
          blended.slots[w] = static_cast<std::uint8_t>(slotOf[i.bone]);
          if (w < bonesPerVertex - 1)
            blended.weights[w] = static_cast<std::size_t>(w) < list.size() ? i.weight : 0;
        }
        outOf[v] = static_cast<std::int64_t>(vertices.size());
        vertices.push_back(blended);
      }
      indices.push_back(static_cast<std::uint32_t>(outOf[v]));
    }
    attributes.push_back(static_cast<std::uint32_t>(combinations.size()));
    ++open.faceCount;
  }
  close();
  if (vertices.size() > Mesh::kMaxVertices) return Fail(error, "more vertices than 16-bit indices reach");
  Mesh blendedMesh;
  if (!blendedMesh.Create(fvf, static_cast<std::uint32_t>(vertices.size()),
                          static_cast<std::uint32_t>(attributes.size()))) {
    return Fail(error, "no memory for the blended mesh");
  }
  for (std::size_t i = 0; i < vertices.size(); ++i) {
    Encode(to, vertices[i], blendedMesh.Vertex(static_cast<std::uint32_t>(i)));
  }
  for (std::size_t i = 0; i < indices.size(); ++i)
    blendedMesh.Indices()[i] = static_cast<std::uint16_t>(indices[i]);
  blendedMesh.Attributes() = attributes;
  for (std::uint32_t c = 0; c < combinations.size(); ++c) {
    const BoneCombination& bc = combinations[c];
    blendedMesh.AttributeTable().push_back({c, bc.faceStart, bc.faceCount, bc.vertexStart, bc.vertexCount});
  }
  blendedMesh.SetOptions(in.Options());
  out = std::move(blendedMesh);
  return true;
}

}  // namespace plat
