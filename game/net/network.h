#pragma once
// The peer session for a match between two machines: one side hosts on a port,
// the other connects by host name and port, and messages from the other player
// land in ReceiveQueue. One session per program, so all state is class-wide.
#include <atomic>
#include <cstdint>
#include <memory>

#include "game/net/receive_queue.h"
#include "platform/net/peer_session.h"

class kvrCNetwork {
 public:
  // Only copies of this game find each other.
  static constexpr plat::Guid kApplicationId{
      {0x6c, 0xb7, 0x98, 0x1e, 0xe0, 0x1e, 0x44, 0x58, 0xa5, 0x3f, 0xc5, 0x18, 0xb3, 0x2a, 0x7d, 0x1a}};

  kvrCNetwork() = default;
  ~kvrCNetwork();
  kvrCNetwork(const kvrCNetwork&) = delete;
  kvrCNetwork& operator=(const kvrCNetwork&) = delete;

  bool InitDirectPlay();
  bool HostSession(std::uint32_t port);
  // Waits until the connection is made or has failed.
  bool ConnectToHost(const char* hostName, std::uint32_t port);
  // Waits until the bytes are sent to every player.
  bool SendToAll(const void* data, std::uint32_t size);
  void CloseDirectPlay();

  // Every event of the session, on the session's own thread.
  static plat::PeerResult DirectPlayMessageHandler(void* context, plat::PeerEvent type,
                                                   const plat::PeerEventData& message);

  static plat::PeerSession* Peer() { return s_peer.get(); }
  static std::uint32_t LocalPlayerId() { return s_localPlayer.load(); }
  static bool IsHost() { return s_isHost.load(); }
  static bool IsConnected() { return s_connected.load(); }
  static bool HasPeerLeft() { return s_peerLeft.load(); }

 private:
  static void CloseSession();

  static std::unique_ptr<plat::PeerSession> s_peer;
  static std::unique_ptr<plat::PeerAddress> s_deviceAddress;
  static std::unique_ptr<plat::PeerAddress> s_hostAddress;
  static std::atomic<std::uint32_t> s_localPlayer;
  static std::atomic<bool> s_isHost;
  static std::atomic<bool> s_connected;
  static std::atomic<bool> s_peerLeft;
};
