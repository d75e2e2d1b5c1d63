/*
 * Applies the handshake and role rules to the frames of one connection. Feed hands each decoded
 * frame to OnFrame, and a false from OnFrame makes the decoder report the stream broken. Until
 * verified_ is set, only the other role's greeting is taken. After that, the host side takes only
 * Data, and the joining side tracks the players it is told of.
 */
#include "platform/net/peer_link.h"

#include <algorithm>

namespace plat {

PeerLink::PeerLink(Side side, const Guid& app, std::size_t maxMessage, std::size_t maxPlayers)
    : side_(side), app_(app), maxPlayers_(std::max<std::size_t>(maxPlayers, 2)), decoder_(maxMessage) {}

bool PeerLink::Feed(const std::uint8_t* data, std::size_t size, LinkEvents& events) {
  return decoder_.Feed(data, size, [&](const Frame& f) { return OnFrame(f, events); });
}

bool PeerLink::OnFrame(const Frame& f, LinkEvents& events) {
  // A keep-alive sent before the greeting is refused like any other frame.
  if (f.kind == FrameKind::KeepAlive) return verified_;
  if (side_ == Side::AtHost) {
    if (!verified_) {
      // Whoever does not greet first with our identifier is not this program.
      if (f.kind != FrameKind::Hello || !(f.application == app_)) return false;
      const PlayerId id = events.Admit();
      // An id of 0 from Admit refuses the peer, and verified_ stays false.
      if (id == 0) return false;
      verified_ = true;
      peer_ = id;
      return true;
    }
    // The sender is the connection's player, whatever the frame claims.
    return f.kind == FrameKind::Data && events.Message(peer_, f.payload, f.payloadSize);
  }
  if (!verified_) {
    if (f.kind != FrameKind::Welcome || !(f.application == app_) || f.player == 0 || f.host == 0 ||
        f.player == f.host)
      return false;
    verified_ = true;
    self_ = f.player;
    peer_ = f.host;
    events.Welcomed(self_, peer_);
    return true;
  }
  switch (f.kind) {
    case FrameKind::PlayerJoined:
      // KnownPlayers includes self and the host: with maxPlayers 4 and two others already known it
      // is 4, so a further PlayerJoined is refused.
      if (f.player == 0 || Knows(f.player) || KnownPlayers() >= maxPlayers_) return false;
      others_.insert(f.player);
      events.Joined(f.player);
      return true;
    case FrameKind::PlayerLeft:
      if (others_.erase(f.player) == 0) return false;
      events.Left(f.player);
      return true;
    case FrameKind::Data:
      // Data that claims to come from this player itself, or from an id never announced, is
      // refused.
      if (f.player == self_ || !Knows(f.player)) return false;
      return events.Message(f.player, f.payload, f.payloadSize);
    default: return false;
  }
}

}  // namespace plat
