#pragma once
// What a test's own peer session was told, and bounded waits for it.
// No <chrono>: its unit names do not survive the game's code page; <thread> brings the clocks.
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/net/peer_session.h"

namespace kvrtest {

// Generous: the waits end as soon as what they wait for has happened.
constexpr std::chrono::seconds kEventWait{20};

// Polls a condition another thread makes true, until it holds or kEventWait has passed.
inline bool WaitUntil(const std::function<bool()>& condition) {
  const auto until = std::chrono::steady_clock::now() + kEventWait;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

class PeerEvents {
 public:
  struct Entry {
    plat::PeerEvent event;
    plat::PlayerId player;
    std::vector<std::uint8_t> data;
  };

  // The handler to give a session, with this object as its context.
  static plat::PeerResult Handler(void* context, plat::PeerEvent event, const plat::PeerEventData& data) {
    auto* self = static_cast<PeerEvents*>(context);
    {
      std::lock_guard<std::mutex> hold(self->mutex_);
      self->entries_.push_back(
          {event, data.player, std::vector<std::uint8_t>(data.data, data.data + data.size)});
    }
    self->cv_.notify_all();
    return plat::PeerResult::Ok;
  }

  std::vector<Entry> Entries() const {
    std::lock_guard<std::mutex> hold(mutex_);
    return entries_;
  }

  std::vector<Entry> Of(plat::PeerEvent event) const {
    std::vector<Entry> found;
    for (const Entry& e : Entries())
      if (e.event == event) found.push_back(e);
    return found;
  }

  // Waits until `count` events of the kind have arrived in all.
  bool WaitFor(plat::PeerEvent event, std::size_t count = 1) const {
    std::unique_lock<std::mutex> hold(mutex_);
    return cv_.wait_for(hold, kEventWait, [&] {
      std::size_t n = 0;
      for (const Entry& e : entries_) n += e.event == event;
      return n >= count;
    });
  }

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable cv_;
  std::vector<Entry> entries_;
};

inline plat::PeerSettings TestSettings(std::size_t maxMessage, std::uint32_t handshakeMs = 10000,
                                       std::uint32_t sendMs = 10000) {
  plat::PeerSettings s;
  s.maxMessage = maxMessage;
  s.handshakeTimeoutMs = handshakeMs;
  s.sendTimeoutMs = sendMs;
  return s;
}

// A player of a test session over loopback, with its own events.
struct TestPeer {
  PeerEvents events;
  std::unique_ptr<plat::PeerSession> session = plat::TcpPeerNetwork().CreatePeer();
  plat::PeerAddress device;

  explicit TestPeer(const plat::PeerSettings& settings) {
    EXPECT_TRUE(device.SetTransport(plat::Transport::Tcp));
    initialized = session->Initialize(&PeerEvents::Handler, &events, settings);
  }
  plat::PeerResult Host(const plat::Guid& app, std::uint32_t port = 0) {
    plat::PeerAddress d = device;
    EXPECT_TRUE(d.SetPort(port));
    return session->Host({app, u"test session"}, d);
  }
  plat::PeerResult Join(std::uint16_t port, const plat::Guid& app, std::u16string_view name = u"127.0.0.1") {
    plat::PeerAddress host = device;
    EXPECT_TRUE(host.SetHostName(name));
    EXPECT_TRUE(host.SetPort(port));
    return session->Connect({app, {}}, host, device);
  }
  plat::PeerResult Send(const std::string& bytes) { return session->SendToAll(bytes.data(), bytes.size()); }
  std::uint16_t Port() const { return session->BoundPort(); }
  // The local player, once the session has made it.
  plat::PlayerId LocalId() const {
    for (const auto& e : events.Of(plat::PeerEvent::PlayerCreated)) {
      plat::PlayerInfo info;
      if (session->PeerInfo(e.player, &info) == plat::PeerResult::Ok && info.local) return e.player;
    }
    return 0;
  }
  bool Got(plat::PeerEvent event, plat::PlayerId player, const std::string& bytes = {}) const {
    for (const auto& e : events.Of(event))
      if (e.player == player && e.data == std::vector<std::uint8_t>(bytes.begin(), bytes.end())) return true;
    return false;
  }

  bool initialized = false;
};

}  // namespace kvrtest
