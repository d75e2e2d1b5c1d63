/*
 * Runs assembled vertex programs on one vertex at a time and loads input registers from raw vertex
 * bytes. Machine holds references to the input and constant files, plus the temporaries and the
 * address register. Each instruction is turned into a four-wide value by Evaluate, narrowed by
 * WrittenMask, and stored by Write into a temporary, the address register or an output. Colour
 * outputs are clamped to 0..1 at the end. LoadProgramInputs walks the declaration's elements in
 * order, advancing by each element's size, which is the same sum VertexDeclaration::Size adds up.
 */
#include "platform/render/vertex_program.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>

namespace plat {
namespace {

using Reg = std::array<float, 4>;

Reg FromVector(const Vector4& v) { return {v.x, v.y, v.z, v.w}; }
Vector4 ToVector(const Reg& r) { return {r[0], r[1], r[2], r[3]}; }

struct Machine {
  const std::array<Vector4, ProgramLimits::kInputs>& inputs;
  const Vector4* constants;
  int constantCount;
  std::array<Reg, ProgramLimits::kTemps> temps{};
  // Set by writes to the address register, and added to the index of relative constant reads.
  int address = 0;

  // A program built by hand rather than assembled may name any register: those outside the files read 0.
  Reg Raw(RegisterFile file, int index, bool relative) const {
    switch (file) {
      case RegisterFile::Input:
        return index >= 0 && index < ProgramLimits::kInputs
                   ? FromVector(inputs[static_cast<std::size_t>(index)])
                   : Reg{};
      case RegisterFile::Temp:
        return index >= 0 && index < ProgramLimits::kTemps ? temps[static_cast<std::size_t>(index)] : Reg{};
      case RegisterFile::Constant: {
        // The sum is widened to long long, so an address of up to 1 << 20 cannot overflow int.
        // Index 10 with address 5 reads c15.
        const long long i = static_cast<long long>(index) + (relative ? address : 0);
        // The read is bounded both by the caller's count and by the version's 96 constants.
        if (i < 0 || i >= constantCount || i >= ProgramLimits::kConstants) return {};
        return FromVector(constants[i]);
      }
      default: return {};
    }
  }

  Reg Read(const SourceOperand& s, int rowOffset = 0) const {
    // rowOffset lets the matrix instructions read the registers after the named one.
    const Reg raw = Raw(s.file, s.index + rowOffset, s.relative);
    Reg r;
    for (int i = 0; i < 4; ++i) {
      // Masking with 3 keeps a hand-built swizzle inside the register. A swizzle of {3, 3, 3, 3}
      // replicates w.
      const float v = raw[s.swizzle[static_cast<std::size_t>(i)] & 3u];
      // Negation is applied after swizzling.
      r[static_cast<std::size_t>(i)] = s.negate ? -v : v;
    }
    return r;
  }
};

float Dot3(const Reg& a, const Reg& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
float Dot4(const Reg& a, const Reg& b) { return Dot3(a, b) + a[3] * b[3]; }

constexpr float kInfinity = std::numeric_limits<float>::infinity();

Reg Splat(float v) { return {v, v, v, v}; }

Reg Evaluate(const ProgramInstruction& ins, const Machine& m) {
  // Sources the instruction does not have read as zero.
  const Reg a = ins.sourceCount > 0 ? m.Read(ins.src[0]) : Reg{};
  const Reg b = ins.sourceCount > 1 ? m.Read(ins.src[1]) : Reg{};
  Reg r{};
  auto each = [&r](auto f) {
    for (std::size_t i = 0; i < 4; ++i) r[i] = f(i);
  };
  // Scalar instructions take the w of the swizzled source, which a replicate swizzle sets.
  const float s = a[3];
  switch (ins.op) {
    case ProgramOp::Nop: break;
    case ProgramOp::Mov: r = a; break;
    case ProgramOp::Add: each([&](std::size_t i) { return a[i] + b[i]; }); break;
    case ProgramOp::Sub: each([&](std::size_t i) { return a[i] - b[i]; }); break;
    case ProgramOp::Mul: each([&](std::size_t i) { return a[i] * b[i]; }); break;
    case ProgramOp::Mad: {
      const Reg c = m.Read(ins.src[2]);
      each([&](std::size_t i) { return a[i] * b[i] + c[i]; });
      break;
    }
    case ProgramOp::Min: each([&](std::size_t i) { return a[i] < b[i] ? a[i] : b[i]; }); break;
    case ProgramOp::Max: each([&](std::size_t i) { return a[i] >= b[i] ? a[i] : b[i]; }); break;
    case ProgramOp::Slt: each([&](std::size_t i) { return a[i] < b[i] ? 1.0f : 0.0f; }); break;
    case ProgramOp::Sge: each([&](std::size_t i) { return a[i] >= b[i] ? 1.0f : 0.0f; }); break;
    case ProgramOp::Dp3: r = Splat(Dot3(a, b)); break;
    case ProgramOp::Dp4: r = Splat(Dot4(a, b)); break;
    // Exact 1 returns exactly 1. Both +0 and -0 compare equal to 0 and give +infinity.
    case ProgramOp::Rcp: r = Splat(s == 1.0f ? 1.0f : s == 0.0f ? kInfinity : 1.0f / s); break;
    case ProgramOp::Rsq: {
      const float f = std::fabs(s);
      // Rsq works on the absolute value, so -4 gives 0.5.
      r = Splat(f == 1.0f ? 1.0f : f == 0.0f ? kInfinity : 1.0f / std::sqrt(f));
      break;
    }
    case ProgramOp::Exp: r = Splat(std::exp2(s)); break;
    case ProgramOp::Log: {
      const float f = std::fabs(s);
      r = Splat(f == 0.0f ? -kInfinity : std::log2(f));
      break;
    }
    case ProgramOp::Expp: {
      const float whole = std::floor(s);
      // For s = 2.5 this gives {4, 0.5, about 5.657, 1}.
      r = {std::exp2(whole), s - whole, std::exp2(s), 1.0f};
      break;
    }
    case ProgramOp::Logp: {
      const float f = std::fabs(s);
      if (f == 0.0f) {
        r = {-kInfinity, -kInfinity, -kInfinity, 1.0f};
      } else {
        const float e = std::floor(std::log2(f));
        // For s = 10 this gives exponent 3, mantissa 1.25 and log2 of about 3.32.
        r = {e, f / std::exp2(e), std::log2(f), 1.0f};
      }
      break;
    }
    case ProgramOp::Lit: {
      constexpr float kMaxPower = 127.9961f;
      // The specular power is clamped to plus or minus 127.9961 before pow.
      const float power = std::clamp(a[3], -kMaxPower, kMaxPower);
      r = {1.0f, 0.0f, 0.0f, 1.0f};
      // y is set only when x is positive, and z only when both x and y are. a = (0.5, 0.8, _, 2)
      // gives {1, 0.5, 0.64, 1}.
      if (a[0] > 0) {
        r[1] = a[0];
        if (a[1] > 0) r[2] = std::pow(a[1], power);
      }
      break;
    }
    case ProgramOp::Dst: r = {1.0f, a[1] * b[1], a[2], b[3]}; break;
    case ProgramOp::Frc: each([&](std::size_t i) { return a[i] - std::floor(a[i]); }); break;
    case ProgramOp::M4x4:
    case ProgramOp::M4x3:
    case ProgramOp::M3x4:
    case ProgramOp::M3x3:
    case ProgramOp::M3x2: {
      // M4xN uses four-component dot products and M3xN three-component ones. The row count is the
      // result's width. Example: m3x2 with c4 gives x = dot3(a, c4) and y = dot3(a, c5).
      const bool four = ins.op == ProgramOp::M4x4 || ins.op == ProgramOp::M4x3;
      const int rows = ins.op == ProgramOp::M4x4 || ins.op == ProgramOp::M3x4   ? 4
                       : ins.op == ProgramOp::M4x3 || ins.op == ProgramOp::M3x3 ? 3
                                                                                : 2;
      for (int k = 0; k < rows; ++k) {
        const Reg row = m.Read(ins.src[1], k);
        r[static_cast<std::size_t>(k)] = four ? Dot4(a, row) : Dot3(a, row);
      }
      break;
    }
  }
  return r;
}

std::uint8_t WrittenMask(const ProgramInstruction& ins) {
  switch (ins.op) {
    case ProgramOp::M4x3:
    // Narrower matrix results never write past their rows: m4x3 leaves w alone even when the mask
    // has it.
    case ProgramOp::M3x3: return ins.dst.mask & 0x7;
    case ProgramOp::M3x2: return ins.dst.mask & 0x3;
    case ProgramOp::Nop: return 0;
    default: return ins.dst.mask;
  }
}

void Write(Reg& target, const Reg& value, std::uint8_t mask) {
  for (std::size_t i = 0; i < 4; ++i)
    if (mask & (1u << i)) target[i] = value[i];
}

float Saturate(float v) { return v > 0 ? (v < 1 ? v : 1) : 0; }

}  // namespace

void RunVertexProgram(const VertexProgram& program, const std::array<Vector4, ProgramLimits::kInputs>& inputs,
                      const Vector4* constants, int constantCount, ProgramOutputs& out) {
  // A null constant array is treated as holding no constants.
  Machine m{inputs, constants, constants ? constantCount : 0};
  Reg position{}, fog{}, pointSize{};
  std::array<Reg, ProgramLimits::kColours> colour;
  // Colours start white, so a program that never writes them outputs opaque white.
  colour.fill({1, 1, 1, 1});
  std::array<Reg, ProgramLimits::kTexCoords> tex{};
  for (const ProgramInstruction& ins : program.code) {
    if (ins.op == ProgramOp::Nop) continue;
    const Reg value = Evaluate(ins, m);
    const std::uint8_t mask = WrittenMask(ins);
    const auto i = static_cast<std::size_t>(ins.dst.index);
    // The sizes are indexed in RegisterFile order. Input and Constant have 0, so writes to them
    // are dropped, as are indices past a file's size.
    const std::size_t files[] = {0, m.temps.size(), 0, 1, 1, colour.size(), tex.size(), 1, 1};
    const auto file = static_cast<std::size_t>(ins.dst.file);
    if (ins.dst.index < 0 || file >= std::size(files) || i >= files[file]) continue;
    switch (ins.dst.file) {
      case RegisterFile::Temp: Write(m.temps[i], value, mask); break;
      case RegisterFile::Address: {
        // The address register takes the floor, so programs add a small margin to their indices.
        const float f = std::floor(value[0]);
        // A non-finite or huge floor becomes 1 << 20, which pushes relative reads with
        // assembler-range indices past the constants, where they read 0.
        m.address = std::isfinite(f) && std::fabs(f) < 1e6f ? static_cast<int>(f) : 1 << 20;
        break;
      }
      case RegisterFile::Position: Write(position, value, mask); break;
      case RegisterFile::Colour: Write(colour[i], value, mask); break;
      case RegisterFile::TexCoord: Write(tex[i], value, mask); break;
      case RegisterFile::Fog: Write(fog, value, mask); break;
      case RegisterFile::PointSize: Write(pointSize, value, mask); break;
      default: break;
    }
  }
  out.position = ToVector(position);
  for (std::size_t i = 0; i < colour.size(); ++i) {
    // Only colours are saturated; position and texture coordinates keep their range.
    for (float& c : colour[i]) c = Saturate(c);
    out.colour[i] = ToVector(colour[i]);
  }
  for (std::size_t i = 0; i < tex.size(); ++i) out.texCoord[i] = ToVector(tex[i]);
  // Fog and point size take the x component written to them.
  out.fog = fog[0];
  out.pointSize = pointSize[0];
}

namespace {
int ElementSize(DeclType t) {
  switch (t) {
    case DeclType::Float1: return 4;
    case DeclType::Float2: return 8;
    case DeclType::Float3: return 12;
    case DeclType::Float4: return 16;
    case DeclType::Colour: return 4;
    case DeclType::UByte4: return 4;
    case DeclType::Short2: return 4;
    case DeclType::Short4: return 8;
  }
  // An enum value outside the listed ones sizes as 0.
  return 0;
}

float FloatAt(const std::uint8_t* p) {
  float f;
  // memcpy reads floats from vertex bytes that may not be aligned.
  std::memcpy(&f, p, 4);
  return f;
}

float ShortAt(const std::uint8_t* p) {
  std::int16_t s;
  std::memcpy(&s, p, 2);
  return static_cast<float>(s);
}
}  // namespace

int VertexDeclaration::Size() const {
  int size = 0;
  for (const DeclElement& e : elements) {
    // One register out of range makes the whole declaration's size 0.
    if (e.reg < 0 || e.reg >= ProgramLimits::kInputs) return 0;
    size += ElementSize(e.type);
  }
  return size;
}

void LoadProgramInputs(const VertexDeclaration& decl, const std::uint8_t* vertex,
                       std::array<Vector4, ProgramLimits::kInputs>& inputs) {
  // Undeclared registers read (0, 0, 0, 1).
  inputs.fill({0, 0, 0, 1});
  const std::uint8_t* p = vertex;
  for (const DeclElement& e : decl.elements) {
    // Loading stops at the first register out of range, matching Size's refusal of such a
    // declaration.
    if (e.reg < 0 || e.reg >= ProgramLimits::kInputs) return;
    Vector4& v = inputs[static_cast<std::size_t>(e.reg)];
    switch (e.type) {
      // The fallthrough fills w, z, y, x in turn, so Float2 keeps z = 0 and w = 1.
      case DeclType::Float4: v.w = FloatAt(p + 12); [[fallthrough]];
      case DeclType::Float3: v.z = FloatAt(p + 8); [[fallthrough]];
      case DeclType::Float2: v.y = FloatAt(p + 4); [[fallthrough]];
      case DeclType::Float1: v.x = FloatAt(p); break;
      case DeclType::Colour:
        // A colour word in memory is blue, green, red, alpha; the register holds r, g, b, a.
        v = {p[2] / 255.0f, p[1] / 255.0f, p[0] / 255.0f, p[3] / 255.0f};
        break;
      case DeclType::UByte4: v = {float(p[0]), float(p[1]), float(p[2]), float(p[3])}; break;
      // Short values load as signed integers without normalisation, so -2 reads -2.0.
      case DeclType::Short4: v.z = ShortAt(p + 4), v.w = ShortAt(p + 6); [[fallthrough]];
      case DeclType::Short2: v.x = ShortAt(p), v.y = ShortAt(p + 2); break;
    }
    p += ElementSize(e.type);
  }
}

}  // namespace plat
