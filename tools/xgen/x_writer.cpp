/*
 * Builds an X file in one byte buffer, either as text or as binary tokens, with every public call
 * branching on the mode chosen at construction. Binary output is two-byte little-endian token
 * codes followed by 32-bit little-endian counts and values. Text output is indented lines with
 * semicolon and comma separators, and depth_ tracks the nesting. Callers pair Open with Close and
 * read the finished buffer through Bytes.
 */
#include "tools/xgen/x_writer.h"

#include <cstdio>
#include <cstring>

namespace xgen {

namespace {
// Token codes are written by Token as two bytes, low byte first; only these seven are emitted.
enum : std::uint16_t {
  kName = 1,
  kString = 2,
  kIntList = 6,
  kFloatList = 7,
  kOBrace = 10,
  kCBrace = 11,
  kSemicolon = 20,
};

// Fixed six decimals, so 0.5f becomes "0.500000".
std::string Num(float v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6f", static_cast<double>(v));
  return text;
}
}  // namespace

// The header goes in first so every later call appends after it; only the text header ends in a
// newline.
XWriter::XWriter(bool binary) : binary_(binary) { Text(binary ? "xof 0303bin 0032" : "xof 0303txt 0032\n"); }

void XWriter::Text(std::string_view s) { bytes_.insert(bytes_.end(), s.begin(), s.end()); }

void XWriter::Indent() {
  for (int i = 0; i < depth_; ++i) Text(" ");
}

void XWriter::Token(std::uint16_t code) {
  bytes_.push_back(static_cast<std::uint8_t>(code));
  bytes_.push_back(static_cast<std::uint8_t>(code >> 8));
}

// Little-endian, so 0x01020304 is written as 04 03 02 01.
void XWriter::Word32(std::uint32_t v) {
  for (int i = 0; i < 4; ++i) bytes_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// The list token, then the element count, then each element; an empty span still writes the token
// and a zero count.
void XWriter::Ints(std::span<const std::uint32_t> v) {
  Token(kIntList);
  Word32(static_cast<std::uint32_t>(v.size()));
  for (std::uint32_t x : v) Word32(x);
}

void XWriter::Floats(std::span<const float> v) {
  Token(kFloatList);
  Word32(static_cast<std::uint32_t>(v.size()));
  for (float f : v) {
    std::uint32_t bits;
    // Copies the float's bit pattern so the four bytes are written unchanged.
    std::memcpy(&bits, &f, 4);
    Word32(bits);
  }
}

void XWriter::Open(std::string_view type, std::string_view name) {
  // Binary mode never changes depth_, so indentation only affects text.
  if (binary_) {
    Token(kName);
    Word32(static_cast<std::uint32_t>(type.size()));
    Text(type);
    if (!name.empty()) {
      Token(kName);
      Word32(static_cast<std::uint32_t>(name.size()));
      Text(name);
    }
    Token(kOBrace);
    return;
  }
  Indent();
  Text(type);
  if (!name.empty()) {
    Text(" ");
    Text(name);
  }
  Text(" {\n");
  ++depth_;
}

void XWriter::Close() {
  if (binary_) {
    Token(kCBrace);
    return;
  }
  --depth_;
  Indent();
  Text("}\n");
}

void XWriter::Reference(std::string_view name) {
  if (binary_) {
    Token(kOBrace);
    Token(kName);
    Word32(static_cast<std::uint32_t>(name.size()));
    Text(name);
    Token(kCBrace);
    return;
  }
  Indent();
  Text("{ ");
  Text(name);
  Text(" }\n");
}

void XWriter::Dword(std::uint32_t v) {
  const std::uint32_t one[] = {v};
  // In binary, a single value is written as a one-element integer list.
  if (binary_) return Ints(one);
  Indent();
  Text(std::to_string(v) + ";\n");
}

void XWriter::Dwords(std::span<const std::uint32_t> v) {
  if (binary_) return Ints(v);
  Indent();
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (i) Text(",");
    Text(std::to_string(v[i]));
  }
  Text(";\n");
}

void XWriter::Float(float v) {
  const float one[] = {v};
  if (binary_) return Floats(one);
  Indent();
  Text(Num(v) + ";\n");
}

void XWriter::FloatRecords(std::span<const float> v, std::size_t group) {
  if (binary_) return Floats(v);
  // Six floats with group 3 give "a;b;c;,\n" then "d;e;f;;\n": a comma between records and an
  // extra semicolon closing the array.
  for (std::size_t i = 0; i < v.size(); i += group) {
    Indent();
    for (std::size_t k = 0; k < group && i + k < v.size(); ++k) Text(Num(v[i + k]) + ";");
    Text(i + group < v.size() ? ",\n" : ";\n");
  }
  // An empty array still gets its closing semicolon.
  if (v.empty()) Text(";\n");
}

void XWriter::FloatArray(std::span<const float> v) {
  if (binary_) return Floats(v);
  Indent();
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (i) Text(",");
    Text(Num(v[i]));
  }
  Text(";\n");
}

void XWriter::EndRecord() {
  if (binary_) return;
  Indent();
  Text(";\n");
}

void XWriter::String(std::string_view s) {
  if (binary_) {
    Token(kString);
    Word32(static_cast<std::uint32_t>(s.size()));
    Text(s);
    Token(kSemicolon);
    return;
  }
  Indent();
  Text("\"");
  Text(s);
  Text("\";\n");
}

void XWriter::Triangles(std::span<const std::uint32_t> corners) {
  if (binary_) {
    std::vector<std::uint32_t> list;
    // Corners are taken in threes and a trailing one or two are dropped; binary flattens each face
    // to 3 followed by its three indices.
    for (std::size_t i = 0; i + 2 < corners.size(); i += 3) {
      list.insert(list.end(), {3, corners[i], corners[i + 1], corners[i + 2]});
    }
    return Ints(list);
  }
  for (std::size_t i = 0; i + 2 < corners.size(); i += 3) {
    Indent();
    Text("3;" + std::to_string(corners[i]) + "," + std::to_string(corners[i + 1]) + "," +
         std::to_string(corners[i + 2]) + (i + 3 < corners.size() ? ";,\n" : ";;\n"));
  }
}

void XWriter::TimedKeys(std::span<const std::uint32_t> times, std::span<const float> values,
                        std::size_t group) {
  for (std::size_t i = 0; i < times.size(); ++i) {
    // subspan needs values to hold at least times.size() * group floats.
    const std::span<const float> key = values.subspan(i * group, group);
    if (binary_) {
      // In binary, each key is an integer list of the time and the count, followed by a float list
      // of the values.
      const std::uint32_t head[] = {times[i], static_cast<std::uint32_t>(group)};
      Ints(head);
      Floats(key);
      continue;
    }
    Indent();
    Text(std::to_string(times[i]) + ";" + std::to_string(group) + ";");
    for (std::size_t k = 0; k < group; ++k) {
      if (k) Text(",");
      Text(Num(key[k]));
    }
    // The last key carries the extra semicolon that closes the array.
    Text(i + 1 < times.size() ? ";;,\n" : ";;;\n");
  }
}

}  // namespace xgen
