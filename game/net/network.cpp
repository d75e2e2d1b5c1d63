#include "game/net/network.h"

#include <cstdlib>

#include "config/error_caption.h"
#include "game/engine/log_file.h"
#include "platform/dialog/message_box.h"

std::unique_ptr<plat::PeerSession> kvrCNetwork::s_peer;
std::unique_ptr<plat::PeerAddress> kvrCNetwork::s_deviceAddress;
std::unique_ptr<plat::PeerAddress> kvrCNetwork::s_hostAddress;
std::atomic<std::uint32_t> kvrCNetwork::s_localPlayer{0};
std::atomic<bool> kvrCNetwork::s_isHost{false};
std::atomic<bool> kvrCNetwork::s_connected{false};
std::atomic<bool> kvrCNetwork::s_peerLeft{false};

namespace {

// Host names longer than this, terminator included, are refused.
constexpr std::size_t kHostNameChars = 128;

bool Fail(const char* line, const char* box) {
  LogEntry(line);
  plat::ShowMessageBox(box, kErrorCaption, plat::BoxIcon::Warning);
  return false;
}

plat::PeerSettings Settings() {
  plat::PeerSettings settings;
  settings.maxMessage = sizeof(NetPacket);
  return settings;
}

plat::SessionDesc HostDesc() { return {kvrCNetwork::kApplicationId, u"KVR通信対戦セッション"}; }
plat::SessionDesc ConnectDesc() { return {kvrCNetwork::kApplicationId, {}}; }

}  // namespace

kvrCNetwork::~kvrCNetwork() { CloseDirectPlay(); }

bool kvrCNetwork::InitDirectPlay() {
  // A session still open would otherwise run on, unreachable.
  CloseDirectPlay();
  // The session's thread writes into the receive queue, the log and the state here,
  // static objects that die at exit in an order no one file fixes. A function given
  // to atexit now, after all of them were built, runs before any of them is destroyed.
  static const bool closesAtExit = std::atexit(&CloseSession) == 0;
  (void)closesAtExit;
  const char* failed = nullptr;
  s_peer = plat::GetPeerNetwork().CreatePeer();
  if (!s_peer) {
    failed = "ERROR!! CoCreateInstance. DirectPlay8PeerObjectの作成に失敗しました！";
  } else if (!s_peer->Initialize(&DirectPlayMessageHandler, nullptr, Settings())) {
    failed = "ERROR!! Initialize. DirectPlay8PeerObjectの初期化に失敗しました！";
  } else if (!(s_deviceAddress = plat::GetPeerNetwork().CreateAddress())) {
    failed = "ERROR!! CoCreateInstance. IDirectPlay8Addressの初期化に失敗しました！";
  } else if (!s_deviceAddress->SetTransport(plat::Transport::Tcp)) {
    failed = "ERROR!! SetSP. サービスプロバイダの列挙に失敗しました！";
  }
  if (failed) return Fail(failed, "DirectPlayの初期化に失敗しました！");
  s_peerLeft = false;
  return true;
}

bool kvrCNetwork::HostSession(std::uint32_t port) {
  plat::PeerResult result = plat::PeerResult::InvalidCall;
  if (s_peer && s_deviceAddress) {
    (void)s_deviceAddress->SetPort(port);  // a bad port fails at Host
    result = s_peer->Host(HostDesc(), *s_deviceAddress);
  }
  if (result != plat::PeerResult::Ok)
    return Fail("ERROR!! Host. ホストの作成に失敗しました！", "ホストの立ち上げに失敗しました！");
  return true;
}

bool kvrCNetwork::ConnectToHost(const char* hostName, std::uint32_t port) {
  const char* box = "ホストへの接続に失敗しました！";
  char16_t wide[kHostNameChars];
  std::size_t length = 0;
  bool fits = true;
  for (const char* c = hostName ? hostName : ""; *c != '\0'; ++c) {
    if (length + 1 == kHostNameChars) {
      fits = false;
      break;
    }
    wide[length++] = static_cast<unsigned char>(*c);
  }
  wide[length] = u'\0';

  s_hostAddress = s_deviceAddress ? s_deviceAddress->Duplicate() : nullptr;
  if (!s_hostAddress) return Fail("ERROR!! Duplicate.", box);
  if (!fits || !s_hostAddress->SetHostName({wide, length}))
    return Fail("ERROR!! AddComponent. IPアドレスの設定に失敗しました！", box);
  if (!s_hostAddress->SetPort(port)) return Fail("ERROR!! AddComponent. portの設定に失敗しました！", box);
  const plat::PeerResult result = s_peer ? s_peer->Connect(ConnectDesc(), *s_hostAddress, *s_deviceAddress)
                                         : plat::PeerResult::InvalidCall;
  if (result != plat::PeerResult::Ok)
    return Fail("ERROR!! Connect. 接続に失敗しました！", "ホストへの接続に失敗しました!");
  return true;
}

bool kvrCNetwork::SendToAll(const void* data, std::uint32_t size) {
  const plat::PeerResult result = s_peer ? s_peer->SendToAll(data, size) : plat::PeerResult::InvalidCall;
  if (result != plat::PeerResult::Ok)
    return Fail("ERROR!! Send. メッセージの送信に失敗しました！", "送信失敗！");
  return true;
}

void kvrCNetwork::CloseDirectPlay() { CloseSession(); }

void kvrCNetwork::CloseSession() {
  if (!s_peer) return;
  // Close first: no event runs once it returns, so nothing below is still in use.
  s_peer->Close();
  s_deviceAddress.reset();
  s_hostAddress.reset();
  s_peer.reset();
  // The next session starts as the first did.
  s_localPlayer = 0;
  s_isHost = false;
  s_connected = false;
}

plat::PeerResult kvrCNetwork::DirectPlayMessageHandler(void*, plat::PeerEvent type,
                                                       const plat::PeerEventData& message) {
  switch (type) {
    case plat::PeerEvent::Connected:
    case plat::PeerEvent::JoinRequest: s_connected = true; break;
    case plat::PeerEvent::PlayerCreated: {
      plat::PlayerInfo info;
      const plat::PeerResult result =
          s_peer ? s_peer->PeerInfo(message.player, &info) : plat::PeerResult::InvalidCall;
      if (result != plat::PeerResult::Ok) {
        LogEntry("ERROR!! DirectPlayMessageHandler.");
        return result;
      }
      if (info.local) {
        s_localPlayer = message.player;
        if (info.host) s_isHost = true;
      }
      break;
    }
    case plat::PeerEvent::PlayerDestroyed: s_peerLeft = true; break;
    case plat::PeerEvent::Received:
      if (message.player == s_localPlayer.load()) break;
      // A message longer than a packet is dropped whole: its start alone would mislead the reader.
      // A peer that sends faster than the game reads is let go; the queue keeps what it has.
      if (ReceiveQueue.Append(message.data, message.size) == CReceiveQueue::AppendResult::Full)
        return plat::PeerResult::Refused;
      break;
    default: break;
  }
  return plat::PeerResult::Ok;
}
