/*
 * Tests that frames built by plat::EncodeFrame come back unchanged from a plat::FrameDecoder whose
 * message limit is kMax, however the stream is cut into pieces fed to it. Decode feeds a stream in
 * chunks of a chosen size, copies every frame the decoder hands to its callback, and stops at the
 * first Feed that returns false. Header and Concat let tests lay out bad streams by hand, a
 * little-endian length followed by a body whose first byte is the kind. The later tests check that
 * a partial frame is held until its last byte arrives, and that a callback refusing a frame stops
 * the stream and leaves the decoder broken.
 */
#include "platform/net/frame_codec.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;
// Longest message the decoders here accept; the largest Data frame below is exactly this long.
constexpr std::size_t kMax = 4000;

plat::Guid TestGuid(std::uint8_t seed) {
  plat::Guid g;
  // Consecutive byte values from seed, so seeds 7 and 9 give GUIDs that differ in every byte.
  for (std::size_t i = 0; i < g.bytes.size(); ++i) g.bytes[i] = static_cast<std::uint8_t>(seed + i);
  return g;
}

// A decoded frame with its payload copied out of the decoder.
struct Seen {
  plat::FrameKind kind;
  plat::Guid application;
  plat::PlayerId player;
  plat::PlayerId host;
  Bytes payload;
};

struct Decoded {
  bool ok = true;
  std::vector<Seen> frames;
};

Decoded Decode(const Bytes& stream, std::size_t chunk) {
  plat::FrameDecoder decoder(kMax);
  Decoded out;
  for (std::size_t at = 0; at < stream.size(); at += chunk) {
    // The last chunk may be shorter: 10 bytes in chunks of 4 are fed as 4, 4 and 2.
    const std::size_t n = std::min(chunk, stream.size() - at);
    out.ok = decoder.Feed(stream.data() + at, n, [&](const plat::Frame& f) {
      out.frames.push_back(
          {f.kind, f.application, f.player, f.host, Bytes(f.payload, f.payload + f.payloadSize)});
      return true;
    });
    // Feeding stops at the first failure, so no frame after a fault is counted.
    if (!out.ok) break;
  }
  return out;
}

Bytes Header(std::uint32_t length) {
  // Least significant byte first: Header(5) gives 05 00 00 00.
  return {static_cast<std::uint8_t>(length), static_cast<std::uint8_t>(length >> 8),
          static_cast<std::uint8_t>(length >> 16), static_cast<std::uint8_t>(length >> 24)};
}

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

TEST(FrameCodec, EveryKindSurvivesTheTripHoweverTheStreamIsCut) {
  const Bytes message(kMax, 0xA5);
  std::vector<plat::Frame> frames(7);
  frames[0].kind = plat::FrameKind::Hello;
  frames[0].application = TestGuid(7);
  frames[1].kind = plat::FrameKind::Welcome;
  frames[1].application = TestGuid(9);
  frames[1].player = 0x01020304;
  // The top of the 32-bit range, to show no bit of an id is lost.
  frames[1].host = 0xFFFFFFFF;
  frames[2].kind = plat::FrameKind::PlayerJoined;
  frames[2].player = 3;
  frames[3].kind = plat::FrameKind::PlayerLeft;
  frames[3].player = 4;
  frames[4].kind = plat::FrameKind::Data;  // empty message
  frames[4].player = 5;
  frames[5].kind = plat::FrameKind::Data;  // the longest message
  frames[5].player = 6;
  frames[5].payload = message.data();
  frames[5].payloadSize = message.size();
  frames[6].kind = plat::FrameKind::KeepAlive;
  Bytes stream;
  for (const plat::Frame& f : frames) {
    const Bytes one = plat::EncodeFrame(f);
    stream.insert(stream.end(), one.begin(), one.end());
  }
  const Bytes last = plat::EncodeFrame(frames[5]);
  // The longest Data frame fills the whole allowed body, which ties MaxFrameBody to what the
  // encoder writes.
  EXPECT_EQ(last.size(), plat::kFrameHeaderSize + plat::MaxFrameBody(kMax));

  // Chunks of 1 and 3 cut inside lengths and bodies; 4096 and the whole stream hand many frames to
  // one Feed.
  for (std::size_t chunk : {std::size_t{1}, std::size_t{3}, std::size_t{4096}, stream.size()}) {
    SCOPED_TRACE(chunk);
    const Decoded d = Decode(stream, chunk);
    ASSERT_TRUE(d.ok);
    ASSERT_EQ(d.frames.size(), frames.size());
    for (std::size_t i = 0; i < frames.size(); ++i) {
      EXPECT_EQ(d.frames[i].kind, frames[i].kind) << i;
      EXPECT_EQ(d.frames[i].application, frames[i].application) << i;
      EXPECT_EQ(d.frames[i].player, frames[i].player) << i;
      EXPECT_EQ(d.frames[i].host, frames[i].host) << i;
      EXPECT_EQ(d.frames[i].payload, Bytes(frames[i].payload, frames[i].payload + frames[i].payloadSize))
          << i;
    }
  }
}

TEST(FrameCodec, MalformedStreamsBreakTheDecoderAndNothingAfterIsRead) {
  const Bytes good = plat::EncodeFrame([] {
    plat::Frame f;
    f.kind = plat::FrameKind::PlayerJoined;
    f.player = 2;
    return f;
  }());
  const std::uint32_t maxBody = static_cast<std::uint32_t>(plat::MaxFrameBody(kMax));
  // Each bad stream has a length that is zero, too large, or wrong for its kind, or a kind outside
  // those the encoder writes.
  struct Row {
    std::string name;
    Bytes bad;
  } rows[] = {
      {"length 0", Header(0)},
      {"one byte over the longest frame", Concat({Header(maxBody + 1), {5}})},
      {"a length of 4 GiB", Concat({Header(0xFFFFFFFF), {5, 0, 0, 0}})},
      {"kind 0", Concat({Header(5), {0, 1, 0, 0, 0}})},
      {"kind 7", Concat({Header(1), {7}})},
      {"keep-alive with a body", Concat({Header(5), {6, 1, 0, 0, 0}})},
      {"short hello", Concat({Header(16), Bytes(16, 1)})},
      {"long welcome", Concat({Header(26), {2}, Bytes(25, 1)})},
      {"joined frame of 4 bytes", Concat({Header(4), {3, 1, 0, 0}})},
      {"left frame of 6 bytes", Concat({Header(6), {4, 1, 0, 0, 0, 0}})},
      {"data without a whole sender", Concat({Header(4), {5, 1, 0, 0}})},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // Fed one byte at a time between two good frames: the first good frame arrives, then Decode
    // stops at the fault before the second.
    const Decoded d = Decode(Concat({good, r.bad, good}), 1);
    EXPECT_FALSE(d.ok);
    EXPECT_EQ(d.frames.size(), 1u) << "only the frame before the fault";
  }
}

TEST(FrameCodec, CutShortStreamsWaitForTheRest) {
  const Bytes message = {9, 8, 7};
  plat::Frame f;
  f.kind = plat::FrameKind::Data;
  f.player = 2;
  f.payload = message.data();
  f.payloadSize = message.size();
  const Bytes whole = plat::EncodeFrame(f);
  plat::FrameDecoder decoder(kMax);
  int frames = 0;
  auto count = [&](const plat::Frame&) { return ++frames, true; };
  EXPECT_FALSE(decoder.MidFrame());
  // Two bytes are only half of the 4-byte length, yet the decoder already counts as inside a
  // frame.
  ASSERT_TRUE(decoder.Feed(whole.data(), 2, count));
  EXPECT_TRUE(decoder.MidFrame());
  // Everything but the final byte still gives no frame.
  ASSERT_TRUE(decoder.Feed(whole.data() + 2, whole.size() - 3, count));
  EXPECT_EQ(frames, 0);
  EXPECT_TRUE(decoder.MidFrame());
  // The final byte completes the frame, and the decoder is back between frames.
  ASSERT_TRUE(decoder.Feed(whole.data() + whole.size() - 1, 1, count));
  EXPECT_EQ(frames, 1);
  EXPECT_FALSE(decoder.MidFrame());
}

TEST(FrameCodec, AFrameTheReaderRefusesStopsTheStream) {
  Bytes stream;
  for (plat::PlayerId id : {2u, 3u}) {
    plat::Frame f;
    f.kind = plat::FrameKind::PlayerJoined;
    f.player = id;
    const Bytes one = plat::EncodeFrame(f);
    stream.insert(stream.end(), one.begin(), one.end());
  }
  plat::FrameDecoder decoder(kMax);
  int frames = 0;
  EXPECT_FALSE(
      decoder.Feed(stream.data(), stream.size(), [&](const plat::Frame&) { return ++frames, false; }));
  EXPECT_EQ(frames, 1);
  // The refusal leaves the decoder broken, not just ended.
  EXPECT_TRUE(decoder.Broken());
}

}  // namespace
