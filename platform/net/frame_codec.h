#pragma once
// The frames peers exchange over one stream: a 32-bit little-endian body length,
// then the body, whose first byte is the kind. Lengths are checked against the
// largest frame before any memory is set aside for the body.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/net/peer_session.h"

namespace plat {

enum class FrameKind : std::uint8_t {
  Hello = 1,         // joining peer -> host: the program identifier
  Welcome = 2,       // host -> joining peer: identifier, the peer's id, the host's id
  PlayerJoined = 3,  // host -> peer: another player is in the session
  PlayerLeft = 4,    // host -> peer: that player has gone
  Data = 5,          // a message and the id of its sender
  KeepAlive = 6,     // either way: nothing to say, but still here
};

struct Frame {
  FrameKind kind = FrameKind::Data;
  Guid application;     // Hello, Welcome
  PlayerId player = 0;  // Welcome: the receiver; PlayerJoined, PlayerLeft: that player; Data: the sender
  PlayerId host = 0;    // Welcome
  const std::uint8_t* payload = nullptr;  // Data
  std::size_t payloadSize = 0;
};

constexpr std::size_t kFrameHeaderSize = 4;

// The body size of a Data frame that carries `maxMessage` bytes (the largest frame).
std::size_t MaxFrameBody(std::size_t maxMessage);

// Header and body of one frame.
std::vector<std::uint8_t> EncodeFrame(const Frame& frame);

// Cuts a byte stream into frames, however it is split into reads.
class FrameDecoder {
 public:
  explicit FrameDecoder(std::size_t maxMessage);
  // Hands each whole frame to `onFrame` in order. False once the stream is
  // malformed (a length of 0 or over the largest frame, an unknown kind, a body
  // of the wrong size) or `onFrame` returned false; from then on nothing is read.
  [[nodiscard]] bool Feed(const std::uint8_t* data, std::size_t size,
                          const std::function<bool(const Frame&)>& onFrame);
  bool Broken() const { return broken_; }
  // Part of a frame has arrived: a stream that ends now was cut short.
  bool MidFrame() const { return have_ != 0; }

 private:
  std::size_t maxBody_;
  std::uint8_t header_[kFrameHeaderSize] = {};
  std::size_t bodySize_ = 0;
  std::size_t have_ = 0;  // bytes of the current frame, header included
  std::vector<std::uint8_t> body_;
  bool broken_ = false;
};

}  // namespace plat
