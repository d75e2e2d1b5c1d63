/*
 * Turns vertex program text into instructions line by line. Comments after ";" or "//" are
 * stripped and blank lines skipped. The first remaining line must name the version, and each later
 * line is matched against kOps and split into comma-separated operands, then checked against the
 * version's registers, masks, swizzles and per-instruction read limits. A running total keeps the
 * slot budget. The first failure stops assembly with a message prefixed by the 1-based line
 * number, and AssembleVertexProgram then empties the output.
 */
#include <cctype>
#include <charconv>
#include <cstdio>

#include "platform/render/vertex_program.h"

namespace plat {
namespace {

// "'name' what", built piece by piece: the one-expression form trips a false -Wrestrict at -O3.
std::string Quoted(std::string_view name, const char* what) {
  std::string text = "'";
  text.append(name);
  text += "' ";
  text += what;
  return text;
}

struct OpInfo {
  const char* name;
  ProgramOp op;
  int sources;
  // Slot cost of the instruction. For macros it is also the number of matrix rows read, which
  // Check relies on.
  int slots;
  bool macro;  // reads rows of consecutive registers from its second source
};

// Names must stay unique, since lookup keeps the last match. exp and log cost 10 slots, frc costs
// 3, and matrix macros cost one slot per row.
constexpr OpInfo kOps[] = {
    {"nop", ProgramOp::Nop, 0, 1, false},   {"mov", ProgramOp::Mov, 1, 1, false},
    {"add", ProgramOp::Add, 2, 1, false},   {"sub", ProgramOp::Sub, 2, 1, false},
    {"mad", ProgramOp::Mad, 3, 1, false},   {"mul", ProgramOp::Mul, 2, 1, false},
    {"rcp", ProgramOp::Rcp, 1, 1, false},   {"rsq", ProgramOp::Rsq, 1, 1, false},
    {"dp3", ProgramOp::Dp3, 2, 1, false},   {"dp4", ProgramOp::Dp4, 2, 1, false},
    {"min", ProgramOp::Min, 2, 1, false},   {"max", ProgramOp::Max, 2, 1, false},
    {"slt", ProgramOp::Slt, 2, 1, false},   {"sge", ProgramOp::Sge, 2, 1, false},
    {"exp", ProgramOp::Exp, 1, 10, false},  {"log", ProgramOp::Log, 1, 10, false},
    {"expp", ProgramOp::Expp, 1, 1, false}, {"logp", ProgramOp::Logp, 1, 1, false},
    {"lit", ProgramOp::Lit, 1, 1, false},   {"dst", ProgramOp::Dst, 2, 1, false},
    {"frc", ProgramOp::Frc, 1, 3, false},   {"m4x4", ProgramOp::M4x4, 2, 4, true},
    {"m4x3", ProgramOp::M4x3, 2, 3, true},  {"m3x4", ProgramOp::M3x4, 2, 4, true},
    {"m3x3", ProgramOp::M3x3, 2, 3, true},  {"m3x2", ProgramOp::M3x2, 2, 2, true},
};

std::string Lower(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return r;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

bool ParseNumber(std::string_view s, int& out) {
  s = Trim(s);
  // Accepts up to four digits after trimming. "12" passes; "-1" parses but fails the sign check;
  // "+1" is refused by from_chars.
  if (s.empty() || s.size() > 4) return false;
  const auto r = std::from_chars(s.data(), s.data() + s.size(), out);
  return r.ec == std::errc{} && r.ptr == s.data() + s.size() && out >= 0;
}

int Component(char c) {
  switch (c) {
    case 'x': return 0;
    case 'y': return 1;
    case 'z': return 2;
    case 'w': return 3;
  }
  // -1 marks an unknown letter, which masks and swizzles both reject.
  return -1;
}

class Assembler {
 public:
  Assembler(VertexProgram& out, std::string& error) : out_(out), error_(error) {}

  bool Run(std::string_view text) {
    out_ = VertexProgram{};
    error_.clear();
    bool versionSeen = false;
    int slots = 0;
    std::size_t start = 0;
    // The <= lets a last line without a newline be read. Text ending in a newline yields one empty
    // final line, which is skipped.
    while (start <= text.size()) {
      std::size_t end = text.find('\n', start);
      if (end == std::string_view::npos) end = text.size();
      ++line_;
      std::string_view ln = text.substr(start, end - start);
      start = end + 1;
      // Each cut only shortens the line, so the text ends at whichever marker comes first.
      for (std::string_view marker : {std::string_view(";"), std::string_view("//")}) {
        const std::size_t c = ln.find(marker);
        if (c != std::string_view::npos) ln = ln.substr(0, c);
      }
      ln = Trim(ln);
      if (ln.empty()) continue;
      if (!versionSeen) {
        const std::string v = Lower(ln);
        // Case-insensitive. vs.1.0 sets minor 0, which later refuses a0 and relative constant
        // reads.
        if (v == "vs.1.0") {
          out_.minor = 0;
        } else if (v != "vs.1.1") {
          return Fail("the program must begin with vs.1.0 or vs.1.1");
        }
        versionSeen = true;
        continue;
      }
      ProgramInstruction ins;
      int insSlots = 0;
      if (!Instruction(ln, ins, insSlots)) return false;
      slots += insSlots;
      // The total is checked as it grows: 32 m4x4 instructions fill all 128 slots, and any further
      // instruction fails.
      if (slots > ProgramLimits::kSlots) return Fail("more instruction slots than the version allows");
      out_.code.push_back(ins);
    }
    if (!versionSeen) return Fail("no version line");
    return true;
  }

 private:
  bool Fail(const std::string& why) {
    char where[32];
    // "line %d: " with any int fits the 32 bytes.
    std::snprintf(where, sizeof where, "line %d: ", line_);
    error_ = where + why;
    return false;
  }

  bool Instruction(std::string_view ln, ProgramInstruction& ins, int& slots) {
    std::size_t sp = 0;
    while (sp < ln.size() && !std::isspace(static_cast<unsigned char>(ln[sp]))) ++sp;
    // The mnemonic runs to the first whitespace, and case is ignored.
    const std::string name = Lower(ln.substr(0, sp));
    const OpInfo* info = nullptr;
    for (const OpInfo& o : kOps)
      if (name == o.name) info = &o;
    if (!info) return Fail("unknown instruction '" + name + "'");
    std::vector<std::string_view> operands;
    std::string_view rest = Trim(ln.substr(sp));
    while (!rest.empty()) {
      const std::size_t comma = rest.find(',');
      operands.push_back(Trim(rest.substr(0, comma)));
      if (comma == std::string_view::npos) break;
      rest = rest.substr(comma + 1);
      // A trailing comma is an error instead of an empty operand.
      if (Trim(rest).empty()) return Fail("missing operand after ','");
    }
    // nop takes no operands; every other instruction takes a destination plus its sources.
    const int expected = info->op == ProgramOp::Nop ? 0 : info->sources + 1;
    if (static_cast<int>(operands.size()) != expected)
      return Fail(name + " takes " + std::to_string(expected) + " operands");
    ins.op = info->op;
    ins.sourceCount = info->sources;
    slots = info->slots;
    // nop needs no operand parsing or checks.
    if (expected == 0) return true;
    if (!Dest(operands[0], ins)) return false;
    for (int i = 0; i < info->sources; ++i)
      if (!Source(operands[static_cast<std::size_t>(i) + 1], ins.src[static_cast<std::size_t>(i)]))
        return false;
    return Check(*info, ins);
  }

  bool Dest(std::string_view s, ProgramInstruction& ins) {
    DestOperand& d = ins.dst;
    std::string t = Lower(s);
    std::string mask;
    // The write mask is everything after the first dot.
    if (const std::size_t dot = t.find('.'); dot != std::string::npos) {
      mask = t.substr(dot + 1);
      t = t.substr(0, dot);
    }
    if (t == "opos") {
      d.file = RegisterFile::Position;
    } else if (t == "ofog") {
      d.file = RegisterFile::Fog;
    } else if (t == "opts") {
      d.file = RegisterFile::PointSize;
    } else if (t == "a0") {
      if (out_.minor == 0) return Fail("vs.1.0 has no address register");
      d.file = RegisterFile::Address;
    } else if (!Numbered(t, "r", RegisterFile::Temp, ProgramLimits::kTemps, d.file, d.index) &&
               !Numbered(t, "od", RegisterFile::Colour, ProgramLimits::kColours, d.file, d.index) &&
               !Numbered(t, "ot", RegisterFile::TexCoord, ProgramLimits::kTexCoords, d.file, d.index)) {
      return Fail(Quoted(s, "cannot be written"));
    }
    if (!mask.empty()) {
      std::uint8_t m = 0;
      int last = -1;
      for (char c : mask) {
        const int k = Component(c);
        // Letters must strictly increase: "xz" gives mask 5, "zx" fails. An unknown letter yields
        // -1, which is never above last, so it fails too.
        if (k <= last) return Fail("write mask '" + mask + "' is not in x, y, z, w order");
        last = k;
        m = static_cast<std::uint8_t>(m | (1 << k));
      }
      d.mask = m;
    }
    const bool scalar =
        d.file == RegisterFile::Address || d.file == RegisterFile::Fog || d.file == RegisterFile::PointSize;
    if (scalar) {
      // Scalar destinations accept only .x or no mask, and are always stored with mask 1.
      if (!mask.empty() && d.mask != 1) return Fail("'" + t + "' takes only the .x mask");
      d.mask = 1;
    }
    return true;
  }

  bool Numbered(const std::string& t, const char* prefix, RegisterFile file, int count, RegisterFile& outFile,
                int& outIndex) {
    const std::string_view p(prefix);
    // At least one character must follow the prefix. "r11" is temporary 11, while "r12" fails
    // because there are 12 temporaries.
    if (t.size() <= p.size() || t.compare(0, p.size(), p) != 0) return false;
    int n = 0;
    if (!ParseNumber(std::string_view(t).substr(p.size()), n) || n >= count) return false;
    outFile = file;
    outIndex = n;
    return true;
  }

  bool Source(std::string_view s, SourceOperand& o) {
    std::string t = Lower(Trim(s));
    if (!t.empty() && t[0] == '-') {
      o.negate = true;
      // A leading '-' negates the source, and spaces after it are allowed.
      t = std::string(Trim(std::string_view(t).substr(1)));
    }
    std::string swz;
    const std::size_t close = t.find(']');
    // The swizzle dot is searched after any ']', so "c[a0.x+3].y" is not split at a0's dot.
    const std::size_t dot = t.find('.', close == std::string::npos ? 0 : close);
    if (dot != std::string::npos) {
      swz = t.substr(dot + 1);
      t = t.substr(0, dot);
    }
    if (!t.empty() && t[0] == 'c') {
      if (!Constant(t, o)) return Fail("bad constant register '" + std::string(s) + "'");
    } else if (!Numbered(t, "v", RegisterFile::Input, ProgramLimits::kInputs, o.file, o.index) &&
               !Numbered(t, "r", RegisterFile::Temp, ProgramLimits::kTemps, o.file, o.index)) {
      return Fail(Quoted(s, "cannot be read"));
    }
    if (!swz.empty()) {
      if (swz.size() > 4) return Fail("swizzle '" + swz + "' is too long");
      for (std::size_t i = 0; i < 4; ++i) {
        // A short swizzle repeats its last letter: ".xy" becomes x, y, y, y, and ".w" replicates w
        // for the scalar instructions.
        const int k = Component(swz[std::min(i, swz.size() - 1)]);
        if (k < 0) return Fail("bad swizzle '" + swz + "'");
        o.swizzle[i] = static_cast<std::uint8_t>(k);
      }
    }
    return true;
  }

  bool Constant(const std::string& t, SourceOperand& o) {
    o.file = RegisterFile::Constant;
    std::string_view body = std::string_view(t).substr(1);
    if (body.empty()) return false;
    // A plain constant such as "c17" names a register directly.
    if (body.front() != '[') return ParseNumber(body, o.index) && o.index < ProgramLimits::kConstants;
    if (body.back() != ']') return false;
    body = Trim(body.substr(1, body.size() - 2));
    std::string compact;
    // Spaces are dropped, so "c[ 4 + a0.x ]" compacts to "4+a0.x" and reads relative constant 4.
    for (char c : body)
      if (!std::isspace(static_cast<unsigned char>(c))) compact += c;
    std::string_view b(compact);
    constexpr std::string_view kA0 = "a0.x";
    if (b.compare(0, kA0.size(), kA0) == 0) {
      o.relative = true;
      b.remove_prefix(kA0.size());
      // A bare "c[a0.x]" keeps index 0.
      if (b.empty()) return out_.minor != 0;
      if (b.front() != '+') return false;
      b.remove_prefix(1);
    } else if (b.size() > kA0.size() && b.substr(b.size() - kA0.size()) == kA0) {
      o.relative = true;
      b.remove_suffix(kA0.size());
      if (b.empty() || b.back() != '+') return false;
      b.remove_suffix(1);
    }
    // vs.1.0 refuses relative addressing in either order.
    if (o.relative && out_.minor == 0) return false;
    return ParseNumber(b, o.index) && o.index < ProgramLimits::kConstants;
  }

  bool Check(const OpInfo& info, const ProgramInstruction& ins) {
    if (ins.dst.file == RegisterFile::Address && ins.op != ProgramOp::Mov)
      return Fail("only mov writes the address register");
    int constants = 0, inputs = 0;
    const SourceOperand* firstConstant = nullptr;
    const SourceOperand* firstInput = nullptr;
    for (int i = 0; i < ins.sourceCount; ++i) {
      const SourceOperand& s = ins.src[static_cast<std::size_t>(i)];
      auto same = [&s](const SourceOperand* o) {
        // Repeated reads of one register count once: "mul r0, c1, c1" reads one constant, while c1
        // and c[a0.x+1] count as two.
        return o && o->index == s.index && o->relative == s.relative;
      };
      if (s.file == RegisterFile::Constant && !same(firstConstant)) {
        ++constants;
        firstConstant = &s;
      }
      if (s.file == RegisterFile::Input && !same(firstInput)) {
        ++inputs;
        firstInput = &s;
      }
    }
    if (constants > 1) return Fail("an instruction reads at most one constant register");
    if (inputs > 1) return Fail("an instruction reads at most one input register");
    if (info.macro) {
      const SourceOperand& m = ins.src[1];
      const int rows = info.slots;
      const int limit = m.file == RegisterFile::Constant ? ProgramLimits::kConstants
                        : m.file == RegisterFile::Input  ? ProgramLimits::kInputs
                                                         : ProgramLimits::kTemps;
      // Rows must fit in the file: m4x4 from c93 needs c93..c96 and fails. Relative matrices are
      // left to the interpreter, whose out-of-range reads give 0.
      if (!m.relative && m.index + rows > limit) return Fail("the matrix runs past the last register");
      // The check fires only when the destination and the transformed source are the same
      // temporary.
      if (ins.dst.file == RegisterFile::Temp && ins.src[0].file == RegisterFile::Temp &&
          ins.dst.index == ins.src[0].index)
        return Fail("a matrix instruction cannot write the register it transforms");
    }
    return true;
  }

  VertexProgram& out_;
  std::string& error_;
  int line_ = 0;
};

}  // namespace

bool AssembleVertexProgram(std::string_view text, VertexProgram& out, std::string& error) {
  Assembler a(out, error);
  if (a.Run(text)) return true;
  // On failure the caller gets an empty program rather than a partly filled one.
  out = VertexProgram{};
  return false;
}

}  // namespace plat
