/*
 * Unpacks a compressed file into its plain form, and passes any other format through as an
 * unchanged copy. The compressed form is the header, a 32-bit total size that includes the header,
 * then blocks. Each block holds 16-bit unpacked and packed sizes, a "CK" marker and raw deflate
 * data. The output starts with the header, its format renamed to text or binary. Each block is
 * inflated on its own, with the previous block's output as its dictionary.
 */
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <string_view>

#include "platform/xfile/x_file.h"
#include "platform/xfile/x_limits.h"

namespace plat::xfile {

bool Decompress(std::span<const std::uint8_t> bytes, std::vector<std::uint8_t>* out, std::string* error,
                std::uint64_t limit) {
  auto fail = [&](const char* why) {
    if (error) *error = why;
    out->clear();
    return false;
  };
  if (bytes.size() < kHeaderSize) return fail("file shorter than its header");
  const std::string_view format(reinterpret_cast<const char*>(bytes.data()) + 8, 4);
  if (format != "tzip" && format != "bzip") {
    out->assign(bytes.begin(), bytes.end());
    return true;
  }
  if (bytes.size() < kHeaderSize + 4) return fail("compressed file without its size");
  std::uint32_t total;
  std::memcpy(&total, bytes.data() + kHeaderSize, 4);
  if (total < kHeaderSize) return fail("compressed file of a bad size");
  // Both the absolute cap and a cap relative to the input size must hold before any memory is
  // reserved.
  if (total > std::min<std::uint64_t>(limit, kMaxUnpacked) ||
      total > kMaxUnpackRatio * bytes.size() + kUnpackSlack) {
    return fail("compressed file unpacks to more than its size allows");
  }
  out->reserve(total);
  out->assign(bytes.begin(), bytes.begin() + kHeaderSize);
  std::memcpy(out->data() + 8, format == "tzip" ? "txt " : "bin ", 4);
  std::size_t at = kHeaderSize + 4;
  z_stream z{};
  if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return fail("no memory to unpack");
  std::size_t previous = 0;  // start of the previous block's output: its history
  bool ok = true;
  while (ok && out->size() < total) {
    if (bytes.size() - at < 4) {
      ok = false;
      break;
    }
    std::uint16_t unpacked, packed;
    std::memcpy(&unpacked, bytes.data() + at, 2);
    std::memcpy(&packed, bytes.data() + at + 2, 2);
    at += 4;
    // `packed` counts the two marker bytes, so anything under 2 cannot hold them.
    if (packed < 2 || packed > bytes.size() - at || bytes[at] != 'C' || bytes[at + 1] != 'K' ||
        unpacked == 0 || out->size() + unpacked > total) {
      ok = false;
      break;
    }
    inflateReset(&z);
    const std::size_t start = out->size();
    // The first block has no history to draw on.
    if (start > kHeaderSize) {
      // Deflate looks back at most 32 KiB: after a 40000-byte block only its last 32768 bytes are
      // given.
      const std::size_t history = std::min<std::size_t>(start - previous, 32768);
      inflateSetDictionary(&z, out->data() + start - history, static_cast<uInt>(history));
    }
    out->resize(start + unpacked);
    z.next_in = const_cast<Bytef*>(bytes.data() + at + 2);
    z.avail_in = packed - 2u;
    z.next_out = out->data() + start;
    z.avail_out = unpacked;
    const int r = inflate(&z, Z_FINISH);
    // A buffer error is accepted once the output is full, so success means only that the block
    // filled exactly to its stated size.
    ok = (r == Z_STREAM_END || r == Z_OK || r == Z_BUF_ERROR) && z.avail_out == 0;
    previous = start;
    at += packed;
  }
  inflateEnd(&z);
  // A failure leaves `out` empty, because `fail` clears it.
  if (!ok || out->size() != total) return fail("bad compressed block");
  return true;
}

}  // namespace plat::xfile
