/*
 * Sets up a proxy X display on a free number from 600 to 699 in the abstract Unix socket space. A
 * Serve thread accepts clients and closes the first drops_ of them. For each later client it
 * connects to the real server's file socket and starts a Relay thread that copies bytes both ways.
 * The destructor writes to the wake pipe to end Serve and joins it. It then shuts down every
 * relayed socket so the relays' reads return, joins them and closes all descriptors. sockets_ and
 * relays_ are guarded by mutex_.
 */
#include "tests/support/dropping_display.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>

namespace kvrtest {
namespace {

// X clients look for display n at this name in the abstract socket space first.
socklen_t AbstractAddress(int number, sockaddr_un& addr) {
  std::memset(&addr, 0, sizeof addr);
  addr.sun_family = AF_UNIX;
  const std::string path = "/tmp/.X11-unix/X" + std::to_string(number);
  // sun_path[0] stays zero from the memset, which puts the name in the abstract space. The length
  // counts that zero byte and the name, with no terminator.
  std::memcpy(addr.sun_path + 1, path.data(), path.size());
  return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + path.size());
}

int ConnectTo(const std::string& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // Copying at most size-1 bytes leaves the last byte zero from the initialiser.
  std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Copies bytes both ways until either side closes.
void Relay(int a, int b) {
  pollfd fds[2] = {{a, POLLIN, 0}, {b, POLLIN, 0}};
  char buf[65536];
  for (;;) {
    if (::poll(fds, 2, -1) < 0) break;
    bool done = false;
    for (int i = 0; i < 2 && !done; ++i) {
      // Hang-up and error also lead to a read, which then returns 0 or -1 and ends the relay.
      if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      const ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
      if (n <= 0) {
        done = true;
        break;
      }
      // Writes can be partial, so this loops until all n bytes are passed on.
      for (ssize_t at = 0; at < n;) {
        const ssize_t w = ::write(fds[1 - i].fd, buf + at, static_cast<std::size_t>(n - at));
        if (w <= 0) {
          done = true;
          break;
        }
        at += w;
      }
    }
    if (done) break;
  }
  ::shutdown(a, SHUT_RDWR);
  ::shutdown(b, SHUT_RDWR);
}

}  // namespace

DroppingDisplay::DroppingDisplay(const std::string& realDisplay, int drops) : drops_(drops) {
  // Only the ":n" form is accepted; on any early return name_ stays empty and no thread starts.
  if (realDisplay.size() < 2 || realDisplay[0] != ':') return;
  realPath_ = "/tmp/.X11-unix/X" + realDisplay.substr(1);
  if (::pipe2(wake_, O_CLOEXEC) != 0) return;
  for (int number = 600; number < 700 && listen_ < 0; ++number) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return;
    sockaddr_un addr;
    const socklen_t len = AbstractAddress(number, addr);
    // Skip numbers a real server holds, as a file or in the abstract space.
    const bool taken = ::access(("/tmp/.X11-unix/X" + std::to_string(number)).c_str(), F_OK) == 0;
    if (!taken && ::bind(fd, reinterpret_cast<sockaddr*>(&addr), len) == 0 && ::listen(fd, 16) == 0) {
      listen_ = fd;
      name_ = ":" + std::to_string(number);
    } else {
      ::close(fd);
    }
  }
  if (listen_ >= 0) server_ = std::thread([this] { Serve(); });
}

DroppingDisplay::~DroppingDisplay() {
  // Any byte makes wake_[0] readable, and Serve then returns.
  if (wake_[1] >= 0) {
    const char c = 0;
    [[maybe_unused]] const ssize_t n = ::write(wake_[1], &c, 1);
  }
  if (server_.joinable()) server_.join();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Serve has already been joined, so no new relay can be added while these are shut down.
    for (int fd : sockets_) ::shutdown(fd, SHUT_RDWR);
  }
  for (std::thread& t : relays_) t.join();
  for (int fd : sockets_) ::close(fd);
  if (listen_ >= 0) ::close(listen_);
  for (int fd : wake_) {
    if (fd >= 0) ::close(fd);
  }
}

void DroppingDisplay::Serve() {
  pollfd fds[2] = {{listen_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
  for (;;) {
    // The wake pipe is checked before the next accept, so shutdown wins over a waiting client.
    if (::poll(fds, 2, -1) < 0 || (fds[1].revents & POLLIN)) return;
    if (!(fds[0].revents & POLLIN)) continue;
    const int client = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) continue;
    if (dropped_ < drops_) {
      ++dropped_;
      ::close(client);
      continue;
    }
    const int server = ConnectTo(realPath_);
    if (server < 0) {
      ::close(client);
      continue;
    }
    ++passed_;
    // The lock covers only the vectors the destructor also reads.
    std::lock_guard<std::mutex> lock(mutex_);
    sockets_.push_back(client);
    sockets_.push_back(server);
    relays_.emplace_back(Relay, client, server);
  }
}

}  // namespace kvrtest
