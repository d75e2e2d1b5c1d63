// Sessions over TCP in a star: the host accepts every peer, admits those that
// greet it with the program's identifier, hands out player ids, and passes each
// peer's messages on to the others. All socket work and every event happen on
// the session's one I/O thread; callers post to it and wait.
#include <algorithm>
#include <asio.hpp>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/net/frame_codec.h"
#include "platform/net/peer_session.h"

namespace plat {
namespace {

using asio::ip::tcp;
using Bytes = std::vector<std::uint8_t>;
using SharedBytes = std::shared_ptr<const Bytes>;

constexpr std::size_t kMessageCeiling = std::size_t{1} << 20;
constexpr PlayerId kHostId = 1;
// After a failed accept (out of descriptors, say), before trying again.
constexpr std::chrono::milliseconds kAcceptRetry{100};

// A caller's wait for the I/O thread to settle one operation.
class Waiter {
 public:
  void Finish(PeerResult result) {
    {
      std::lock_guard<std::mutex> hold(mutex_);
      if (done_) return;
      done_ = true;
      result_ = result;
    }
    cv_.notify_all();
  }
  PeerResult Wait() {
    std::unique_lock<std::mutex> hold(mutex_);
    cv_.wait(hold, [this] { return done_; });
    return result_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  bool done_ = false;
  PeerResult result_ = PeerResult::Ok;
};

struct Connection;

// One SendToAll: done when every connection has taken the frame or has gone.
struct SendOp {
  explicit SendOp(asio::io_context& io) : timer(io) {}
  std::shared_ptr<Waiter> waiter;
  int pending = 1;  // the starter's own share, released once every write is queued
  PeerResult failure = PeerResult::Ok;
  asio::steady_timer timer;
  std::vector<std::weak_ptr<Connection>> targets;
};

struct Outgoing {
  SharedBytes bytes;
  std::shared_ptr<SendOp> op;  // null for frames nobody waits for
};

struct Connection {
  Connection(asio::io_context& io, std::size_t maxMessage) : socket(io), deadline(io), decoder(maxMessage) {}
  tcp::socket socket;
  asio::steady_timer deadline;  // for the greeting
  FrameDecoder decoder;
  std::array<std::uint8_t, 4096> in{};
  std::deque<Outgoing> out;  // the front is on the wire while `writing`
  bool writing = false;
  bool open = true;
  bool verified = false;
  PlayerId id = 0;  // host side: the peer's player; joining side: the host's
};
using ConnPtr = std::shared_ptr<Connection>;

SharedBytes Encoded(const Frame& frame) { return std::make_shared<const Bytes>(EncodeFrame(frame)); }

Frame PlayerFrame(FrameKind kind, PlayerId player) {
  Frame f;
  f.kind = kind;
  f.player = player;
  return f;
}

Frame DataFrame(PlayerId sender, const std::uint8_t* payload, std::size_t size) {
  Frame f = PlayerFrame(FrameKind::Data, sender);
  f.payload = payload;
  f.payloadSize = size;
  return f;
}

class TcpPeerSession final : public PeerSession {
 public:
  ~TcpPeerSession() override { Close(); }

  bool Initialize(PeerHandler handler, void* context, const PeerSettings& settings) override {
    if (OnIoThread()) return false;
    std::lock_guard<std::mutex> hold(callMutex_);
    if (started_ || handler == nullptr || settings.maxMessage == 0 || settings.maxMessage > kMessageCeiling)
      return false;
    handler_ = handler;
    context_ = context;
    settings_ = settings;
    work_.emplace(asio::make_work_guard(io_));
    try {
      thread_ = std::thread([this] {
        ioThread_.store(std::this_thread::get_id());
        io_.run();
      });
    } catch (const std::system_error&) {
      work_.reset();
      return false;
    }
    started_ = true;
    return true;
  }

  PeerResult Host(const SessionDesc& desc, const PeerAddress& device) override {
    if (OnIoThread()) return PeerResult::InvalidCall;
    std::lock_guard<std::mutex> hold(callMutex_);
    if (!Running()) return PeerResult::InvalidCall;
    const std::uint32_t port = device.Port().value_or(0);
    if (!device.HasTransport() || port > 65535) return PeerResult::InvalidArgument;
    const Guid app = desc.application;
    return Await([this, app, port](std::shared_ptr<Waiter> w) { w->Finish(StartHosting(app, port)); });
  }

  PeerResult Connect(const SessionDesc& desc, const PeerAddress& host, const PeerAddress& device) override {
    if (OnIoThread()) return PeerResult::InvalidCall;
    std::lock_guard<std::mutex> hold(callMutex_);
    if (!Running()) return PeerResult::InvalidCall;
    const std::uint32_t port = host.Port().value_or(0);
    if (!device.HasTransport() || !host.HasTransport() || host.HostName().empty() || port == 0 ||
        port > 65535)
      return PeerResult::InvalidArgument;
    const Guid app = desc.application;
    std::string name = host.HostName();
    return Await([this, app, name = std::move(name), port](std::shared_ptr<Waiter> w) {
      StartConnect(app, name, port, std::move(w));
    });
  }

  PeerResult SendToAll(const void* data, std::size_t size) override {
    if (OnIoThread()) return PeerResult::InvalidCall;
    std::lock_guard<std::mutex> hold(callMutex_);
    if (!Running()) return PeerResult::InvalidCall;
    if (size > settings_.maxMessage || (size != 0 && data == nullptr)) return PeerResult::InvalidArgument;
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    Bytes payload(bytes, bytes + size);
    return Await([this, payload = std::move(payload)](std::shared_ptr<Waiter> w) mutable {
      StartSend(std::move(payload), std::move(w));
    });
  }

  PeerResult PeerInfo(PlayerId player, PlayerInfo* info) const override {
    std::lock_guard<std::mutex> hold(playersMutex_);
    const auto it = players_.find(player);
    if (it == players_.end() || info == nullptr) return PeerResult::NoSuchPlayer;
    *info = it->second;
    return PeerResult::Ok;
  }

  void Close() override {
    // From inside an event the I/O thread would wait for itself.
    if (OnIoThread()) return;
    std::lock_guard<std::mutex> hold(callMutex_);
    if (!Running()) return;
    closed_ = true;
    asio::post(io_, [this] { Shutdown(); });
    work_.reset();
    thread_.join();
    ioThread_.store({});
    clients_.clear();
    hostConn_.reset();
    acceptor_.reset();
    resolver_.reset();
    retryTimer_.reset();
    std::lock_guard<std::mutex> players(playersMutex_);
    players_.clear();
    boundPort_.store(0);
  }

  std::uint16_t BoundPort() const override { return boundPort_.load(); }

 private:
  enum class Role { Idle, Hosting, Joining, Joined, Ended };

  bool OnIoThread() const { return ioThread_.load() == std::this_thread::get_id(); }
  bool Running() const { return started_ && !closed_; }

  template <class F>
  PeerResult Await(F&& start) {
    auto waiter = std::make_shared<Waiter>();
    asio::post(io_, [start = std::forward<F>(start), waiter]() mutable { start(waiter); });
    return waiter->Wait();
  }

  void Emit(PeerEvent event, PeerEventData data) {
    if (!closing_) handler_(context_, event, data);
  }

  // --- players, readable from any thread

  void AddPlayer(PlayerId id, PlayerInfo info) {
    std::lock_guard<std::mutex> hold(playersMutex_);
    players_[id] = info;
  }
  bool RemovePlayer(PlayerId id) {
    std::lock_guard<std::mutex> hold(playersMutex_);
    return players_.erase(id) != 0;
  }
  bool KnownPlayer(PlayerId id) const {
    std::lock_guard<std::mutex> hold(playersMutex_);
    return players_.count(id) != 0;
  }
  std::vector<PlayerId> RemoveRemotePlayers() {
    std::lock_guard<std::mutex> hold(playersMutex_);
    std::vector<PlayerId> gone;
    for (auto it = players_.begin(); it != players_.end();) {
      if (it->second.local) {
        ++it;
      } else {
        gone.push_back(it->first);
        it = players_.erase(it);
      }
    }
    return gone;
  }

  // --- hosting

  PeerResult StartHosting(const Guid& app, std::uint32_t port) {
    if (role_ != Role::Idle) return PeerResult::InvalidCall;
    auto acceptor = std::make_unique<tcp::acceptor>(io_);
    asio::error_code ec;
    tcp protocol = tcp::v6();
    acceptor->open(protocol, ec);
    if (!ec) acceptor->set_option(asio::ip::v6_only(false), ec);
    if (ec) {
      // No IPv6 on this machine: IPv4 alone.
      acceptor->close(ec);
      protocol = tcp::v4();
      ec.clear();
      acceptor->open(protocol, ec);
    }
    if (!ec) acceptor->set_option(tcp::acceptor::reuse_address(true), ec);
    if (!ec) acceptor->bind(tcp::endpoint(protocol, static_cast<std::uint16_t>(port)), ec);
    if (!ec) acceptor->listen(asio::socket_base::max_listen_connections, ec);
    const tcp::endpoint local = ec ? tcp::endpoint() : acceptor->local_endpoint(ec);
    if (ec) return PeerResult::Failed;
    acceptor_ = std::move(acceptor);
    boundPort_.store(local.port());
    role_ = Role::Hosting;
    app_ = app;
    localId_ = kHostId;
    nextId_ = kHostId + 1;
    AddPlayer(kHostId, {true, true});
    Emit(PeerEvent::PlayerCreated, {kHostId});
    Accept();
    return PeerResult::Ok;
  }

  void Accept() {
    auto conn = std::make_shared<Connection>(io_, settings_.maxMessage);
    acceptor_->async_accept(conn->socket, [this, conn](const asio::error_code& ec) {
      if (closing_ || ec == asio::error::operation_aborted) return;
      if (ec) {
        if (!retryTimer_) retryTimer_ = std::make_unique<asio::steady_timer>(io_);
        retryTimer_->expires_after(kAcceptRetry);
        retryTimer_->async_wait([this](const asio::error_code& wait) {
          if (!wait && !closing_) Accept();
        });
        return;
      }
      asio::error_code ignored;
      conn->socket.set_option(tcp::no_delay(true), ignored);
      clients_.push_back(conn);
      ArmHandshake(conn);
      Read(conn);
      Accept();
    });
  }

  void Admit(const ConnPtr& conn) {
    conn->verified = true;
    conn->deadline.cancel();
    conn->id = nextId_++;
    Emit(PeerEvent::JoinRequest, {conn->id});
    Frame welcome = PlayerFrame(FrameKind::Welcome, conn->id);
    welcome.application = app_;
    welcome.host = localId_;
    Queue(conn, Encoded(welcome), nullptr);
    const SharedBytes joined = Encoded(PlayerFrame(FrameKind::PlayerJoined, conn->id));
    for (const ConnPtr& other : clients_) {
      if (other == conn || !other->verified) continue;
      Queue(conn, Encoded(PlayerFrame(FrameKind::PlayerJoined, other->id)), nullptr);
      Queue(other, joined, nullptr);
    }
    AddPlayer(conn->id, {});
    Emit(PeerEvent::PlayerCreated, {conn->id});
  }

  bool OnFrameAtHost(const ConnPtr& conn, const Frame& f) {
    if (!conn->verified) {
      // Whoever does not greet first with our identifier is not this program.
      if (f.kind != FrameKind::Hello || !(f.application == app_)) return false;
      Admit(conn);
      return true;
    }
    if (f.kind != FrameKind::Data) return false;
    Emit(PeerEvent::Received, {conn->id, f.payload, f.payloadSize});
    SharedBytes relay;
    for (const ConnPtr& other : clients_) {
      if (other == conn || !other->verified) continue;
      // The sender is the connection's player, whatever the frame claims.
      if (!relay) relay = Encoded(DataFrame(conn->id, f.payload, f.payloadSize));
      Queue(other, relay, nullptr);
    }
    return true;
  }

  // --- joining

  void StartConnect(const Guid& app, const std::string& name, std::uint32_t port, std::shared_ptr<Waiter> w) {
    if (role_ != Role::Idle) {
      w->Finish(PeerResult::InvalidCall);
      return;
    }
    role_ = Role::Joining;
    app_ = app;
    connectWaiter_ = std::move(w);
    auto conn = std::make_shared<Connection>(io_, settings_.maxMessage);
    hostConn_ = conn;
    ArmHandshake(conn);
    if (!resolver_) resolver_ = std::make_unique<tcp::resolver>(io_);
    resolver_->async_resolve(
        name, std::to_string(port), tcp::resolver::numeric_service,
        [this, conn](const asio::error_code& ec, const tcp::resolver::results_type& results) {
          if (!conn->open) return;
          if (ec) {
            Drop(conn, PeerResult::NoConnection);
            return;
          }
          asio::async_connect(conn->socket, results,
                              [this, conn](const asio::error_code& connected, const tcp::endpoint&) {
                                if (!conn->open) return;
                                if (connected) {
                                  Drop(conn, PeerResult::NoConnection);
                                  return;
                                }
                                asio::error_code ignored;
                                conn->socket.set_option(tcp::no_delay(true), ignored);
                                Frame hello;
                                hello.kind = FrameKind::Hello;
                                hello.application = app_;
                                Queue(conn, Encoded(hello), nullptr);
                                Read(conn);
                              });
        });
  }

  void FinishConnect(PeerResult result) {
    if (std::shared_ptr<Waiter> w = std::move(connectWaiter_)) w->Finish(result);
  }

  bool OnFrameFromHost(const ConnPtr& conn, const Frame& f) {
    if (!conn->verified) {
      if (f.kind != FrameKind::Welcome || !(f.application == app_) || f.player == 0 || f.host == 0 ||
          f.player == f.host)
        return false;
      conn->verified = true;
      conn->deadline.cancel();
      conn->id = f.host;
      localId_ = f.player;
      role_ = Role::Joined;
      AddPlayer(localId_, {true, false});
      AddPlayer(f.host, {false, true});
      Emit(PeerEvent::PlayerCreated, {localId_});
      Emit(PeerEvent::PlayerCreated, {f.host});
      Emit(PeerEvent::Connected, {});
      FinishConnect(PeerResult::Ok);
      return true;
    }
    switch (f.kind) {
      case FrameKind::PlayerJoined:
        if (f.player == 0 || KnownPlayer(f.player)) return false;
        AddPlayer(f.player, {});
        Emit(PeerEvent::PlayerCreated, {f.player});
        return true;
      case FrameKind::PlayerLeft:
        if (f.player == localId_ || f.player == conn->id || !RemovePlayer(f.player)) return false;
        Emit(PeerEvent::PlayerDestroyed, {f.player});
        return true;
      case FrameKind::Data:
        if (f.player == localId_ || !KnownPlayer(f.player)) return false;
        Emit(PeerEvent::Received, {f.player, f.payload, f.payloadSize});
        return true;
      default: return false;
    }
  }

  // --- connections

  void ArmHandshake(const ConnPtr& conn) {
    conn->deadline.expires_after(std::chrono::milliseconds(settings_.handshakeTimeoutMs));
    conn->deadline.async_wait([this, weak = std::weak_ptr<Connection>(conn)](const asio::error_code& ec) {
      if (ec || closing_) return;
      if (ConnPtr c = weak.lock(); c && !c->verified) Drop(c, PeerResult::TimedOut);
    });
  }

  void Read(const ConnPtr& conn) {
    conn->socket.async_read_some(
        asio::buffer(conn->in), [this, conn](const asio::error_code& ec, std::size_t n) {
          if (!conn->open) return;
          if (ec) {
            // Also a frame cut short by the end of the stream: it is simply never delivered.
            Drop(conn, PeerResult::NoConnection);
            return;
          }
          const bool ok = conn->decoder.Feed(conn->in.data(), n, [&](const Frame& f) {
            return conn->open && (role_ == Role::Hosting ? OnFrameAtHost(conn, f) : OnFrameFromHost(conn, f));
          });
          if (!conn->open) return;
          if (!ok) {
            Drop(conn, PeerResult::Refused);
            return;
          }
          Read(conn);
        });
  }

  void Queue(const ConnPtr& conn, SharedBytes bytes, std::shared_ptr<SendOp> op) {
    if (!conn->open) {
      if (op) SendDone(op, PeerResult::NoConnection);
      return;
    }
    conn->out.push_back({std::move(bytes), std::move(op)});
    if (!conn->writing) WriteNext(conn);
  }

  void WriteNext(const ConnPtr& conn) {
    conn->writing = true;
    asio::async_write(conn->socket, asio::buffer(*conn->out.front().bytes),
                      [this, conn](const asio::error_code& ec, std::size_t) {
                        Outgoing sent = std::move(conn->out.front());
                        conn->out.pop_front();
                        conn->writing = false;
                        const bool ok = !ec && conn->open;
                        if (sent.op) SendDone(sent.op, ok ? PeerResult::Ok : PeerResult::NoConnection);
                        if (!conn->open) return;
                        if (ec) {
                          Drop(conn, PeerResult::NoConnection);
                          return;
                        }
                        if (!conn->out.empty()) WriteNext(conn);
                      });
  }

  // Ends a connection once; what it meant to the session is told to the handler.
  void Drop(ConnPtr conn, PeerResult why) {
    if (!conn->open) return;
    conn->open = false;
    asio::error_code ignored;
    conn->socket.shutdown(tcp::socket::shutdown_both, ignored);
    conn->socket.close(ignored);
    conn->deadline.cancel();
    // Frames behind the one on the wire will never go out.
    while (conn->out.size() > (conn->writing ? 1u : 0u)) {
      Outgoing dropped = std::move(conn->out.back());
      conn->out.pop_back();
      if (dropped.op) SendDone(dropped.op, PeerResult::NoConnection);
    }
    if (role_ == Role::Hosting) {
      std::erase(clients_, conn);
      if (!conn->verified || closing_) return;
      RemovePlayer(conn->id);
      Emit(PeerEvent::PlayerDestroyed, {conn->id});
      const SharedBytes left = Encoded(PlayerFrame(FrameKind::PlayerLeft, conn->id));
      for (const ConnPtr& other : clients_)
        if (other->verified) Queue(other, left, nullptr);
      return;
    }
    if (conn != hostConn_) return;
    hostConn_.reset();
    if (!conn->verified) {
      role_ = Role::Idle;
      FinishConnect(why);
      return;
    }
    role_ = Role::Ended;
    if (closing_) return;
    for (PlayerId gone : RemoveRemotePlayers()) Emit(PeerEvent::PlayerDestroyed, {gone});
    Emit(PeerEvent::SessionEnded, {});
  }

  // --- sending

  void StartSend(Bytes payload, std::shared_ptr<Waiter> w) {
    if (role_ != Role::Hosting && role_ != Role::Joined) {
      w->Finish(PeerResult::NoConnection);
      return;
    }
    auto op = std::make_shared<SendOp>(io_);
    op->waiter = std::move(w);
    std::vector<ConnPtr> targets;
    if (role_ == Role::Hosting) {
      for (const ConnPtr& c : clients_)
        if (c->verified) targets.push_back(c);
    } else {
      targets.push_back(hostConn_);
    }
    const SharedBytes frame = Encoded(DataFrame(localId_, payload.data(), payload.size()));
    for (const ConnPtr& c : targets) {
      ++op->pending;
      op->targets.push_back(c);
      Queue(c, frame, op);
    }
    if (!targets.empty()) {
      op->timer.expires_after(std::chrono::milliseconds(settings_.sendTimeoutMs));
      op->timer.async_wait([this, op](const asio::error_code& ec) {
        if (ec) return;
        // A peer that does not take its frame in time would hold every sender.
        for (const auto& weak : op->targets) {
          ConnPtr c = weak.lock();
          if (!c) continue;
          const bool waiting =
              std::any_of(c->out.begin(), c->out.end(), [&](const Outgoing& o) { return o.op == op; });
          if (waiting) {
            op->failure = PeerResult::TimedOut;
            Drop(c, PeerResult::TimedOut);
          }
        }
      });
    }
    // The group of all players holds the sender too.
    Emit(PeerEvent::Received, {localId_, payload.data(), payload.size()});
    SendDone(op, PeerResult::Ok);
  }

  void SendDone(const std::shared_ptr<SendOp>& op, PeerResult result) {
    if (result != PeerResult::Ok && op->failure == PeerResult::Ok) op->failure = result;
    if (--op->pending != 0) return;
    op->timer.cancel();
    op->waiter->Finish(op->failure);
  }

  void Shutdown() {
    closing_ = true;
    asio::error_code ignored;
    if (acceptor_) acceptor_->close(ignored);
    if (retryTimer_) retryTimer_->cancel();
    if (resolver_) resolver_->cancel();
    for (const ConnPtr& c : std::vector<ConnPtr>(clients_)) Drop(c, PeerResult::NoConnection);
    if (hostConn_) Drop(hostConn_, PeerResult::NoConnection);
    io_.stop();
  }

  // Declared first, destroyed last: every socket and timer below belongs to it.
  asio::io_context io_;
  std::optional<asio::executor_work_guard<asio::io_context::executor_type>> work_;

  // Caller side.
  std::mutex callMutex_;
  bool started_ = false;
  bool closed_ = false;
  PeerHandler handler_ = nullptr;
  void* context_ = nullptr;
  PeerSettings settings_;

  // I/O thread only.
  Role role_ = Role::Idle;
  bool closing_ = false;
  Guid app_;
  PlayerId localId_ = 0;
  PlayerId nextId_ = 0;
  std::unique_ptr<tcp::acceptor> acceptor_;
  std::unique_ptr<asio::steady_timer> retryTimer_;
  std::unique_ptr<tcp::resolver> resolver_;
  std::vector<ConnPtr> clients_;
  ConnPtr hostConn_;
  std::shared_ptr<Waiter> connectWaiter_;

  // Any thread.
  mutable std::mutex playersMutex_;
  std::map<PlayerId, PlayerInfo> players_;
  std::atomic<std::uint16_t> boundPort_{0};
  std::atomic<std::thread::id> ioThread_{};
  std::thread thread_;
};

}  // namespace

std::unique_ptr<PeerSession> TcpPeerNetwork::CreatePeer() {
  try {
    return std::make_unique<TcpPeerSession>();
  } catch (const std::exception&) {
    // The system would not give the session its event queue.
    return nullptr;
  }
}

}  // namespace plat
