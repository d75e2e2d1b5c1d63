// fuzz-deps: kvr_platform
// Any bytes as the stream from a peer, cut into reads of a size the first byte
// picks: the decoder either stops cleanly or every frame it hands out is the one
// that encodes back to exactly the bytes it was read from.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/seeds.h"
#include "platform/net/frame_codec.h"

namespace {
constexpr std::size_t kMaxMessage = 4000;
}

// A stream of every kind of frame, read whole and byte by byte; no file of the
// build is a stream of frames.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  const std::uint8_t message[] = {1, 2, 3, 4, 5};
  std::string stream;
  for (plat::FrameKind kind :
       {plat::FrameKind::Hello, plat::FrameKind::Welcome, plat::FrameKind::PlayerJoined,
        plat::FrameKind::PlayerLeft, plat::FrameKind::Data}) {
    plat::Frame f;
    f.kind = kind;
    f.player = 7;
    f.host = 1;
    if (kind == plat::FrameKind::Data) {
      f.payload = message;
      f.payloadSize = sizeof message;
    }
    const std::vector<std::uint8_t> bytes = plat::EncodeFrame(f);
    stream.append(bytes.begin(), bytes.end());
  }
  kvrfuzz::WriteSeeds(*argc, *argv, {std::string(1, '\xFF') + stream, std::string(1, '\0') + stream});
  return 0;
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
  // An input that decodes no frame leaves the vector empty.
  if (reencoded.size() > size || !std::equal(reencoded.begin(), reencoded.end(), data)) __builtin_trap();
  return 0;
}
