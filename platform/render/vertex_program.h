#pragma once
// Vertex programs of versions 1.0 and 1.1: the assembler that turns their text into
// instructions, and the interpreter that runs them on one vertex at a time.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/math/vector.h"

namespace plat {

enum class ProgramOp : std::uint8_t {
  Nop,
  Mov,
  Add,
  Sub,
  Mad,
  Mul,
  Rcp,
  Rsq,
  Dp3,
  Dp4,
  Min,
  Max,
  Slt,
  Sge,
  Exp,
  Log,
  Expp,
  Logp,
  Lit,
  Dst,
  Frc,
  M4x4,
  M4x3,
  M3x4,
  M3x3,
  M3x2,
};

enum class RegisterFile : std::uint8_t {
  Input,
  Temp,
  Constant,
  Address,
  Position,
  Colour,
  TexCoord,
  Fog,
  PointSize
};

struct SourceOperand {
  RegisterFile file = RegisterFile::Temp;
  int index = 0;
  bool relative = false;  // c[a0.x + index]
  bool negate = false;
  std::array<std::uint8_t, 4> swizzle{0, 1, 2, 3};
};

struct DestOperand {
  RegisterFile file = RegisterFile::Temp;
  int index = 0;
  std::uint8_t mask = 0xF;  // bit 0 x .. bit 3 w
};

struct ProgramInstruction {
  ProgramOp op = ProgramOp::Nop;
  DestOperand dst;
  int sourceCount = 0;
  std::array<SourceOperand, 3> src{};
};

struct VertexProgram {
  int major = 1, minor = 1;
  std::vector<ProgramInstruction> code;
};

// Register counts of version 1.1.
struct ProgramLimits {
  static constexpr int kInputs = 16;
  static constexpr int kTemps = 12;
  static constexpr int kConstants = 96;
  static constexpr int kTexCoords = 8;
  static constexpr int kColours = 2;
  static constexpr int kSlots = 128;  // instruction slots; a matrix macro takes one per row
};

// False with a line-numbered reason for anything outside the version's set: unknown
// instructions or registers, bad masks, swizzles or operand counts, more than one
// constant or input register read by an instruction, too many slots.
[[nodiscard]] bool AssembleVertexProgram(std::string_view text, VertexProgram& out, std::string& error);

struct ProgramOutputs {
  Vector4 position;
  std::array<Vector4, ProgramLimits::kColours> colour{};
  std::array<Vector4, ProgramLimits::kTexCoords> texCoord{};
  float fog = 0, pointSize = 0;
};

// Runs the program on one vertex's input registers. Constants past `constantCount` (and
// any relative read outside them) read as 0. Colours start white, everything else 0.
void RunVertexProgram(const VertexProgram& program, const std::array<Vector4, ProgramLimits::kInputs>& inputs,
                      const Vector4* constants, int constantCount, ProgramOutputs& out);

// What the bytes of a vertex become in the input registers.
enum class DeclType : std::uint8_t { Float1, Float2, Float3, Float4, Colour, UByte4, Short2, Short4 };

struct DeclElement {
  int reg = 0;
  DeclType type = DeclType::Float3;
};

// The elements of stream 0, one after the other from the start of the vertex.
struct VertexDeclaration {
  std::vector<DeclElement> elements;
  // Bytes of a vertex the elements take; 0 for a register out of range.
  int Size() const;
};

// Fills the declared registers from one vertex; undeclared ones read (0, 0, 0, 1).
void LoadProgramInputs(const VertexDeclaration& decl, const std::uint8_t* vertex,
                       std::array<Vector4, ProgramLimits::kInputs>& inputs);

}  // namespace plat
