// Sessions over TCP in a star: the host accepts every peer, admits those that
// greet it with the program's identifier, hands out player ids, and passes each
// peer's messages on to the others. All socket work and every event happen on
// the session's one I/O thread; callers post to it and wait.
#include <algorithm>
#include <array>
#include <asio.hpp>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/net/frame_codec.h"
#include "platform/net/peer_link.h"
#include "platform/net/peer_session.h"

namespace plat {
namespace {

using asio::ip::tcp;
using Bytes = std::vector<std::uint8_t>;
using SharedBytes = std::shared_ptr<const Bytes>;
using Clock = std::chrono::steady_clock;

// Initialize refuses a maxMessage of 0 or of more than this.
constexpr std::size_t kMessageCeiling = std::size_t{1} << 20;
// Used when settings.queueLimit is 0; either value is then raised if four of the largest frames
// would not fit.
constexpr std::size_t kDefaultQueueLimit = std::size_t{1} << 20;
// The host is always player 1 and hands out 2, 3 and so on, so 0 never names a player and Admit
// can use it to refuse.
constexpr PlayerId kHostId = 1;
// After a failed accept (out of descriptors, say), before trying again.
constexpr std::chrono::milliseconds kAcceptRetry{100};

// A caller's wait for the I/O thread to settle one operation.
class Waiter {
 public:
  // Only the first result counts; a later Finish for the same wait returns without touching it.
  // Waiters are notified after the lock is released.
  void Finish(PeerResult result) {
    {
      std::lock_guard<std::mutex> hold(mutex_);
      if (done_) return;
      done_ = true;
      result_ = result;
    }
    cv_.notify_all();
  }
  // Blocks the calling thread until Finish; if Finish came first, it returns at once.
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

// Held through ConnPtr. Pending reads and writes keep a reference, and timers check a weak one, so
// a Connection can outlive its removal from clients_ until those handlers have run.
struct Connection {
  Connection(asio::io_context& io, PeerLink::Side side, const Guid& app, const PeerSettings& s)
      : socket(io), greeting(io), stall(io), keepAlive(io), link(side, app, s.maxMessage, s.maxPlayers) {}
  tcp::socket socket;
  asio::steady_timer greeting;   // until the handshake is done
  asio::steady_timer stall;      // while too much waits to go out
  asio::steady_timer keepAlive;  // ticks once admitted
  PeerLink link;
  std::array<std::uint8_t, 4096> in{};
  // Frames are shared, so one encoded frame, such as a relayed message, can wait in several queues
  // without being copied.
  std::deque<SharedBytes> out;  // the front is on the wire while `writing`
  std::size_t queued = 0;       // bytes in `out`
  bool writing = false;
  bool stalled = false;
  bool paused = false;  // host: not read until no connection is stalled
  bool open = true;
  // Set on every successful read and when a paused connection resumes; each keep-alive tick
  // compares it with idleTimeoutMs.
  Clock::time_point lastHeard = Clock::now();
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
  // Destroying the session closes it first, which joins the I/O thread.
  ~TcpPeerSession() override { Close(); }

  bool Initialize(PeerHandler handler, void* context, const PeerSettings& settings) override {
    if (OnIoThread()) return false;
    std::lock_guard<std::mutex> hold(callMutex_);
    // idleTimeoutMs must exceed keepAliveMs, because a quiet peer is sent a keep-alive only every
    // keepAliveMs. A maxPlayers of at least 2 leaves room for the host and one peer.
    if (started_ || handler == nullptr || settings.maxMessage == 0 || settings.maxMessage > kMessageCeiling ||
        settings.maxPlayers < 2 || settings.maxPending == 0 || settings.keepAliveMs == 0 ||
        settings.idleTimeoutMs <= settings.keepAliveMs)
      return false;
    handler_ = handler;
    context_ = context;
    settings_ = settings;
    const std::size_t frame = kFrameHeaderSize + MaxFrameBody(settings.maxMessage);
    // With maxMessage 1000 the largest frame is 4 + 1005 = 1009 bytes, so the floor is 4036. A
    // queueLimit of 0 becomes 1,048,576, and a queueLimit of 1000 becomes 4036.
    queueLimit_ = std::max(settings.queueLimit != 0 ? settings.queueLimit : kDefaultQueueLimit, 4 * frame);
    // Keeps io_.run from returning while no operation is pending, from here until Close.
    work_.emplace(asio::make_work_guard(io_));
    try {
      thread_ = std::thread([this] {
        // The thread records its own id, so OnIoThread can refuse calls made from inside events;
        // such a call would wait on the very thread that must answer it.
        ioThread_.store(std::this_thread::get_id());
        io_.run();
      });
    } catch (const std::system_error&) {
      // Without a thread the guard is dropped and started_ stays false, so Initialize may be tried
      // again.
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
    // A device address without a port hosts on port 0, where the system picks one; BoundPort then
    // tells which.
    const std::uint32_t port = device.Port().value_or(0);
    if (!device.HasTransport() || port > 65535) return PeerResult::InvalidArgument;
    const Guid app = desc.application;
    // The caller holds callMutex_ and blocks until StartHosting has run on the I/O thread, so
    // calls from different threads are settled one at a time.
    return Await([this, app, port](std::shared_ptr<Waiter> w) { w->Finish(StartHosting(app, port)); });
  }

  PeerResult Connect(const SessionDesc& desc, const PeerAddress& host, const PeerAddress& device) override {
    if (OnIoThread()) return PeerResult::InvalidCall;
    std::lock_guard<std::mutex> hold(callMutex_);
    if (!Running()) return PeerResult::InvalidCall;
    const std::uint32_t port = host.Port().value_or(0);
    // Unlike hosting, connecting needs a nonzero port and a host name.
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
    // A zero-length message may come with a null pointer.
    if (size > settings_.maxMessage || (size != 0 && data == nullptr)) return PeerResult::InvalidArgument;
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    Bytes payload(bytes, bytes + size);
    return Await([this, payload = std::move(payload)](std::shared_ptr<Waiter> w) mutable {
      StartSend(std::move(payload), std::move(w));
    });
  }

  PeerResult PeerInfo(PlayerId player, PlayerInfo* info) const override {
    // Takes only playersMutex_, not callMutex_, so an event handler on the I/O thread may call it
    // while a caller holds callMutex_ inside Await. A null info also answers NoSuchPlayer.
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
    // Once closed_ is set, Running refuses every later call, including another Close.
    closed_ = true;
    // Shutdown runs on the I/O thread and sets closing_, which silences Emit. After the join no
    // handler can run, so the fields below are cleared from the caller's thread.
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
  std::size_t PeakQueuedBytes() const override { return peakQueued_.load(); }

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

  PeerResult Emit(PeerEvent event, PeerEventData data) {
    // While closing, every event is skipped and counts as Ok; this is how no event arrives after
    // Close returns.
    return closing_ ? PeerResult::Ok : handler_(context_, event, data);
  }

  // --- players, readable from any thread

  void AddPlayer(PlayerId id, PlayerInfo info) {
    std::lock_guard<std::mutex> hold(playersMutex_);
    players_[id] = info;
  }
  void RemovePlayer(PlayerId id) {
    std::lock_guard<std::mutex> hold(playersMutex_);
    players_.erase(id);
  }
  // Local players stay. The removed ids come back in ascending order, because players_ is an
  // ordered map.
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
    // A dual-stack IPv6 socket with v6_only off also takes IPv4 peers. If it cannot be opened or
    // set up that way, IPv4 is used instead.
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
    // reuse_address lets a new host bind the port again soon after an earlier session on it has
    // closed.
    if (!ec) acceptor->set_option(tcp::acceptor::reuse_address(true), ec);
    if (!ec) acceptor->bind(tcp::endpoint(protocol, static_cast<std::uint16_t>(port)), ec);
    if (!ec) acceptor->listen(asio::socket_base::max_listen_connections, ec);
    // With port 0, the local endpoint is where the port the system chose is read from.
    const tcp::endpoint local = ec ? tcp::endpoint() : acceptor->local_endpoint(ec);
    if (ec) return PeerResult::Failed;
    // Nothing is kept until every step has succeeded; on failure the acceptor is destroyed and the
    // role stays Idle.
    acceptor_ = std::move(acceptor);
    boundPort_.store(local.port());
    role_ = Role::Hosting;
    app_ = app;
    localId_ = kHostId;
    nextId_ = kHostId + 1;
    AddPlayer(kHostId, {true, true});
    // The host's own PlayerCreated comes before Host returns.
    Emit(PeerEvent::PlayerCreated, {kHostId});
    Accept();
    return PeerResult::Ok;
  }

  // Each accept gets a fresh Connection, and a successful accept starts the next one. An error
  // other than an abort retries after kAcceptRetry, so a passing lack of descriptors does not end
  // hosting.
  void Accept() {
    auto conn = std::make_shared<Connection>(io_, PeerLink::Side::AtHost, app_, settings_);
    acceptor_->async_accept(conn->socket, [this, conn](const asio::error_code& ec) {
      // operation_aborted comes from Shutdown closing the acceptor.
      if (closing_ || ec == asio::error::operation_aborted) return;
      if (ec) {
        if (!retryTimer_) retryTimer_ = std::make_unique<asio::steady_timer>(io_);
        retryTimer_->expires_after(kAcceptRetry);
        retryTimer_->async_wait([this](const asio::error_code& wait) {
          if (!wait && !closing_) Accept();
        });
        return;
      }
      // Sockets that never greet must not keep a real peer out: the oldest goes.
      std::size_t pending = 0;
      for (const ConnPtr& c : clients_) pending += !c->link.Verified();
      // With maxPending 16 and 16 sockets still ungreeted, the first ungreeted one in clients_,
      // which is the earliest accepted, is dropped with Refused before the new one is added.
      if (pending >= settings_.maxPending) {
        const auto oldest = std::find_if(clients_.begin(), clients_.end(),
                                         [](const ConnPtr& c) { return !c->link.Verified(); });
        Drop(*oldest, PeerResult::Refused);
      }
      asio::error_code ignored;
      // Each frame should leave at once, so Nagle's delay is turned off; a failure to do so is
      // ignored.
      conn->socket.set_option(tcp::no_delay(true), ignored);
      clients_.push_back(conn);
      ArmGreeting(conn);
      Read(conn);
      Accept();
    });
  }

  std::size_t AdmittedPeers() const {
    return static_cast<std::size_t>(
        std::count_if(clients_.begin(), clients_.end(), [](const ConnPtr& c) { return c->link.Verified(); }));
  }

  PlayerId Admit(const ConnPtr& conn) {
    // The host is one of the maxPlayers, and the new peer is not yet verified, so it is not
    // counted: with maxPlayers 4 and three admitted peers, 3 + 1 = 4 refuses.
    if (AdmittedPeers() + 1 >= settings_.maxPlayers) return 0;
    const PlayerId id = nextId_++;
    conn->greeting.cancel();
    Emit(PeerEvent::JoinRequest, {id});
    // The Welcome is queued first, so the new peer is verified before the PlayerJoined frames
    // naming the earlier peers reach it; it would refuse those before its welcome.
    Frame welcome = PlayerFrame(FrameKind::Welcome, id);
    welcome.application = app_;
    welcome.host = localId_;
    Queue(conn, Encoded(welcome));
    const SharedBytes joined = Encoded(PlayerFrame(FrameKind::PlayerJoined, id));
    // Queue can drop a connection, and Drop erases it from clients_, so loops over clients_ in
    // this class walk a copy.
    for (const ConnPtr& other : std::vector<ConnPtr>(clients_)) {
      if (other == conn || !other->link.Verified()) continue;
      Queue(conn, Encoded(PlayerFrame(FrameKind::PlayerJoined, other->link.Peer())));
      Queue(other, joined);
    }
    // The new player is recorded and announced after its frames are queued; its link only becomes
    // verified once Admit has returned the id.
    AddPlayer(id, {});
    Emit(PeerEvent::PlayerCreated, {id});
    ArmKeepAlive(conn);
    return id;
  }

  bool OnMessageAtHost(const ConnPtr& conn, PlayerId from, const std::uint8_t* data, std::size_t size) {
    // A handler result other than Ok refuses the frame, so the sender's connection is dropped and
    // nothing is relayed.
    if (Emit(PeerEvent::Received, {from, data, size}) != PeerResult::Ok) return false;
    SharedBytes relay;
    for (const ConnPtr& other : std::vector<ConnPtr>(clients_)) {
      if (other == conn || !other->link.Verified()) continue;
      // The relay frame is encoded on first need and shared by every recipient; the sender never
      // gets its own message back.
      if (!relay) relay = Encoded(DataFrame(from, data, size));
      Queue(other, relay);
    }
    return true;
  }

  // Bridges one link's events to the session during a single read. It keeps a reference to
  // OnRead's ConnPtr, so it must not outlive that call.
  struct HostEvents final : LinkEvents {
    HostEvents(TcpPeerSession& s, const ConnPtr& c) : session(s), conn(c) {}
    PlayerId Admit() override { return session.Admit(conn); }
    bool Message(PlayerId from, const std::uint8_t* data, std::size_t size) override {
      return session.OnMessageAtHost(conn, from, data, size);
    }
    TcpPeerSession& session;
    const ConnPtr& conn;
  };

  // --- joining

  void StartConnect(const Guid& app, const std::string& name, std::uint32_t port, std::shared_ptr<Waiter> w) {
    if (role_ != Role::Idle) {
      w->Finish(PeerResult::InvalidCall);
      return;
    }
    role_ = Role::Joining;
    app_ = app;
    // Settled with Ok by OnWelcomed, or with Drop's reason if the connection ends before the
    // welcome.
    connectWaiter_ = std::move(w);
    auto conn = std::make_shared<Connection>(io_, PeerLink::Side::ToHost, app_, settings_);
    hostConn_ = conn;
    // The greeting timer covers name resolution and connecting, as well as waiting for the
    // welcome.
    ArmGreeting(conn);
    if (!resolver_) resolver_ = std::make_unique<tcp::resolver>(io_);
    resolver_->async_resolve(
        name, std::to_string(port), tcp::resolver::numeric_service,
        [this, conn](const asio::error_code& ec, const tcp::resolver::results_type& results) {
          // A closed connection here was dropped by the greeting timer or by Shutdown, and that
          // drop has already settled Connect.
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
                                // The Hello is queued before the first read, so the host hears the
                                // identifier before anything else.
                                Queue(conn, Encoded(hello));
                                Read(conn);
                              });
        });
  }

  void FinishConnect(PeerResult result) {
    // Moving the waiter out empties connectWaiter_, so only the first result reaches Connect.
    if (std::shared_ptr<Waiter> w = std::move(connectWaiter_)) w->Finish(result);
  }

  struct JoinEvents final : LinkEvents {
    JoinEvents(TcpPeerSession& s, const ConnPtr& c) : session(s), conn(c) {}
    void Welcomed(PlayerId self, PlayerId host) override { session.OnWelcomed(conn, self, host); }
    void Joined(PlayerId player) override {
      session.AddPlayer(player, {});
      session.Emit(PeerEvent::PlayerCreated, {player});
    }
    void Left(PlayerId player) override {
      session.RemovePlayer(player);
      session.Emit(PeerEvent::PlayerDestroyed, {player});
    }
    bool Message(PlayerId from, const std::uint8_t* data, std::size_t size) override {
      return session.Emit(PeerEvent::Received, {from, data, size}) == PeerResult::Ok;
    }
    TcpPeerSession& session;
    const ConnPtr& conn;
  };

  void OnWelcomed(const ConnPtr& conn, PlayerId self, PlayerId host) {
    // The local player and the host exist and are announced before Connected, and Connect's caller
    // is released last.
    conn->greeting.cancel();
    localId_ = self;
    role_ = Role::Joined;
    AddPlayer(self, {true, false});
    AddPlayer(host, {false, true});
    Emit(PeerEvent::PlayerCreated, {self});
    Emit(PeerEvent::PlayerCreated, {host});
    Emit(PeerEvent::Connected, {});
    ArmKeepAlive(conn);
    FinishConnect(PeerResult::Ok);
  }

  // --- connections

  void ArmGreeting(const ConnPtr& conn) {
    conn->greeting.expires_after(std::chrono::milliseconds(settings_.handshakeTimeoutMs));
    // The timer holds only a weak pointer and does not keep a dropped connection alive; cancelling
    // the timer after the welcome shows up here as an error code.
    conn->greeting.async_wait([this, weak = std::weak_ptr<Connection>(conn)](const asio::error_code& ec) {
      if (ec || closing_) return;
      if (ConnPtr c = weak.lock(); c && !c->link.Verified()) Drop(c, PeerResult::TimedOut);
    });
  }

  // Says something when there is nothing to say, and notices a peer that has gone
  // quiet without closing its end (a machine that vanished, a program that hangs).
  void ArmKeepAlive(const ConnPtr& conn) {
    conn->keepAlive.expires_after(std::chrono::milliseconds(settings_.keepAliveMs));
    conn->keepAlive.async_wait([this, weak = std::weak_ptr<Connection>(conn)](const asio::error_code& ec) {
      ConnPtr c = weak.lock();
      if (ec || closing_ || !c || !c->open) return;
      // A paused connection is not being read, so its silence proves nothing. With the defaults
      // the check runs every 2000 ms and drops a connection at the first tick more than 15000 ms
      // after its last read.
      if (!c->paused && Clock::now() - c->lastHeard > std::chrono::milliseconds(settings_.idleTimeoutMs)) {
        Drop(c, PeerResult::TimedOut);
        return;
      }
      // A keep-alive is only added to an empty queue; anything already queued tells the peer the
      // same thing.
      if (c->out.empty()) Queue(c, Encoded(PlayerFrame(FrameKind::KeepAlive, 0)));
      // Queue may have dropped the connection, and a closed one is not rearmed.
      if (c->open) ArmKeepAlive(c);
    });
  }

  void Read(const ConnPtr& conn) {
    conn->socket.async_read_some(
        asio::buffer(conn->in),
        [this, conn](const asio::error_code& ec, std::size_t n) { OnRead(conn, ec, n); });
  }

  void OnRead(const ConnPtr& conn, const asio::error_code& ec, std::size_t n) {
    // After Drop the socket is closed; the read that was still pending ends here and is ignored.
    if (!conn->open) return;
    if (ec) {
      // Also a frame cut short by the end of the stream: it is simply never delivered.
      Drop(conn, PeerResult::NoConnection);
      return;
    }
    conn->lastHeard = Clock::now();
    bool ok;
    // The host reads each connection with HostEvents; every other role reads its one host
    // connection with JoinEvents.
    if (role_ == Role::Hosting) {
      HostEvents events(*this, conn);
      ok = conn->link.Feed(conn->in.data(), n, events);
    } else {
      JoinEvents events(*this, conn);
      ok = conn->link.Feed(conn->in.data(), n, events);
    }
    // Events may queue frames to this connection, and Queue drops one that would pass its limit; a
    // dropped connection must not be dropped again or read.
    if (!conn->open) return;
    if (!ok) {
      Drop(conn, PeerResult::Refused);
      return;
    }
    // What a peer sends goes on to the others: while one of them cannot take more,
    // the senders wait in their own queues rather than in ours.
    if (role_ == Role::Hosting && conn->link.Verified() && AnyStalled()) {
      conn->paused = true;
      return;
    }
    Read(conn);
  }

  bool AnyStalled() const {
    return std::any_of(clients_.begin(), clients_.end(), [](const ConnPtr& c) { return c->stalled; });
  }

  // Once no connection is stalled, the connections that were not read go on.
  void Unstalled() {
    // CheckSend comes first, so a send waiting on the connection that just drained can return.
    CheckSend();
    if (role_ != Role::Hosting || AnyStalled()) return;
    for (const ConnPtr& c : std::vector<ConnPtr>(clients_)) {
      if (!c->paused || !c->open) continue;
      c->paused = false;
      // Restarting the idle clock keeps the next keep-alive tick from dropping a peer that was
      // simply not being read.
      c->lastHeard = Clock::now();  // it was not silent, only unread
      Read(c);
    }
  }

  // With the default 1 MiB limit the mark is 262,144 bytes.
  std::size_t StallMark() const { return queueLimit_ / 4; }

  // Frames wait in the connection's queue; what one peer does not take must not
  // grow without bound, nor sit over the mark for longer than a send may take.
  void Queue(const ConnPtr& conn, SharedBytes bytes) {
    if (!conn->open) return;
    // A frame that would pass the limit drops the connection instead of waiting: with a limit of
    // 1,048,576 and 1,048,000 bytes queued, a 1,000-byte frame ends it.
    if (conn->queued + bytes->size() > queueLimit_) {
      Drop(conn, PeerResult::TimedOut);
      return;
    }
    conn->queued += bytes->size();
    conn->out.push_back(std::move(bytes));
    // Only the I/O thread writes peakQueued_, so a plain load and store keep it at the maximum.
    if (conn->queued > peakQueued_.load()) peakQueued_.store(conn->queued);
    // Crossing the mark starts the stall timer once; if the queue is still over the mark when it
    // fires, the connection goes.
    if (conn->queued > StallMark() && !conn->stalled) {
      conn->stalled = true;
      conn->stall.expires_after(std::chrono::milliseconds(settings_.sendTimeoutMs));
      conn->stall.async_wait([this, weak = std::weak_ptr<Connection>(conn)](const asio::error_code& ec) {
        ConnPtr c = weak.lock();
        if (!ec && !closing_ && c && c->stalled) Drop(c, PeerResult::TimedOut);
      });
    }
    // One write chain runs per connection; a write already running takes this frame when it
    // finishes.
    if (!conn->writing) WriteNext(conn);
  }

  void WriteNext(const ConnPtr& conn) {
    conn->writing = true;
    // The frame stays at the front of out until its write ends, which keeps its buffer alive while
    // it is on the wire.
    asio::async_write(conn->socket, asio::buffer(*conn->out.front()),
                      [this, conn](const asio::error_code& ec, std::size_t) {
                        conn->writing = false;
                        if (!conn->open) return;
                        conn->queued -= conn->out.front()->size();
                        conn->out.pop_front();
                        if (ec) {
                          Drop(conn, PeerResult::NoConnection);
                          return;
                        }
                        // Falling to the mark or below ends the stall, which may release paused
                        // readers and a waiting send.
                        if (conn->stalled && conn->queued <= StallMark()) {
                          conn->stalled = false;
                          conn->stall.cancel();
                          Unstalled();
                        }
                        if (!conn->out.empty()) WriteNext(conn);
                      });
  }

  // Ends a connection once; what it meant to the session is told to the handler.
  void Drop(ConnPtr conn, PeerResult why) {
    // A second Drop of the same connection does nothing, so the handler hears of each loss once.
    if (!conn->open) return;
    conn->open = false;
    asio::error_code ignored;
    conn->socket.shutdown(tcp::socket::shutdown_both, ignored);
    conn->socket.close(ignored);
    conn->greeting.cancel();
    conn->stall.cancel();
    conn->keepAlive.cancel();
    conn->stalled = false;
    // The frame on the wire, if any, is released by its write's handler.
    conn->out.erase(conn->out.begin() + (conn->writing ? 1 : 0), conn->out.end());
    conn->queued = 0;
    if (role_ == Role::Hosting) {
      std::erase(clients_, conn);
      // During shutdown no one is told of the peers that leave.
      if (conn->link.Verified() && !closing_) {
        const PlayerId gone = conn->link.Peer();
        RemovePlayer(gone);
        Emit(PeerEvent::PlayerDestroyed, {gone});
        const SharedBytes left = Encoded(PlayerFrame(FrameKind::PlayerLeft, gone));
        for (const ConnPtr& other : std::vector<ConnPtr>(clients_))
          if (other->link.Verified()) Queue(other, left);
      }
      // The dropped connection may have been the only stalled one.
      Unstalled();
      return;
    }
    if (conn != hostConn_) return;
    hostConn_.reset();
    // Before the welcome the attempt simply fails: Connect returns the reason (TimedOut,
    // NoConnection or Refused), and the session is Idle again for another try.
    if (!conn->link.Verified()) {
      role_ = Role::Idle;
      FinishConnect(why);
      return;
    }
    // After a welcome the session stays Ended: Host and Connect need Idle, and later sends find no
    // connection.
    role_ = Role::Ended;
    CheckSend();
    if (closing_) return;
    // Each remote player's PlayerDestroyed is told before SessionEnded.
    for (PlayerId gone : RemoveRemotePlayers()) Emit(PeerEvent::PlayerDestroyed, {gone});
    Emit(PeerEvent::SessionEnded, {});
  }

  // --- sending

  void StartSend(Bytes payload, std::shared_ptr<Waiter> w) {
    if (role_ != Role::Hosting && role_ != Role::Joined) {
      w->Finish(PeerResult::NoConnection);
      return;
    }
    // One frame, encoded once, goes to every admitted peer; the joining side sends only to the
    // host, which relays it to the others.
    const SharedBytes frame = Encoded(DataFrame(localId_, payload.data(), payload.size()));
    if (role_ == Role::Hosting) {
      for (const ConnPtr& c : std::vector<ConnPtr>(clients_))
        if (c->link.Verified()) Queue(c, frame);
    } else {
      Queue(hostConn_, frame);
    }
    // The group of all players holds the sender too.
    Emit(PeerEvent::Received, {localId_, payload.data(), payload.size()});
    sendWaiter_ = std::move(w);
    // CheckSend finishes the send at once when nothing is stalled.
    CheckSend();
  }

  // The send in progress is done once no connection it went to is stalled: each
  // has drained below the mark or has been let go.
  void CheckSend() {
    if (!sendWaiter_) return;
    if (role_ == Role::Hosting) {
      for (const ConnPtr& c : clients_)
        if (c->stalled) return;
    } else if (role_ == Role::Joined) {
      if (hostConn_ && hostConn_->stalled) return;
    }
    // A host that lost a stalled peer still answers Ok; NoConnection comes only when the session
    // itself has ended.
    const bool inSession = role_ == Role::Hosting || role_ == Role::Joined;
    std::move(sendWaiter_)->Finish(inSession ? PeerResult::Ok : PeerResult::NoConnection);
  }

  void Shutdown() {
    // closing_ is set first, so the drops below tell the handler nothing and late timer and accept
    // handlers return early.
    closing_ = true;
    asio::error_code ignored;
    if (acceptor_) acceptor_->close(ignored);
    if (retryTimer_) retryTimer_->cancel();
    if (resolver_) resolver_->cancel();
    for (const ConnPtr& c : std::vector<ConnPtr>(clients_)) Drop(c, PeerResult::NoConnection);
    if (hostConn_) Drop(hostConn_, PeerResult::NoConnection);
    // stop makes run return even with handlers still queued, so the join in Close finishes.
    io_.stop();
  }

  // Declared first, destroyed last: every socket and timer below belongs to it.
  asio::io_context io_;
  // Reset by Close after posting Shutdown, or by Initialize when the thread could not start.
  std::optional<asio::executor_work_guard<asio::io_context::executor_type>> work_;

  // Caller side.
  std::mutex callMutex_;
  bool started_ = false;
  bool closed_ = false;
  PeerHandler handler_ = nullptr;
  void* context_ = nullptr;
  PeerSettings settings_;
  std::size_t queueLimit_ = 0;

  // I/O thread only.
  Role role_ = Role::Idle;
  bool closing_ = false;
  Guid app_;
  // 1 while hosting; while joined, the id the host's Welcome gave.
  PlayerId localId_ = 0;
  // Each admission takes the next id, so ids are not reused within a session.
  PlayerId nextId_ = 0;
  std::unique_ptr<tcp::acceptor> acceptor_;
  std::unique_ptr<asio::steady_timer> retryTimer_;
  std::unique_ptr<tcp::resolver> resolver_;
  // Host side: the connections in the order they were accepted, greeted or not.
  std::vector<ConnPtr> clients_;
  ConnPtr hostConn_;
  std::shared_ptr<Waiter> connectWaiter_;
  std::shared_ptr<Waiter> sendWaiter_;

  // Any thread.
  mutable std::mutex playersMutex_;
  std::map<PlayerId, PlayerInfo> players_;
  std::atomic<std::uint16_t> boundPort_{0};
  std::atomic<std::size_t> peakQueued_{0};
  std::atomic<std::thread::id> ioThread_{};
  std::thread thread_;
};

}  // namespace

std::unique_ptr<PeerSession> TcpPeerNetwork::CreatePeer() {
  try {
    // Building the session's io_context can throw; the exception becomes a null session.
    return std::make_unique<TcpPeerSession>();
  } catch (const std::exception&) {
    // The system would not give the session its event queue.
    return nullptr;
  }
}

}  // namespace plat
