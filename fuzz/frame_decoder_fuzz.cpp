// fuzz-deps: kvr_platform
// Any bytes as the stream from a peer, cut into reads of a size the first byte
// picks: the decoder either stops cleanly or every frame it hands out is the one
// that encodes back to exactly the bytes it was read from.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/net/frame_codec.h"

namespace {
constexpr std::size_t kMaxMessage = 4000;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t chunk = std::size_t{data[0]} + 1;
  ++data;
  --size;
  plat::FrameDecoder decoder(kMaxMessage);
  std::vector<std::uint8_t> reencoded;
  bool ok = true;
  for (std::size_t at = 0; at < size && ok; at += chunk) {
    const std::size_t n = size - at < chunk ? size - at : chunk;
    ok = decoder.Feed(data + at, n, [&](const plat::Frame& f) {
      if (f.payloadSize > kMaxMessage) __builtin_trap();
      if (f.kind != plat::FrameKind::Data && (f.payload != nullptr || f.payloadSize != 0)) __builtin_trap();
      const std::vector<std::uint8_t> bytes = plat::EncodeFrame(f);
      reencoded.insert(reencoded.end(), bytes.begin(), bytes.end());
      return true;
    });
  }
  if (ok == decoder.Broken()) __builtin_trap();
  if (reencoded.size() > size || std::memcmp(reencoded.data(), data, reencoded.size()) != 0) __builtin_trap();
  return 0;
}
