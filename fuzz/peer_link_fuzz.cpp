// fuzz-deps: kvr_platform
// Any bytes as what one connection sends, to either side's state machine, cut
// into reads of a size the first byte picks: nothing counts before the greeting,
// the joining side's list never passes its bound nor names itself twice, every
// message comes from a player the link knows, and a refused stream stays refused.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "fuzz/seeds.h"
#include "platform/net/peer_link.h"

namespace {

// Also the link's message bound; Message checks every delivered size against it.
constexpr std::size_t kMaxMessage = 4000;
// The link's player bound; Joined counts self and host as the 2 beyond others.
constexpr std::size_t kMaxPlayers = 6;
// The link and every seed frame share this id, so the seeds carry the link's application.
const plat::Guid kApp{{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}};

// A trap makes the fuzzer record the input as a crash.
void Check(bool condition) {
  if (!condition) __builtin_trap();
}

// Receives the link's events for one side and traps on any that break the order or bounds below.
struct Watch final : plat::LinkEvents {
  plat::PeerLink::Side side;
  bool full = false;  // the host side refuses the greeting
  // Admit and Welcomed each bump their own counter, and each may fire at most once.
  int admitted = 0;
  int welcomed = 0;
  plat::PlayerId self = 0;
  plat::PlayerId host = 0;
  std::set<plat::PlayerId> others;

  explicit Watch(plat::PeerLink::Side s) : side(s) {}
  // Only the host side admits, and only once. A return of 0 refuses the greeting; otherwise the
  // peer gets id 7, which Message then expects as the sender.
  plat::PlayerId Admit() override {
    Check(side == plat::PeerLink::Side::AtHost && admitted == 0);
    ++admitted;
    return full ? 0 : 7;
  }
  void Welcomed(plat::PlayerId s, plat::PlayerId h) override {
    // The joining side is welcomed once, with nonzero and distinct ids for itself and the host.
    Check(side == plat::PeerLink::Side::ToHost && welcomed == 0 && s != 0 && h != 0 && s != h);
    ++welcomed;
    self = s;
    host = h;
  }
  void Joined(plat::PlayerId p) override {
    // insert(p).second is false for a duplicate, so a player joining twice traps, as does one
    // naming self or host.
    Check(welcomed == 1 && p != 0 && p != self && p != host && others.insert(p).second);
    Check(others.size() + 2 <= kMaxPlayers);
  }
  // Only a player that joined and has not yet left may leave.
  void Left(plat::PlayerId p) override { Check(others.erase(p) == 1); }
  bool Message(plat::PlayerId from, const std::uint8_t*, std::size_t size) override {
    Check(size <= kMaxMessage);
    // The host side hears only from the admitted, unrefused peer 7. The joining side hears only
    // from the host or a joined player, never from itself.
    if (side == plat::PeerLink::Side::AtHost)
      Check(admitted == 1 && !full && from == 7);
    else
      Check(welcomed == 1 && from != self && (from == host || others.count(from) != 0));
    return true;
  }
};

}  // namespace

// The leading byte is the control byte that TestOneInput strips: 0x10 picks the host side with
// reads of (0x10>>1)+1 = 9 bytes, and 0x21 picks the joining side with reads of 17.
std::string Frames(std::uint8_t first, const std::vector<plat::Frame>& frames) {
  std::string out(1, static_cast<char>(first));
  for (const plat::Frame& f : frames) {
    const std::vector<std::uint8_t> bytes = plat::EncodeFrame(f);
    out.append(bytes.begin(), bytes.end());
  }
  return out;
}

plat::Frame Make(plat::FrameKind kind, plat::PlayerId player = 0, plat::PlayerId host = 0) {
  plat::Frame f;
  f.kind = kind;
  f.application = kApp;
  f.player = player;
  f.host = host;
  // Static, so the payload pointer stays valid after Make returns; only Data frames get it.
  static const std::uint8_t message[3] = {1, 2, 3};
  if (kind == plat::FrameKind::Data) {
    f.payload = message;
    f.payloadSize = sizeof message;
  }
  return f;
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  using K = plat::FrameKind;
  kvrfuzz::WriteSeeds(*argc, *argv,
                      {Frames(0x10, {Make(K::Hello), Make(K::Data, 9), Make(K::KeepAlive)}),
                       Frames(0x21, {Make(K::Welcome, 2, 1), Make(K::PlayerJoined, 3), Make(K::Data, 3),
                                     Make(K::Data, 1), Make(K::PlayerLeft, 3), Make(K::KeepAlive)})});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Without the control byte there is no side or chunk to pick.
  if (size == 0) return 0;
  const auto side = data[0] & 1 ? plat::PeerLink::Side::ToHost : plat::PeerLink::Side::AtHost;
  // Ranges from 1 to 128 bytes.
  const std::size_t chunk = static_cast<std::size_t>(data[0] >> 1) + 1;
  ++data;
  --size;
  Watch watch(side);
  // A chunk that is a multiple of 5 makes the host refuse; first byte 0x08 gives chunk 5.
  watch.full = chunk % 5 == 0;
  plat::PeerLink link(side, kApp, kMaxMessage, kMaxPlayers);
  bool ok = true;
  for (std::size_t at = 0; at < size; at += chunk) {
    // The last read may be shorter: 20 bytes in chunks of 9 are fed as 9, 9 and 2.
    const std::size_t n = size - at < chunk ? size - at : chunk;
    const bool fed = link.Feed(data + at, n, watch);
    // Once Feed has failed, it must keep failing.
    Check(ok || !fed);
    ok = fed;
  }
  // The last Feed result must be the opposite of Broken. With no bytes after the control byte, ok
  // stays true, so the link must not be broken.
  Check(ok != link.Broken());
  if (side == plat::PeerLink::Side::ToHost) {
    Check(link.Verified() == (watch.welcomed == 1));
    // Known players are the joined others plus self and host.
    if (link.Verified()) Check(link.KnownPlayers() == watch.others.size() + 2);
  } else {
    // The host side counts as verified only after one admission that was not refused.
    Check(link.Verified() == (watch.admitted == 1 && !watch.full));
  }
  return 0;
}
