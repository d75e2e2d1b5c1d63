/*
 * Gives PeerAddress its checks and makes the TCP network the default PeerNetwork service.
 */
#include "platform/net/peer_session.h"

namespace plat {

bool PeerAddress::SetTransport(Transport transport) {
  // Only Tcp sets the flag that Host and Connect test through HasTransport.
  hasTransport_ = transport == Transport::Tcp;
  return hasTransport_;
}

bool PeerAddress::SetPort(std::uint32_t port) {
  port_ = port;
  return true;
}

bool PeerAddress::SetHostName(std::u16string_view name) {
  if (name.empty()) return false;
  std::string ascii;
  ascii.reserve(name.size());
  for (char16_t c : name) {
    // Names for the resolver are printable ASCII; anything else can only fail there.
    if (c <= u' ' || c > u'~') return false;
    ascii.push_back(static_cast<char>(c));
  }
  hostName_ = std::move(ascii);
  return true;
}

std::unique_ptr<PeerAddress> PeerAddress::Duplicate() const { return std::make_unique<PeerAddress>(*this); }

std::unique_ptr<PeerAddress> TcpPeerNetwork::CreateAddress() { return std::make_unique<PeerAddress>(); }

template <>
PeerNetwork& ServiceSlot<PeerNetwork>::Default() {
  return LastingDefault<TcpPeerNetwork>();
}

}  // namespace plat
