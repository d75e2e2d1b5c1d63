#pragma once
// Peer sessions between copies of one program: one side hosts on a port, the
// others connect by host name and port, and every player's messages reach every
// other player. Events arrive on the session's own I/O thread.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/service.h"

namespace plat {

using PlayerId = std::uint32_t;

// Names the program: only sessions with the same identifier find each other.
struct Guid {
  std::array<std::uint8_t, 16> bytes{};
  bool operator==(const Guid&) const = default;
};

enum class PeerResult : std::int32_t {
  Ok = 0,
  InvalidCall,      // not initialised, already in a session, or called from the I/O thread
  InvalidArgument,  // a bad address, port or message size
  NoSuchPlayer,
  NoConnection,  // not in a session, or a connection broke
  Refused,       // the other side is not this program, or spoke out of turn
  TimedOut,
  Failed,  // the system refused a socket operation
};

enum class Transport { Tcp };

// Where to host or whom to reach. A host name, when set, is plain ASCII.
class PeerAddress {
 public:
  virtual ~PeerAddress() = default;
  [[nodiscard]] virtual bool SetTransport(Transport transport);
  // Any value is kept; hosting or connecting refuses one that is not a TCP port.
  [[nodiscard]] virtual bool SetPort(std::uint32_t port);
  [[nodiscard]] virtual bool SetHostName(std::u16string_view name);
  virtual std::unique_ptr<PeerAddress> Duplicate() const;

  bool HasTransport() const { return hasTransport_; }
  std::optional<std::uint32_t> Port() const { return port_; }
  const std::string& HostName() const { return hostName_; }

 private:
  bool hasTransport_ = false;
  std::optional<std::uint32_t> port_;
  std::string hostName_;
};

struct SessionDesc {
  Guid application;
  std::u16string name;  // the host names its session; joining peers are not told it
};

struct PeerSettings {
  std::size_t maxMessage = 0;  // longest message sent or accepted, in bytes
  // Milliseconds. A peer that has not finished its greeting by then is let go; Connect gives up.
  std::uint32_t handshakeTimeoutMs = 10000;
  // Milliseconds. A connection that keeps more than a quarter of its queue limit
  // waiting for this long is let go.
  std::uint32_t sendTimeoutMs = 10000;
  // Bytes waiting to go out on one connection; a frame that would pass it lets the
  // connection go. 0: 1 MiB. Never less than four of the largest frames.
  std::size_t queueLimit = 0;
  // Milliseconds. An admitted connection with nothing to send gets a keep-alive this
  // often; one from which nothing at all has arrived for the idle time-out is let go.
  std::uint32_t keepAliveMs = 2000;
  std::uint32_t idleTimeoutMs = 15000;
  // Players in a session, the host included; the joining side refuses a host that names more.
  std::size_t maxPlayers = 32;
  // Connections that have not greeted yet; a newer one pushes out the oldest.
  std::size_t maxPending = 16;
};

enum class PeerEvent : std::uint32_t {
  Connected = 1,    // Connect has been answered by the host
  JoinRequest,      // host: a copy of this program has greeted it
  PlayerCreated,    // a player (the local one too) is in the session
  PlayerDestroyed,  // a player has left
  Received,         // a message from `player`, the local player included; a result other
                    // than Ok lets go the connection it came on
  SessionEnded,     // the connection to the host is gone
};

struct PeerEventData {
  PlayerId player = 0;
  const std::uint8_t* data = nullptr;  // valid only during the call
  std::size_t size = 0;
};

struct PlayerInfo {
  bool local = false;
  bool host = false;
};

// Runs on the I/O thread; it may call PeerInfo but no other operation.
using PeerHandler = PeerResult (*)(void* context, PeerEvent event, const PeerEventData& data);

class PeerSession {
 public:
  virtual ~PeerSession() = default;
  // Starts the I/O thread. Once per session object.
  [[nodiscard]] virtual bool Initialize(PeerHandler handler, void* context, const PeerSettings& settings) = 0;
  // Listens on the device address's port (none or 0: one the system picks) and
  // returns once the local player exists.
  virtual PeerResult Host(const SessionDesc& desc, const PeerAddress& device) = 0;
  // Returns once the host has welcomed this player or the attempt has failed.
  virtual PeerResult Connect(const SessionDesc& desc, const PeerAddress& host, const PeerAddress& device) = 0;
  // Every player gets the bytes, the local one too. Returns once every connection
  // still in the session has them queued and none keeps more than a quarter of its
  // limit waiting; one that stalls or vanishes is let go instead of failing the send.
  virtual PeerResult SendToAll(const void* data, std::size_t size) = 0;
  virtual PeerResult PeerInfo(PlayerId player, PlayerInfo* info) const = 0;
  // Leaves the session; no event arrives after it returns.
  virtual void Close() = 0;
  // The port a host listens on; 0 otherwise.
  virtual std::uint16_t BoundPort() const = 0;
  // The most bytes that have waited to go out on any one connection at once.
  virtual std::size_t PeakQueuedBytes() const = 0;
};

// Makes sessions and addresses, so that a test can stand in for either.
class PeerNetwork {
 public:
  virtual ~PeerNetwork() = default;
  virtual std::unique_ptr<PeerSession> CreatePeer() = 0;
  virtual std::unique_ptr<PeerAddress> CreateAddress() = 0;
};

// Sessions over TCP, one I/O thread each.
class TcpPeerNetwork final : public PeerNetwork {
 public:
  std::unique_ptr<PeerSession> CreatePeer() override;
  std::unique_ptr<PeerAddress> CreateAddress() override;
};

template <>
PeerNetwork& ServiceSlot<PeerNetwork>::Default();

inline PeerNetwork& GetPeerNetwork() { return ServiceSlot<PeerNetwork>::Get(); }
using ScopedPeerNetwork = ScopedService<PeerNetwork>;

}  // namespace plat
