// The device's vertex pipeline: buffers and their bindings, vertex programs, and the
// draws that shade, clip and hand triangles to the rasterizer.
#include <algorithm>
#include <cstring>
#include <new>

#include "platform/render/clipper.h"
#include "platform/render/device.h"
#include "platform/render/graphics_faults.h"
#include "platform/render/vertex_shading.h"

namespace plat {
namespace {

GraphicsFaults& Faults() { return ServiceSlot<GraphicsFaults>::Get(); }

// 0 refuses every buffer. A positive count is spent once per request that passes this check,
// whether or not the buffer is then made, and a negative count never runs out.
bool TakeBuffer() {
  GraphicsFaults& f = Faults();
  if (f.buffersLeft == 0) return false;
  if (f.buffersLeft > 0) --f.buffersLeft;
  return true;
}

// The same primitive cap that the device reports through Caps.
constexpr std::uint32_t kMaxPrimitives = DeviceCaps{}.maxPrimitiveCount;

// Returned in 64 bits so that three times a large count cannot wrap: 2^31 list triangles need
// 6442450944 vertices.
std::uint64_t VerticesFor(PrimitiveType type, std::uint32_t primitives) {
  return type == PrimitiveType::TriangleList ? 3ull * primitives : std::uint64_t{primitives} + 2;
}

// The three vertex numbers of primitive i, in the order that keeps a strip's winding.
void Corners(PrimitiveType type, std::uint32_t i, std::uint32_t (&out)[3]) {
  // Example: strip triangle 0 is 0, 1, 2 and strip triangle 1 is 1, 3, 2; list triangle 1 is 3, 4,
  // 5.
  if (type == PrimitiveType::TriangleList) {
    out[0] = 3 * i, out[1] = 3 * i + 1, out[2] = 3 * i + 2;
  } else if (i % 2 == 0) {
    out[0] = i, out[1] = i + 1, out[2] = i + 2;
  } else {
    out[0] = i, out[1] = i + 2, out[2] = i + 1;
  }
}

std::uint32_t ToByte(float f) {
  // Rounds to the nearest value and clamps: 0.5 gives 128, 1.2 gives 255 and -0.1 gives 0.
  const float v = f * 255.0f + 0.5f;
  return v <= 0 ? 0u : v >= 255 ? 255u : static_cast<std::uint32_t>(v);
}

// Program handles are odd, slot << 1 | 1; handles with bit 0 clear are read as vertex formats.
bool IsProgram(std::uint32_t handle) { return (handle & 1u) != 0; }

}  // namespace

std::shared_ptr<VertexBuffer> Device::CreateVertexBuffer(std::uint32_t length, std::uint32_t fvf) {
  if (!TakeBuffer()) return nullptr;
  return VertexBuffer::Make(length, fvf);
}

std::shared_ptr<IndexBuffer> Device::CreateIndexBuffer(std::uint32_t length) {
  if (!TakeBuffer()) return nullptr;
  return IndexBuffer::Make(length);
}

bool Device::SetStreamSource(int stream, std::shared_ptr<VertexBuffer> buffer, std::uint32_t stride) {
  // Only stream 0 exists. A bound buffer needs a non-zero stride, while a null buffer unbinds with
  // any stride.
  if (stream != 0 || (buffer && stride == 0)) return false;
  geometry_.stream = std::move(buffer);
  geometry_.stride = stride;
  return true;
}

bool Device::SetIndices(std::shared_ptr<IndexBuffer> buffer, std::uint32_t baseVertexIndex) {
  // Neither the buffer nor the base is checked here; DrawIndexedPrimitive checks the indices
  // against each draw's range.
  geometry_.indices = std::move(buffer);
  geometry_.baseVertexIndex = baseVertexIndex;
  return true;
}

bool Device::SetVertexShader(std::uint32_t handle) {
  // A program handle must name a live slot and a format handle must be one that DescribeFvf
  // accepts; on failure the bound shader is kept.
  if (IsProgram(handle)) {
    const std::size_t slot = handle >> 1;
    if (slot >= geometry_.programs.size() || !geometry_.programs[slot].live) return false;
  } else {
    VertexLayout layout;
    if (!DescribeFvf(handle, layout)) return false;
  }
  geometry_.shader = handle;
  return true;
}

bool Device::CreateVertexProgram(const VertexDeclaration& declaration, const VertexProgram& program,
                                 std::uint32_t& handle) {
  handle = 0;
  if (program.code.empty()) return false;
  // The code is copied once into a shared const VertexProgram, then slotted as the overload below
  // does.
  return CreateVertexProgram(declaration, std::make_shared<const VertexProgram>(program), handle);
}

bool Device::CreateVertexProgram(const VertexDeclaration& declaration,
                                 std::shared_ptr<const VertexProgram> program, std::uint32_t& handle) {
  handle = 0;
  if (declaration.elements.empty() || declaration.Size() == 0 || !program || program->code.empty())
    return false;
  // The latest freed slot is reused first. A new slot is added only while fewer than 1 << 20
  // (1048576) exist, so handles stay below 2^21.
  std::vector<std::uint32_t>& free = geometry_.freePrograms;
  // One visit per creation, because the slot is found without a search.
  ++work_.programSlotVisits;
  std::size_t slot = geometry_.programs.size();
  if (!free.empty()) {
    slot = free.back();
  } else if (slot >= 1u << 20) {
    return false;
  }
  if (slot == geometry_.programs.size()) {
    geometry_.programs.emplace_back();
  } else {
    free.pop_back();
  }
  geometry_.programs[slot] = {declaration, std::move(program), true};
  // Example: slot 3 gives handle 7.
  handle = static_cast<std::uint32_t>(slot << 1) | 1u;
  return true;
}

bool Device::DeleteVertexProgram(std::uint32_t handle) {
  const std::size_t slot = handle >> 1;
  if (!IsProgram(handle) || slot >= geometry_.programs.size() || !geometry_.programs[slot].live) return false;
  // Emptying the slot drops its declaration and its share of the code, and the slot goes on the
  // free list. If the deleted program was bound, the bound shader is reset to 0.
  geometry_.programs[slot] = {};
  geometry_.freePrograms.push_back(static_cast<std::uint32_t>(slot));
  if (geometry_.shader == handle) geometry_.shader = 0;
  return true;
}

bool Device::SetVertexShaderConstant(int first, const float* values, int count) {
  // values holds four floats per register, 4 * count in all; registers first to first+count-1 must
  // lie below kConstants.
  if (!values || first < 0 || count < 1 || first + count > ProgramLimits::kConstants) return false;
  for (int i = 0; i < count; ++i)
    geometry_.constants[static_cast<std::size_t>(first + i)] = {values[4 * i], values[4 * i + 1],
                                                                values[4 * i + 2], values[4 * i + 3]};
  return true;
}

bool Device::SetWorldMatrix(int index, const Matrix& m) {
  if (index < 0 || index >= GeometryState::kWorldMatrices) return false;
  // Matrix 0 is the World transform itself, so SetTransform and SetWorldMatrix(0) change the same
  // matrix; world[0] is never written.
  if (index == 0)
    SetTransform(TransformKind::World, m);
  else
    geometry_.world[static_cast<std::size_t>(index)] = m;
  return true;
}

const Matrix& Device::WorldMatrix(int index) const {
  // Index 0, negative indices and indices past the last all give the World transform.
  if (index <= 0 || index >= GeometryState::kWorldMatrices) return GetTransform(TransformKind::World);
  return geometry_.world[static_cast<std::size_t>(index)];
}

ShadedVertex* Device::Scratch(std::size_t count) {
  // The scratch space only grows and keeps no old contents; a failed allocation sets the capacity
  // to 0 and returns null. Its results stay valid only until the next shading into scratch.
  if (count > geometry_.shadedCapacity) {
    geometry_.shaded.reset(new (std::nothrow) ShadedVertex[count]);
    geometry_.shadedCapacity = geometry_.shaded ? count : 0;
  }
  return geometry_.shaded.get();
}

// Either program is set, for a vertex program, or layout describes a vertex format; size is how
// many bytes of each vertex must lie in the buffer.
struct Device::Shading {
  int size = 0;  // bytes of a vertex the shader reads
  VertexLayout layout;
  const GeometryState::Program* program = nullptr;
};

bool Device::ShadingFor(std::uint32_t first, std::uint32_t count, Shading& out) const {
  const VertexBuffer* vb = geometry_.stream.get();
  // Every vertex takes at least one byte of stride, which bounds the products below.
  if (!vb || count == 0 || std::uint64_t{first} + count > vb->Length()) return false;
  const std::uint32_t shader = geometry_.shader;
  if (IsProgram(shader)) {
    const std::size_t slot = shader >> 1;
    if (slot >= geometry_.programs.size() || !geometry_.programs[slot].live) return false;
    out.program = &geometry_.programs[slot];
    out.size = out.program->declaration.Size();
  } else {
    // A vertex format must not be pretransformed, and its blend must fit the vertex states.
    if (!DescribeFvf(shader, out.layout) || out.layout.pretransformed ||
        !CheckBlend(out.layout, geometry_.states))
      return false;
    out.size = out.layout.size;
  }
  // The last vertex starts (first + count - 1) * stride bytes in and needs size bytes. Example:
  // first 10, count 5, stride 32 and size 24 need 14 * 32 + 24 = 472 bytes.
  const std::uint64_t end =
      (std::uint64_t{first} + count - 1) * geometry_.stride + static_cast<std::uint64_t>(out.size);
  return out.size > 0 && end <= vb->Length();
}

ShadedVertex* Device::Shade(const Shading& shading, const std::uint8_t* bytes, std::uint32_t stride,
                            std::uint32_t count, ShadedVertex* out) {
  // With no out, results go to the scratch space; the result is null only when that space cannot
  // be allocated.
  if (!out && !(out = Scratch(count))) return nullptr;
  work_.shadedVertices += count;
  if (shading.program) {
    ShadeWithProgram(shading.program->declaration, *shading.program->code, geometry_.constants.data(), bytes,
                     stride, count, out);
    return out;
  }
  FixedFunctionInputs in;
  in.layout = &shading.layout;
  in.states = &geometry_.states;
  in.world0 = &GetTransform(TransformKind::World);
  in.worlds = &geometry_.world;
  // View and projection are combined once per call, not once per vertex.
  in.viewProjection = GetTransform(TransformKind::View) * GetTransform(TransformKind::Projection);
  in.lighting = state_.lighting;
  ShadeLight lights[kLights];
  // Enabled lights are packed in slot order with unit directions, leaving no gaps, so lightCount
  // ends as the number of enabled lights.
  for (int i = 0; i < kLights; ++i) {
    if (!lightOn_[static_cast<std::size_t>(i)]) continue;
    const DirectionalLight& l = lights_[static_cast<std::size_t>(i)];
    lights[in.lightCount++] = {Normalize(l.direction), l.diffuse};
  }
  in.lights = lights;
  ShadeFixedFunction(in, bytes, stride, count, out);
  return out;
}

ShadedVertex* Device::ShadeRange(std::uint32_t first, std::uint32_t count, ShadedVertex* out) {
  Shading shading;
  if (!ShadingFor(first, count, shading)) return nullptr;
  // The offset is computed in 64 bits; ShadingFor has already checked the range against the
  // buffer.
  return Shade(shading, geometry_.stream->Bytes() + std::uint64_t{first} * geometry_.stride, geometry_.stride,
               count, out);
}

bool Device::ProcessVertices(std::uint32_t first, std::uint32_t count, ShadedVertex* out) {
  // Needs the caller's array: a null out is refused rather than shaded into scratch.
  return out && ShadeRange(first, count, out);
}

void Device::DrawShadedTriangle(const ShadedVertex& a, const ShadedVertex& b, const ShadedVertex& c) {
  ShadedVertex poly[kMaxClippedVertices];
  // Clipping can turn the triangle into a polygon of up to kMaxClippedVertices, or leave fewer
  // than 3 vertices, which draws nothing.
  const int n = ClipTriangle(a, b, c, poly);
  if (n < 3) return;
  const Viewport vp = GetViewport();
  ScreenVertex s[kMaxClippedVertices];
  for (int i = 0; i < n; ++i) {
    const ShadedVertex& v = poly[i];
    // The clipper keeps w at or above |z| >= 0; a vertex on w = 0 has no screen position.
    if (!(v.clip.w > 0)) return;
    const Vector3 p = vp.ToScreen(v.clip);
    // Each screen vertex keeps 1/w and packs the colour as alpha, red, green and blue bytes from
    // high to low, taken from colour indices 3, 0, 1 and 2.
    s[i] = {p.x,
            p.y,
            p.z,
            1.0f / v.clip.w,
            (ToByte(v.colour[3]) << 24) | (ToByte(v.colour[0]) << 16) | (ToByte(v.colour[1]) << 8) |
                ToByte(v.colour[2]),
            v.u,
            v.v};
  }
  // The polygon is drawn as a fan from its first vertex: 5 vertices give triangles 0 1 2, 0 2 3
  // and 0 3 4.
  for (int i = 1; i + 1 < n; ++i) SubmitTriangle(s[0], s[i], s[i + 1]);
}

bool Device::DrawPrimitive(PrimitiveType type, std::uint32_t startVertex, std::uint32_t primitiveCount) {
  if (!inScene_ || primitiveCount == 0 || primitiveCount > kMaxPrimitives) return false;
  const auto count = static_cast<std::uint32_t>(VerticesFor(type, primitiveCount));
  // The range must end within 32-bit vertex numbers.
  if (std::uint64_t{startVertex} + count > 0xFFFFFFFFull) return false;
  // All count vertices are shaded once into scratch, and each triangle then reads its three
  // corners from there, so the vertices a strip shares are shaded only once.
  const ShadedVertex* shaded = ShadeRange(startVertex, count, nullptr);
  if (!shaded) return false;
  std::uint32_t c[3];
  for (std::uint32_t i = 0; i < primitiveCount; ++i) {
    Corners(type, i, c);
    DrawShadedTriangle(shaded[c[0]], shaded[c[1]], shaded[c[2]]);
  }
  return true;
}

bool Device::DrawIndexedPrimitive(PrimitiveType type, std::uint32_t minIndex, std::uint32_t vertexCount,
                                  std::uint32_t startIndex, std::uint32_t primitiveCount) {
  const IndexBuffer* ib = geometry_.indices.get();
  if (!inScene_ || !ib || primitiveCount == 0 || primitiveCount > kMaxPrimitives || vertexCount == 0)
    return false;
  const std::uint64_t indexCount = VerticesFor(type, primitiveCount);
  if (std::uint64_t{startIndex} + indexCount > ib->Count()) return false;
  // Every index is checked before anything is shaded, so one bad index draws nothing. Example:
  // minIndex 100 and vertexCount 50 admit only indices 100 to 149.
  for (std::uint64_t i = 0; i < indexCount; ++i) {
    const std::uint32_t index = ib->At(static_cast<std::uint32_t>(startIndex + i));
    if (index < minIndex || index - minIndex >= vertexCount) return false;
  }
  // The range starts at baseVertexIndex + minIndex in the stream, so index i reads vertex
  // baseVertexIndex + i.
  const std::uint64_t first = std::uint64_t{geometry_.baseVertexIndex} + minIndex;
  if (first + vertexCount > 0xFFFFFFFFull) return false;
  // When the range holds more vertices than there are indices, only the vertices the indices reach
  // are shaded.
  if (vertexCount > indexCount)
    return DrawReached(type, static_cast<std::uint32_t>(first), vertexCount, startIndex, primitiveCount,
                       minIndex);
  const ShadedVertex* shaded = ShadeRange(static_cast<std::uint32_t>(first), vertexCount, nullptr);
  if (!shaded) return false;
  std::uint32_t c[3];
  for (std::uint32_t i = 0; i < primitiveCount; ++i) {
    Corners(type, i, c);
    // shaded[0] is vertex minIndex, hence the subtraction.
    const ShadedVertex& a = shaded[ib->At(startIndex + c[0]) - minIndex];
    const ShadedVertex& b = shaded[ib->At(startIndex + c[1]) - minIndex];
    const ShadedVertex& d = shaded[ib->At(startIndex + c[2]) - minIndex];
    DrawShadedTriangle(a, b, d);
  }
  return true;
}

bool Device::DrawReached(PrimitiveType type, std::uint32_t first, std::uint32_t vertexCount,
                         std::uint32_t startIndex, std::uint32_t primitiveCount, std::uint32_t minIndex) {
  // The range is checked whole, as if every vertex of it were shaded.
  Shading shading;
  if (!ShadingFor(first, vertexCount, shading)) return false;
  const VertexBuffer* vb = geometry_.stream.get();
  const IndexBuffer& ib = *geometry_.indices;
  const std::uint64_t stride = geometry_.stride;
  const auto size = static_cast<std::size_t>(shading.size);
  // Each vertex the indices reach, once, in the order of its number.
  std::vector<std::uint32_t>& reached = geometry_.reached;
  const auto indexCount = static_cast<std::uint32_t>(VerticesFor(type, primitiveCount));
  reached.resize(indexCount);
  // Example: indices 5, 9, 5, 7 with minIndex 0 become reached 5, 7, 9 after the sort and unique.
  for (std::uint32_t i = 0; i < indexCount; ++i) reached[i] = ib.At(startIndex + i) - minIndex;
  std::sort(reached.begin(), reached.end());
  reached.erase(std::unique(reached.begin(), reached.end()), reached.end());
  std::vector<std::uint8_t>& gathered = geometry_.gathered;
  // The reached vertices are packed back to back at their shaded size, so Shade reads them with a
  // stride of size; reached and gathered are buffers reused from geometry_.
  gathered.resize(reached.size() * size);
  for (std::size_t k = 0; k < reached.size(); ++k)
    std::memcpy(gathered.data() + k * size, vb->Bytes() + (std::uint64_t{first} + reached[k]) * stride, size);
  const ShadedVertex* shaded = Shade(shading, gathered.data(), static_cast<std::uint32_t>(size),
                                     static_cast<std::uint32_t>(reached.size()), nullptr);
  if (!shaded) return false;
  // A vertex's shaded result sits at its position in reached: in the example above, index 9 is
  // found at 2.
  auto at = [&](std::uint32_t index) -> const ShadedVertex& {
    return shaded[std::lower_bound(reached.begin(), reached.end(), index - minIndex) - reached.begin()];
  };
  std::uint32_t c[3];
  for (std::uint32_t i = 0; i < primitiveCount; ++i) {
    Corners(type, i, c);
    DrawShadedTriangle(at(ib.At(startIndex + c[0])), at(ib.At(startIndex + c[1])),
                       at(ib.At(startIndex + c[2])));
  }
  return true;
}

}  // namespace plat
