#pragma once
// Writes X files in the text or the binary encoding from the same calls, so that one
// description of a scene gives both files.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace xgen {

class XWriter {
 public:
  explicit XWriter(bool binary);

  void Open(std::string_view type, std::string_view name = {});
  void Close();
  void Reference(std::string_view name);
  // One member each; a list is one array member.
  void Dword(std::uint32_t v);
  void Dwords(std::span<const std::uint32_t> v);
  void Float(float v);
  // An array of `group`-float records (vectors, coordinates, matrices).
  void FloatRecords(std::span<const float> v, std::size_t group);
  // An array of plain floats.
  void FloatArray(std::span<const float> v);
  void String(std::string_view s);
  // Closes a record member written by the calls before (text only: binary has no separators).
  void EndRecord();
  // An array of triangles as MeshFace records.
  void Triangles(std::span<const std::uint32_t> corners);
  // An array of TimedFloatKeys records with `group` values each.
  void TimedKeys(std::span<const std::uint32_t> times, std::span<const float> values, std::size_t group);

  const std::vector<std::uint8_t>& Bytes() const { return bytes_; }

 private:
  void Token(std::uint16_t code);
  void Word32(std::uint32_t v);
  void Ints(std::span<const std::uint32_t> v);
  void Floats(std::span<const float> v);
  void Text(std::string_view s);
  void Indent();

  bool binary_;
  int depth_ = 0;
  std::vector<std::uint8_t> bytes_;
};

}  // namespace xgen
