/*
 * Keeps one asio io_context, one socket and one acceptor in Impl. Timed operations are started
 * asynchronously and driven by RunFor, while Connect, Listen and Write block. Accept fills the
 * same socket that Connect would use. Bytes that are read pile up in received across calls.
 */
#include "tests/support/loopback_probe.h"

#include <array>
#include <asio.hpp>
#include <chrono>
#include <limits>

namespace kvrtest {

using asio::ip::tcp;

// io is declared first so that it is destroyed last, after the socket and acceptor that use it.
struct LoopbackProbe::Impl {
  asio::io_context io;
  tcp::socket socket{io};
  tcp::acceptor acceptor{io};
  std::vector<std::uint8_t> received;
  bool closed = false;

  // Runs one started operation until it completes or the time is up; a late
  // operation is cancelled and drained so nothing outlives the call.
  bool RunFor(std::uint32_t timeoutMs, const bool& done) {
    // run_for leaves the context stopped, so each run needs a restart first.
    io.restart();
    io.run_for(std::chrono::milliseconds(timeoutMs));
    if (done) return true;
    // On time-out the pending handler still refers to the caller's locals. It is cancelled here
    // and run to completion with operation_aborted before those locals go away.
    asio::error_code ignored;
    socket.cancel(ignored);
    acceptor.cancel(ignored);
    io.restart();
    io.run();
    return false;
  }
};

LoopbackProbe::LoopbackProbe() : impl_(std::make_unique<Impl>()) {}
LoopbackProbe::~LoopbackProbe() { Close(); }

bool LoopbackProbe::Connect(std::uint16_t port) {
  asio::error_code ec;
  impl_->socket.connect(tcp::endpoint(asio::ip::address_v4::loopback(), port), ec);
  return !ec;
}

std::uint16_t LoopbackProbe::Listen() {
  asio::error_code ec;
  impl_->acceptor.open(tcp::v4(), ec);
  if (!ec) impl_->acceptor.bind(tcp::endpoint(asio::ip::address_v4::loopback(), 0), ec);
  if (!ec) impl_->acceptor.listen(asio::socket_base::max_listen_connections, ec);
  // A failed step leaves ec set and skips the later ones. Binding to port 0 lets the system choose
  // the port that is read back here.
  const tcp::endpoint local = ec ? tcp::endpoint() : impl_->acceptor.local_endpoint(ec);
  return ec ? 0 : local.port();
}

bool LoopbackProbe::Accept(std::uint32_t timeoutMs) {
  bool done = false;
  bool ok = false;
  // Accepts into the shared socket, so Write and ReadAtLeast then talk to the peer that came in.
  impl_->acceptor.async_accept(impl_->socket, [&](const asio::error_code& ec) {
    done = true;
    ok = !ec;
  });
  return impl_->RunFor(timeoutMs, done) && ok;
}

bool LoopbackProbe::Write(const std::vector<std::uint8_t>& bytes) {
  asio::error_code ec;
  asio::write(impl_->socket, asio::buffer(bytes), ec);
  return !ec;
}

bool LoopbackProbe::ReadAtLeast(std::size_t count, std::uint32_t timeoutMs) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  std::array<std::uint8_t, 4096> buffer;
  // count is a total over all calls: with 10 bytes already received, ReadAtLeast(8, t) returns
  // true without reading.
  while (!impl_->closed && impl_->received.size() < count) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    bool done = false;
    impl_->socket.async_read_some(asio::buffer(buffer), [&](const asio::error_code& ec, std::size_t n) {
      done = true;
      // A cancelled read is not a close; end of file or any other error marks the peer closed and
      // stops further reads.
      if (!ec)
        impl_->received.insert(impl_->received.end(), buffer.begin(), buffer.begin() + n);
      else if (ec != asio::error::operation_aborted)
        impl_->closed = true;
    });
    if (!impl_->RunFor(static_cast<std::uint32_t>(left.count()), done)) return false;
  }
  return impl_->received.size() >= count;
}

bool LoopbackProbe::WaitForClose(std::uint32_t timeoutMs) {
  // Reads until the peer closes or the time is up; only the close is asked about.
  (void)ReadAtLeast(std::numeric_limits<std::size_t>::max(), timeoutMs);
  return impl_->closed;
}

void LoopbackProbe::Close() {
  asio::error_code ignored;
  impl_->socket.close(ignored);
  impl_->acceptor.close(ignored);
}

const std::vector<std::uint8_t>& LoopbackProbe::Received() const { return impl_->received; }

}  // namespace kvrtest
