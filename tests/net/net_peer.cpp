// A second copy of a program that uses the session layer, started by the tests:
// two processes that talk both ways, leave and rejoin, and processes that end
// with a session open while messages still pour in, as host and as joiner.
//   net_peer pair | exit-host | exit-join      the side the test command starts
//   net_peer partner|stay-host|stay-join ...   the copy that side starts
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "game/engine/log_file.h"
#include "game/net/network.h"

extern char** environ;

// Built before the log, as in the game, and so destroyed after it.
CReceiveQueue ReceiveQueue;

namespace {

// Generous: every wait ends as soon as what it waits for has happened.
constexpr auto kWait = std::chrono::seconds(60);
const char kPortFile[] = "host-port.txt";

int Fail(const char* what) {
  std::fprintf(stderr, "net_peer %d: %s\n", static_cast<int>(getpid()), what);
  return 1;
}

template <class F>
bool WaitUntil(F condition) {
  const auto until = std::chrono::steady_clock::now() + kWait;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// The next message of the other copy, checked against what it should say.
bool Expect(const std::string& text) {
  NetPacket packet;
  if (!WaitUntil([&] { return ReceiveQueue.Take(&packet); })) return false;
  if (std::memcmp(packet.bytes, text.data(), text.size()) != 0) return false;
  for (std::size_t i = text.size(); i < sizeof packet.bytes; ++i)
    if (packet.bytes[i] != 0) return false;
  return true;
}

bool Say(kvrCNetwork& net, const std::string& text) {
  return net.SendToAll(text.data(), static_cast<std::uint32_t>(text.size()));
}

struct Child {
  pid_t pid = 0;
  int status = 0;
  bool ended = false;
  bool Start(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    argv.push_back(self.data());
    std::vector<std::string> copy = args;
    for (std::string& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    return posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv.data(), environ) == 0;
  }
  bool Poll() {
    if (!ended && waitpid(pid, &status, WNOHANG) == pid) ended = true;
    return ended;
  }
  // Ended by itself with 0: no crash, no sanitizer report.
  bool EndedWell() {
    if (!WaitUntil([&] { return Poll(); })) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return false;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
};

std::uint16_t ReadPortFile() {
  std::uint32_t port = 0;
  WaitUntil([&] {
    std::ifstream in(kPortFile);
    return static_cast<bool>(in >> port);
  });
  return static_cast<std::uint16_t>(port);
}

// Into the starting copy's folder, whole or not at all.
void WritePortFile(std::uint16_t port) {
  const std::string path = std::string("../") + kPortFile;
  {
    std::ofstream out(path + ".new");
    out << port << "\n";
  }
  std::filesystem::rename(path + ".new", path);
}

// --- the side the test command starts

int Pair(kvrCNetwork& net) {
  if (!net.InitDirectPlay() || !net.HostSession(0)) return Fail("could not host");
  Child partner;
  if (!partner.Start({"partner", std::to_string(kvrCNetwork::Peer()->BoundPort())}))
    return Fail("could not start the partner");
  if (!Expect("hello from the joiner")) return Fail("no hello");
  if (!kvrCNetwork::IsConnected() || !kvrCNetwork::IsHost()) return Fail("flags wrong at the host");
  if (!Say(net, "hello from the host")) return Fail("send failed");
  if (!WaitUntil([] { return kvrCNetwork::HasPeerLeft(); })) return Fail("the partner's leaving went unseen");
  if (!Expect("back again")) return Fail("no message after the rejoin");
  if (!Say(net, "welcome back")) return Fail("send failed");
  if (!Expect("bye")) return Fail("no goodbye");
  if (!partner.EndedWell()) return Fail("the partner failed");
  net.CloseDirectPlay();
  return 0;
}

// The other copy ends with its session open while this one keeps sending.
int FloodUntilTheOtherEnds(kvrCNetwork& net, Child& other) {
  const std::string message(1000, 'x');
  bool sending = true;
  while (!other.Poll()) {
    if (sending)
      sending = Say(net, message);  // fails once the other copy is gone
    else
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  if (!other.EndedWell()) return Fail("the copy that exited with a session open crashed");
  net.CloseDirectPlay();
  return 0;
}

int ExitHost(kvrCNetwork& net) {
  Child host;
  if (!host.Start({"stay-host"})) return Fail("could not start the host");
  const std::uint16_t port = ReadPortFile();
  if (port == 0) return Fail("no port from the host");
  if (!net.InitDirectPlay() || !net.ConnectToHost("127.0.0.1", port)) return Fail("could not join");
  return FloodUntilTheOtherEnds(net, host);
}

int ExitJoin(kvrCNetwork& net) {
  if (!net.InitDirectPlay() || !net.HostSession(0)) return Fail("could not host");
  Child joiner;
  if (!joiner.Start({"stay-join", std::to_string(kvrCNetwork::Peer()->BoundPort())}))
    return Fail("could not start the joiner");
  if (!WaitUntil([] { return kvrCNetwork::IsConnected(); })) return Fail("nobody joined");
  return FloodUntilTheOtherEnds(net, joiner);
}

// --- the copies it starts

int Partner(kvrCNetwork& net, std::uint32_t port) {
  if (!net.InitDirectPlay() || !net.ConnectToHost("127.0.0.1", port)) return Fail("could not join");
  if (kvrCNetwork::IsHost() || !kvrCNetwork::IsConnected()) return Fail("flags wrong at the joiner");
  if (!Say(net, "hello from the joiner")) return Fail("send failed");
  if (!Expect("hello from the host")) return Fail("no answer");
  net.CloseDirectPlay();
  if (!net.InitDirectPlay() || !net.ConnectToHost("localhost", port)) return Fail("could not rejoin");
  if (!Say(net, "back again")) return Fail("send failed");
  if (!Expect("welcome back")) return Fail("no answer after the rejoin");
  if (!Say(net, "bye")) return Fail("send failed");
  net.CloseDirectPlay();
  return 0;
}

// Ends the program with the session open while messages still arrive: exit
// destroys no local object, so only the static ones are left to die.
[[noreturn]] void Stay() {
  std::exit(WaitUntil([] { return ReceiveQueue.Count() >= 20; }) ? 0 : Fail("no messages came"));
}

}  // namespace

int main(int argc, char** argv) {
  const std::string role = argc > 1 ? argv[1] : "";
  // Each copy keeps its own log.txt.
  const std::filesystem::path folder = "net_peer-" + role + "-" + std::to_string(getpid());
  std::filesystem::create_directories(folder);
  std::filesystem::current_path(folder);
  static CLogFile log;
  kvrCNetwork net;

  const std::uint32_t port = argc > 2 ? static_cast<std::uint32_t>(std::stoul(argv[2])) : 0;
  if (role == "pair") return Pair(net);
  if (role == "exit-host") return ExitHost(net);
  if (role == "exit-join") return ExitJoin(net);
  if (role == "partner") return Partner(net, port);
  if (role == "stay-host") {
    if (!net.InitDirectPlay() || !net.HostSession(0)) return Fail("could not host");
    WritePortFile(kvrCNetwork::Peer()->BoundPort());
    Stay();
  }
  if (role == "stay-join") {
    if (!net.InitDirectPlay() || !net.ConnectToHost("127.0.0.1", port)) return Fail("could not join");
    Stay();
  }
  return Fail("unknown role");
}
