/*
 * Encodes and decodes the length-prefixed frames of one peer stream. EncodeFrame writes only the
 * fields the kind uses, then puts the body size in front as four little-endian bytes. FrameDecoder
 * keeps one partial header and one body buffer across Feed calls, so a frame split over any number
 * of reads comes out whole. Each finished body goes through ParseBody, which checks the exact size
 * for its kind before the frame is handed on. The largest body accepted comes from MaxFrameBody
 * and is checked before the buffer grows.
 */
#include "platform/net/frame_codec.h"

#include <algorithm>
#include <cstring>

namespace plat {
namespace {

constexpr std::size_t kGuidSize = 16;
constexpr std::size_t kIdSize = 4;
constexpr std::size_t kHelloBody = 1 + kGuidSize;
// Welcome is the longest fixed body: the kind byte, the 16-byte identifier and two 4-byte ids make
// 25 bytes.
constexpr std::size_t kWelcomeBody = 1 + kGuidSize + 2 * kIdSize;
constexpr std::size_t kPlayerBody = 1 + kIdSize;

// Least significant byte first, so 0x01020304 goes out as 04 03 02 01; GetU32 reverses it.
void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

std::uint32_t GetU32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
         std::uint32_t{p[3]} << 24;
}

// The body always has at least its kind byte, because the decoder refuses a length of 0. A kind
// byte outside the enum matches no case and ends at the final false.
bool ParseBody(const std::uint8_t* body, std::size_t size, Frame* frame) {
  frame->kind = static_cast<FrameKind>(body[0]);
  switch (frame->kind) {
    case FrameKind::Hello:
      if (size != kHelloBody) return false;
      std::memcpy(frame->application.bytes.data(), body + 1, kGuidSize);
      return true;
    case FrameKind::Welcome:
      if (size != kWelcomeBody) return false;
      std::memcpy(frame->application.bytes.data(), body + 1, kGuidSize);
      frame->player = GetU32(body + 1 + kGuidSize);
      frame->host = GetU32(body + 1 + kGuidSize + kIdSize);
      return true;
    case FrameKind::PlayerJoined:
    case FrameKind::PlayerLeft:
      if (size != kPlayerBody) return false;
      frame->player = GetU32(body + 1);
      return true;
    case FrameKind::KeepAlive: return size == 1;
    case FrameKind::Data:
      if (size < kPlayerBody) return false;
      frame->player = GetU32(body + 1);
      // The payload points into the decoder's body buffer, so it is only good during the onFrame
      // call.
      frame->payload = body + kPlayerBody;
      frame->payloadSize = size - kPlayerBody;
      return true;
  }
  return false;
}

}  // namespace

// A Data body is 5 bytes plus the message, but a Welcome needs 25, so a small limit still fits the
// handshake: maxMessage 10 gives 25 and maxMessage 100 gives 105.
std::size_t MaxFrameBody(std::size_t maxMessage) { return std::max(kPlayerBody + maxMessage, kWelcomeBody); }

std::vector<std::uint8_t> EncodeFrame(const Frame& frame) {
  std::vector<std::uint8_t> body;
  body.push_back(static_cast<std::uint8_t>(frame.kind));
  switch (frame.kind) {
    case FrameKind::Hello:
      body.insert(body.end(), frame.application.bytes.begin(), frame.application.bytes.end());
      break;
    case FrameKind::Welcome:
      body.insert(body.end(), frame.application.bytes.begin(), frame.application.bytes.end());
      PutU32(body, frame.player);
      PutU32(body, frame.host);
      break;
    case FrameKind::PlayerJoined:
    case FrameKind::PlayerLeft: PutU32(body, frame.player); break;
    case FrameKind::KeepAlive: break;
    case FrameKind::Data:
      PutU32(body, frame.player);
      if (frame.payloadSize != 0) body.insert(body.end(), frame.payload, frame.payload + frame.payloadSize);
      break;
  }
  std::vector<std::uint8_t> out;
  out.reserve(kFrameHeaderSize + body.size());
  PutU32(out, static_cast<std::uint32_t>(body.size()));
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

FrameDecoder::FrameDecoder(std::size_t maxMessage) : maxBody_(MaxFrameBody(maxMessage)) {}

bool FrameDecoder::Feed(const std::uint8_t* data, std::size_t size,
                        const std::function<bool(const Frame&)>& onFrame) {
  while (size != 0 && !broken_) {
    if (have_ < kFrameHeaderSize) {
      // The header may arrive a byte at a time; a read that ends inside it leaves have_ short, and
      // the next Feed carries on from there.
      const std::size_t take = std::min(kFrameHeaderSize - have_, size);
      std::memcpy(header_ + have_, data, take);
      have_ += take;
      data += take;
      size -= take;
      if (have_ < kFrameHeaderSize) break;
      const std::uint32_t length = GetU32(header_);
      // The length is checked before the resize, so a garbage length near 4 GB marks the stream
      // broken instead of allocating that much.
      if (length == 0 || length > maxBody_) {
        broken_ = true;
        break;
      }
      bodySize_ = length;
      body_.resize(bodySize_);
      continue;
    }
    const std::size_t got = have_ - kFrameHeaderSize;
    const std::size_t take = std::min(bodySize_ - got, size);
    std::memcpy(body_.data() + got, data, take);
    have_ += take;
    data += take;
    size -= take;
    if (have_ - kFrameHeaderSize < bodySize_) break;
    // have_ goes back to 0 before the body is parsed, so MidFrame is false between frames even
    // when the frame is then refused.
    have_ = 0;
    Frame frame;
    // A body that fails to parse and a refusal from onFrame both stop the loop, and any bytes left
    // in this read are never looked at.
    if (!ParseBody(body_.data(), bodySize_, &frame) || !onFrame(frame)) broken_ = true;
  }
  return !broken_;
}

}  // namespace plat
