/*
 * Loads a whole X file. It checks the 16-byte header's signature, version, format and float size,
 * and counts the file's bytes against the memory ceiling. A compressed form is unpacked into a
 * plain copy that is charged the same way. The body is then lexed as text or binary and handed to
 * ParseFile with the document's own copy of the registered templates. Every failure goes through
 * fail, which empties the document.
 */
#include "platform/xfile/x_file.h"

#include <cctype>
#include <cstring>
#include <memory>

#include "platform/xfile/x_limits.h"
#include "platform/xfile/x_parser.h"
#include "platform/xfile/x_token.h"

namespace plat::xfile {

bool Load(std::span<const std::uint8_t> bytes, const TemplateSet& registered, Document* out,
          std::string* error, ReadCost* cost, MemoryRule memory) {
  *out = Document();
  ReadCost spent;
  if (!cost) cost = &spent;
  *cost = ReadCost();
  auto fail = [&](std::string why) {
    if (error) *error = std::move(why);
    *out = Document();
    return false;
  };
  if (bytes.size() < kHeaderSize) return fail("file shorter than its header");
  if (std::memcmp(bytes.data(), "xof ", 4) != 0) return fail("not an X file");
  const std::string_view version(reinterpret_cast<const char*>(bytes.data()) + 4, 4);
  if (version.substr(0, 2) != "03" || !std::isdigit(static_cast<unsigned char>(version[2])) ||
      !std::isdigit(static_cast<unsigned char>(version[3]))) {
    return fail("unknown X file version");
  }
  const std::string_view floats(reinterpret_cast<const char*>(bytes.data()) + 12, 4);
  if (floats != "0032" && floats != "0064") return fail("unknown float size");
  std::string_view format(reinterpret_cast<const char*>(bytes.data()) + 8, 4);
  // The file is held while it is read, and so is the copy a packed one unpacks to: what
  // the ceiling leaves beside them is the document's.
  if (bytes.size() > memory.ceiling) return fail("file larger than the memory its reading may take");
  // A 10 MiB file under a 256 MiB ceiling leaves 246 MiB for the unpacked copy and the document.
  memory.ceiling -= bytes.size();
  std::vector<std::uint8_t> plain;
  std::string why;
  // The body's size as stored, before unpacking; ParseFile grows its budget with these bytes, not
  // with the unpacked ones.
  const std::size_t packed = bytes.size() - kHeaderSize;
  if (format == "tzip" || format == "bzip") {
    if (!Decompress(bytes, &plain, &why, memory.ceiling)) return fail(why);
    cost->unpacked = plain.size();
    cost->held = plain.capacity();
    // The min keeps the unsigned ceiling from wrapping below zero.
    memory.ceiling -= std::min<std::uint64_t>(plain.capacity(), memory.ceiling);
    bytes = plain;
    format = format == "tzip" ? "txt " : "bin ";
  }
  const std::span<const std::uint8_t> body = bytes.subspan(kHeaderSize);
  // Copied, so the templates the file declares join the document's set and not the caller's.
  out->templates_ = registered;
  std::unique_ptr<Lexer> lexer;
  if (format == "txt ") {
    lexer = MakeTextLexer(reinterpret_cast<const char*>(body.data()), body.size());
  } else if (format == "bin ") {
    lexer = MakeBinaryLexer(body.data(), body.size(), floats == "0064");
  } else {
    return fail("unknown X file format");
  }
  if (!ParseFile(*lexer, packed, out->templates_, out, &why, cost, memory)) return fail(why);
  return true;
}

}  // namespace plat::xfile
