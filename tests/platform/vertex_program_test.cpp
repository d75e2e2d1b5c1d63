/*
 * Checks the vertex program assembler, interpreter and declaration loader against hand-worked
 * results. RunLine places one row's text between a fixed prologue and epilogue, assembles it, runs
 * it once over a Machine's fixed registers and reads the result from texture coordinate 0. Each
 * table row therefore needs only its instruction text and four expected floats. Other tests build
 * programs by hand, feed text the assembler must refuse, or unpack one vertex struct through a
 * declaration.
 */
#include "platform/render/vertex_program.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using plat::Vector4;

// Fixed register state for every run. Inputs not set here read (0, 0, 0, 1), c1..c4 are the matrix
// rows the m-instructions use, and every constant past c7 stays zero.
struct Machine {
  std::array<Vector4, plat::ProgramLimits::kInputs> inputs{};
  std::array<Vector4, plat::ProgramLimits::kConstants> constants{};
  Machine() {
    inputs.fill({0, 0, 0, 1});
    inputs[0] = {1, -2, 3, 0.5f};
    inputs[1] = {4, 0.25f, -1, 2};
    constants[0] = {2, 3, -4, 1};
    constants[1] = {1, 0, 0, 0};
    constants[2] = {0, 2, 0, 0};
    constants[3] = {0, 0, 3, 1};
    constants[4] = {1, 1, 1, 1};
    constants[5] = {6, -0.5f, 10, 0.75f};
    constants[6] = {0.5f, 0.5f, 0, 2};
    constants[7] = {2.9f, 0, 0, 0};
  }
};

// Runs "line" with r1 = v1 beforehand and r0 copied to oT0 after.
bool RunLine(const std::string& line, Vector4& out, std::string& error) {
  // The prologue loads r1 from v1 so rows can read a temporary with known values. r0 is never set
  // beforehand, so a masked write leaves its other components at their starting zero, as the nop
  // and mov r0.xz rows expect.
  plat::VertexProgram p;
  if (!plat::AssembleVertexProgram("vs.1.1\nmov r1, v1\n" + line + "\nmov oT0, r0\n", p, error)) return false;
  Machine m;
  plat::ProgramOutputs o;
  // Passing kConstants as the count makes every constant readable, unlike OutputsAndLimits, which
  // passes 3.
  plat::RunVertexProgram(p, m.inputs, m.constants.data(), plat::ProgramLimits::kConstants, o);
  out = o.texCoord[0];
  return true;
}

// m4x4 dots v0 with c1..c4 in turn: c3 = (0, 0, 3, 1) gives 3*3 + 0.5*1 = 9.5, while m3x4 ignores
// w and gives 9. An a0.x that is never written reads 0, so c[a0.x + 1] is c1.
TEST(VertexProgram, EachInstructionAgainstHandResults) {
  // v0 = (1, -2, 3, 0.5), v1 = r1 = (4, 0.25, -1, 2), c0 = (2, 3, -4, 1), c1..c4 a matrix,
  // c5 = (6, -0.5, 10, 0.75), c6 = (0.5, 0.5, 0, 2), c7.x = 2.9.
  struct Row {
    const char* line;
    Vector4 want;
  };
  // The z results of expp and logp are full-precision powers and logarithms, so their expected
  // values come from the library.
  const float f = std::exp2(0.25f), l6 = std::log2(6.0f);
  // A scalar op given a full swizzle reads w, so rcp r0, v0 gives 1 / 0.5 = 2. A short swizzle
  // repeats its last letter. rsq and log use the magnitude, so log c0.z is log2 4 = 2. expp of
  // -0.5 gives 2^-1 = 0.5 and fraction 0.5, and logp of 6 gives exponent 2 and mantissa 1.5. a0.x
  // takes the floor, so 2.9 becomes 2 and -2.9 becomes -3, and c[a0.x + 94] and c[-3] read zero.
  const Row rows[] = {
      {"nop", {0, 0, 0, 0}},
      {"mov r0, v0.wzyx", {0.5f, 3, -2, 1}},
      {"mov r0, -v0.y", {2, 2, 2, 2}},
      {"mov r0.xz, v0", {1, 0, 3, 0}},
      {"mov r0, v0.xy", {1, -2, -2, -2}},
      {"add r0, v0, c0", {3, 1, -1, 1.5f}},
      {"sub r0, v0, r1", {-3, -2.25f, 4, -1.5f}},
      {"mul r0, v0, r1", {4, -0.5f, -3, 1}},
      {"mad r0, v0, r1, c0", {6, 2.5f, -7, 2}},
      {"mad r0, -v0, r1, c0", {-2, 3.5f, -1, 0}},
      {"dp3 r0, v0, c0", {-16, -16, -16, -16}},
      {"dp4 r0.y, v0, c0", {0, -15.5f, 0, 0}},
      {"min r0, v0, r1", {1, -2, -1, 0.5f}},
      {"max r0, v0, r1", {4, 0.25f, 3, 2}},
      {"slt r0, v0, r1", {1, 1, 0, 1}},
      {"sge r0, v0, r1", {0, 0, 1, 0}},
      {"rcp r0, r1.y", {4, 4, 4, 4}},
      {"rcp r0, v0", {2, 2, 2, 2}},
      {"rsq r0, r1.y", {2, 2, 2, 2}},
      {"rsq r0, -r1.y", {2, 2, 2, 2}},
      {"exp r0, r1.w", {4, 4, 4, 4}},
      {"log r0, c0.z", {2, 2, 2, 2}},
      {"expp r0, r1.y", {1, 0.25f, f, 1}},
      {"expp r0, c5.y", {0.5f, 0.5f, std::exp2(-0.5f), 1}},
      {"logp r0, c5.x", {2, 1.5f, l6, 1}},
      {"lit r0, c6", {1, 0.5f, 0.25f, 1}},
      {"lit r0, -c6", {1, 0, 0, 1}},
      {"dst r0, v0, r1", {1, -0.5f, 3, 2}},
      {"frc r0.xy, c5", {0, 0.5f, 0, 0}},
      {"m4x4 r0, v0, c1", {1, -4, 9.5f, 2.5f}},
      {"m4x3 r0, v0, c1", {1, -4, 9.5f, 0}},
      {"m3x4 r0, v0, c1", {1, -4, 9, 2}},
      {"m3x3 r0, v0, c1", {1, -4, 9, 0}},
      {"m3x2 r0, v0, c1", {1, -4, 0, 0}},
      {"mov a0.x, c7.x\nmov r0, c[a0.x + 1]", {0, 0, 3, 1}},
      {"mov a0.x, c7.x\nmov r0, c[1 + a0.x]", {0, 0, 3, 1}},
      {"mov a0.x, -c7.x\nmov r0, c[a0.x + 4]", {1, 0, 0, 0}},
      {"mov a0.x, c7.x\nmov r0, c[a0.x + 94]", {0, 0, 0, 0}},
      {"mov a0.x, -c7.x\nmov r0, c[a0.x]", {0, 0, 0, 0}},
      {"m4x4 r0, v0, c[a0.x + 1]", {1, -4, 9.5f, 2.5f}},
  };
  for (const Row& r : rows) {
    Vector4 got;
    std::string error;
    ASSERT_TRUE(RunLine(r.line, got, error)) << r.line << ": " << error;
    EXPECT_NEAR(got.x, r.want.x, 1e-5f) << r.line;
    EXPECT_NEAR(got.y, r.want.y, 1e-5f) << r.line;
    EXPECT_NEAR(got.z, r.want.z, 1e-5f) << r.line;
    EXPECT_NEAR(got.w, r.want.w, 1e-5f) << r.line;
  }
}

// Colour outputs are clamped to 0..1, so v0.y = -2 becomes 0 and v0.z = 3 becomes 1, while fog and
// point size take the raw value. The header and comment lines show the assembler ignores case in
// the version and accepts both // and ; comments.
TEST(VertexProgram, OutputsAndLimits) {
  plat::VertexProgram p;
  std::string error;
  ASSERT_TRUE(
      plat::AssembleVertexProgram("VS.1.1 // upper case is fine\n"
                                  "  mov oPos, v0 ; a comment\n"
                                  "mov oD0, v0\n"
                                  "mov oD1.y, c2.y\n"
                                  "mov oFog, v1.y\n"
                                  "mov oPts.x, v1.x\n",
                                  p, error))
      << error;
  Machine m;
  plat::ProgramOutputs o;
  plat::RunVertexProgram(p, m.inputs, m.constants.data(), 3, o);
  EXPECT_FLOAT_EQ(o.position.y, -2);
  EXPECT_FLOAT_EQ(o.colour[0].x, 1);
  EXPECT_FLOAT_EQ(o.colour[0].y, 0) << "colours are held to 0..1";
  EXPECT_FLOAT_EQ(o.colour[0].z, 1);
  EXPECT_FLOAT_EQ(o.colour[1].y, 1) << "c2 = (0, 2, 0, 0), held to 1";
  EXPECT_FLOAT_EQ(o.colour[1].x, 1) << "an unwritten colour stays white";
  EXPECT_FLOAT_EQ(o.fog, 0.25f);
  EXPECT_FLOAT_EQ(o.pointSize, 4);
  ASSERT_TRUE(plat::AssembleVertexProgram("vs.1.1\nmov oT0, c5\n", p, error));
  // Only c0..c2 are readable with a count of 3, so c5 reads zero.
  plat::RunVertexProgram(p, m.inputs, m.constants.data(), 3, o);
  EXPECT_FLOAT_EQ(o.texCoord[0].x, 0) << "c5 is past the three constants given";
}

// The instructions name texture coordinate 8, input 99, swizzle component 200, temp -1, an unknown
// register file and input -3. The run must complete and leave texture coordinates 0 and 7 at zero.
TEST(VertexProgram, HandBuiltProgramsStayInsideTheRegisters) {
  // Programs that did not come from the assembler may name anything; nothing outside the
  // register files is read or written.
  plat::VertexProgram p;
  plat::ProgramInstruction ins;
  ins.op = plat::ProgramOp::M4x4;
  ins.sourceCount = 2;
  ins.dst = {plat::RegisterFile::TexCoord, 8, 0xF};
  ins.src[0] = {plat::RegisterFile::Input, 99, false, false, {7, 200, 3, 0}};
  ins.src[1] = {plat::RegisterFile::Temp, 10, false, false, {0, 1, 2, 3}};
  p.code.push_back(ins);
  ins.dst = {plat::RegisterFile::Temp, -1, 0xF};
  p.code.push_back(ins);
  ins.dst = {static_cast<plat::RegisterFile>(200), 0, 0xF};
  p.code.push_back(ins);
  ins.op = plat::ProgramOp::Mov;
  ins.dst = {plat::RegisterFile::TexCoord, 0, 0xF};
  ins.src[0] = {plat::RegisterFile::Input, -3, false, false, {0, 1, 2, 3}};
  p.code.push_back(ins);
  Machine m;
  plat::ProgramOutputs o;
  plat::RunVertexProgram(p, m.inputs, m.constants.data(), plat::ProgramLimits::kConstants, o);
  EXPECT_FLOAT_EQ(o.texCoord[0].x, 0);
  EXPECT_FLOAT_EQ(o.texCoord[7].x, 0);
}

// Each row must fail with a message and leave the code empty. 129 movs pass the 128-slot limit by
// one, and thirteen full-precision exps take 130 slots. m4x4 from c93 needs c93..c96. Two distinct
// constants or two distinct inputs in one instruction are refused, but one constant read twice
// passes.
TEST(VertexProgram, AssemblerRefusesWhatIsOutsideTheVersion) {
  struct Row {
    const char* name;
    const char* text;
  };
  std::string slots = "vs.1.1\n";
  for (int i = 0; i < 129; ++i) slots += "mov r0, v0\n";
  std::string exps = "vs.1.1\n";
  for (int i = 0; i < 13; ++i) exps += "exp r0, v0.x\n";
  const Row rows[] = {
      {"no version", "mov oPos, v0\n"},
      {"empty", "; nothing\n"},
      {"another version", "vs.2.0\nmov oPos, v0\n"},
      {"unknown instruction", "vs.1.1\nfoo r0, v0\n"},
      {"pixel instruction", "vs.1.1\ntexld r0, t0\n"},
      {"too few operands", "vs.1.1\nadd r0, v0\n"},
      {"too many operands", "vs.1.1\nmov r0, v0, v1\n"},
      {"dangling comma", "vs.1.1\nmov r0, \n"},
      {"write to an input", "vs.1.1\nmov v0, r0\n"},
      {"read an output", "vs.1.1\nmov r0, oPos\n"},
      {"temp past r11", "vs.1.1\nmov r12, v0\n"},
      {"input past v15", "vs.1.1\nmov r0, v16\n"},
      {"constant past c95", "vs.1.1\nmov r0, c96\n"},
      {"relative past c95", "vs.1.1\nmov r0, c[a0.x + 96]\n"},
      {"texture coordinate past oT7", "vs.1.1\nmov oT8, v0\n"},
      {"two constants", "vs.1.1\nadd r0, c0, c1\n"},
      {"two inputs", "vs.1.1\nadd r0, v0, v1\n"},
      {"mask out of order", "vs.1.1\nmov r0.yx, v0\n"},
      {"bad swizzle", "vs.1.1\nmov r0, v0.xq\n"},
      {"long swizzle", "vs.1.1\nmov r0, v0.xyzwx\n"},
      {"address register in 1.0", "vs.1.0\nmov a0.x, v0\n"},
      {"relative read in 1.0", "vs.1.0\nmov r0, c[a0.x + 1]\n"},
      {"address written by add", "vs.1.1\nadd a0.x, v0, c0\n"},
      {"address with a wide mask", "vs.1.1\nmov a0.xy, v0\n"},
      {"matrix onto its own source", "vs.1.1\nmov r0, v0\nm4x4 r0, r0, c0\n"},
      {"matrix past the last constant", "vs.1.1\nm4x4 r0, v0, c93\n"},
      {"source modifier other than negation", "vs.1.1\nmov r0, v0_bias\n"},
      {"129 slots", slots.c_str()},
      {"full-precision exp takes ten slots", exps.c_str()},
  };
  for (const Row& r : rows) {
    plat::VertexProgram p;
    // The code is non-empty beforehand, so the check below proves that a refusal clears it.
    p.code.resize(3);
    std::string error;
    EXPECT_FALSE(plat::AssembleVertexProgram(r.text, p, error)) << r.name;
    EXPECT_FALSE(error.empty()) << r.name;
    EXPECT_TRUE(p.code.empty()) << r.name << ": a refused program leaves nothing";
  }
  plat::VertexProgram p;
  std::string error;
  EXPECT_FALSE(plat::AssembleVertexProgram("vs.1.1\n\nmov r0, v0\nmov r0, q3\n", p, error));
  EXPECT_EQ(error.rfind("line 4: ", 0), 0u) << error;
  EXPECT_TRUE(plat::AssembleVertexProgram("vs.1.1\nadd r0, c3, -c3.x\n", p, error))
      << "one constant, read twice";
}

// V packs five elements into 28 bytes with no padding, and Size must match. Colour bytes are
// stored blue, green, red, alpha and divided by 255 (51 gives 0.2, 102 gives 0.4), landing as red,
// green, blue, alpha in x..w. UByte4 and Short2 are not scaled, and missing components fill from
// (0, 0, 0, 1).
TEST(VertexDeclaration, ElementsFillTheirRegisters) {
  struct V {
    float pos[3];
    float weight;
    std::uint8_t colour[4];  // blue, green, red, alpha in memory
    std::uint8_t bytes[4];
    std::int16_t shorts[2];
  } v{{1, 2, 3}, 0.25f, {0, 51, 255, 102}, {7, 8, 9, 10}, {-3, 300}};
  const plat::VertexDeclaration decl{{{0, plat::DeclType::Float3},
                                      {1, plat::DeclType::Float1},
                                      {2, plat::DeclType::Colour},
                                      {5, plat::DeclType::UByte4},
                                      {6, plat::DeclType::Short2}}};
  EXPECT_EQ(decl.Size(), static_cast<int>(sizeof(V)));
  std::array<Vector4, plat::ProgramLimits::kInputs> in;
  plat::LoadProgramInputs(decl, reinterpret_cast<const std::uint8_t*>(&v), in);
  EXPECT_FLOAT_EQ(in[0].z, 3);
  EXPECT_FLOAT_EQ(in[0].w, 1) << "a three-float element reads w = 1";
  EXPECT_FLOAT_EQ(in[1].x, 0.25f);
  EXPECT_FLOAT_EQ(in[1].y, 0);
  EXPECT_FLOAT_EQ(in[2].x, 1) << "red";
  EXPECT_FLOAT_EQ(in[2].y, 0.2f) << "green";
  EXPECT_FLOAT_EQ(in[2].z, 0) << "blue";
  EXPECT_FLOAT_EQ(in[2].w, 0.4f) << "alpha";
  EXPECT_FLOAT_EQ(in[5].x, 7);
  EXPECT_FLOAT_EQ(in[5].w, 10);
  EXPECT_FLOAT_EQ(in[6].x, -3);
  EXPECT_FLOAT_EQ(in[6].y, 300);
  EXPECT_FLOAT_EQ(in[6].w, 1);
  EXPECT_FLOAT_EQ(in[3].w, 1) << "undeclared registers read (0, 0, 0, 1)";
}

}  // namespace
