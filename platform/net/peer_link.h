#pragma once
// What the frames of one connection mean, apart from its socket. A joining peer
// greets the host with the program's identifier, the host welcomes it with the
// ids, and only then does each side accept the frames of its role; anything else
// ends the connection. The joining side also keeps the list of players it has
// been told of, so that the host can neither overfill it nor speak for strangers.
#include <cstddef>
#include <cstdint>
#include <set>

#include "platform/net/frame_codec.h"
#include "platform/net/peer_session.h"

namespace plat {

// What a link has understood; each call happens inside Feed.
class LinkEvents {
 public:
  virtual ~LinkEvents() = default;
  // Host side: the peer greeted with our identifier. Its player id, or 0 to refuse it.
  virtual PlayerId Admit() { return 0; }
  // Joining side: the host has welcomed us as `self`.
  virtual void Welcomed(PlayerId /*self*/, PlayerId /*host*/) {}
  virtual void Joined(PlayerId /*player*/) {}
  virtual void Left(PlayerId /*player*/) {}
  // A message from `from`; false lets the connection go.
  [[nodiscard]] virtual bool Message(PlayerId from, const std::uint8_t* data, std::size_t size) = 0;
};

class PeerLink {
 public:
  enum class Side { AtHost, ToHost };

  // `maxPlayers` (at least 2) bounds the joining side's list, itself and the host included.
  PeerLink(Side side, const Guid& app, std::size_t maxMessage, std::size_t maxPlayers);

  // Reads the next bytes of the stream. False once it is refused; from then on nothing is read.
  [[nodiscard]] bool Feed(const std::uint8_t* data, std::size_t size, LinkEvents& events);

  bool Verified() const { return verified_; }
  bool Broken() const { return decoder_.Broken(); }
  // Host side: the peer's player. Joining side: the host's.
  PlayerId Peer() const { return peer_; }
  // Joining side: every player it knows of, itself and the host included.
  std::size_t KnownPlayers() const { return verified_ && side_ == Side::ToHost ? 2 + others_.size() : 0; }

 private:
  [[nodiscard]] bool OnFrame(const Frame& f, LinkEvents& events);
  bool Knows(PlayerId player) const {
    return player == self_ || player == peer_ || others_.count(player) != 0;
  }

  Side side_;
  Guid app_;
  std::size_t maxPlayers_;
  FrameDecoder decoder_;
  bool verified_ = false;
  PlayerId peer_ = 0;
  PlayerId self_ = 0;
  std::set<PlayerId> others_;  // joining side: neither itself nor the host
};

}  // namespace plat
