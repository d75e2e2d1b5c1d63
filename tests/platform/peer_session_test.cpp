/*
 * Drives the peer session over loopback TCP, pairing real sessions with LoopbackProbe sockets. The
 * probes act as raw clients or, on a second thread, as a fake host. Real peers are built through
 * the Peer wrapper with test settings and the kApp identifier. Encode produces frames with the
 * same codec the session uses, and Header writes a bare length prefix so tests can send lengths
 * the codec would never produce. The tests cover meeting and relaying, the identifier check at
 * both ends of the greeting, malformed or cut streams, stalled, vanished and quiet peers, limits
 * on pending sockets, players and queued bytes, and calls made out of turn.
 */
#include "platform/net/peer_session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "platform/net/frame_codec.h"
#include "tests/support/loopback_probe.h"
#include "tests/support/peer_events.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using kvrtest::PeerEvents;
using plat::PeerEvent;
using plat::PeerResult;

// Upper bound handed to each probe wait, so a test fails instead of hanging when the other side
// never acts.
constexpr std::uint32_t kProbeWait = 20000;
// Largest message the sessions accept: exactly kMax bytes passes and kMax + 1 is refused.
constexpr std::size_t kMax = 4000;
const plat::Guid kApp{{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}};
// Differs from kApp only in its last byte, so only a check of the whole identifier tells the two
// apart.
const plat::Guid kStranger{{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 17}};

// handshakeMs is what the silence and never-greets tests shorten, and sendMs is what the
// stalled-peer tests shorten.
plat::PeerSettings Settings(std::uint32_t handshakeMs = 10000, std::uint32_t sendMs = 10000) {
  return kvrtest::TestSettings(kMax, handshakeMs, sendMs);
}

struct Peer : kvrtest::TestPeer {
  // Every test peer must have initialized with its settings; a failure is reported at
  // construction.
  explicit Peer(const plat::PeerSettings& settings = Settings()) : TestPeer(settings) {
    EXPECT_TRUE(initialized);
  }
  PeerResult Host(const plat::Guid& app = kApp, std::uint32_t port = 0) { return TestPeer::Host(app, port); }
  PeerResult Join(std::uint16_t port, const plat::Guid& app = kApp, std::u16string_view name = u"127.0.0.1") {
    return TestPeer::Join(port, app, name);
  }
};

// The frame only borrows payload's bytes for the EncodeFrame call. Zero ids and an empty
// identifier are the defaults.
Bytes Encode(plat::FrameKind kind, const plat::Guid& app = {}, plat::PlayerId player = 0,
             plat::PlayerId host = 0, const Bytes& payload = {}) {
  plat::Frame f;
  f.kind = kind;
  f.application = app;
  f.player = player;
  f.host = host;
  f.payload = payload.data();
  f.payloadSize = payload.size();
  return plat::EncodeFrame(f);
}

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// Four length bytes, lowest first: Header(5) is {5, 0, 0, 0} and Header(0xFFFFFFFF) is four 0xFF
// bytes.
Bytes Header(std::uint32_t length) {
  return {static_cast<std::uint8_t>(length), static_cast<std::uint8_t>(length >> 8),
          static_cast<std::uint8_t>(length >> 16), static_cast<std::uint8_t>(length >> 24)};
}

// After greeting, probes wait for at least this many bytes, which is how they learn the host
// admitted them.
const std::size_t kWelcomeSize = Encode(plat::FrameKind::Welcome).size();

TEST(PeerSession, ThreePlayersMeetAndEachMessageReachesEveryPlayer) {
  Peer host, a, b;
  ASSERT_EQ(host.Host(), PeerResult::Ok);
  const std::uint16_t port = host.session->BoundPort();
  ASSERT_NE(port, 0);
  const plat::PlayerId hostId = host.LocalId();
  ASSERT_NE(hostId, 0u);
  plat::PlayerInfo info;
  // The host is a player itself, both local and host, before anyone joins.
  ASSERT_EQ(host.session->PeerInfo(hostId, &info), PeerResult::Ok);
  EXPECT_TRUE(info.local && info.host);

  ASSERT_EQ(a.Join(port), PeerResult::Ok);
  const plat::PlayerId aId = a.LocalId();
  ASSERT_NE(aId, 0u);
  ASSERT_NE(aId, hostId);
  // By the time Connect returns the joiner knows itself, the host and that it is in.
  const auto aEvents = a.events.Entries();
  ASSERT_EQ(aEvents.size(), 3u);
  EXPECT_EQ(aEvents[2].event, PeerEvent::Connected);
  ASSERT_EQ(a.session->PeerInfo(hostId, &info), PeerResult::Ok);
  EXPECT_TRUE(!info.local && info.host);
  // Two players on the host: itself and a.
  ASSERT_TRUE(host.events.WaitFor(PeerEvent::PlayerCreated, 2));
  EXPECT_TRUE(host.Got(PeerEvent::JoinRequest, aId));
  EXPECT_TRUE(host.Got(PeerEvent::PlayerCreated, aId));
  ASSERT_EQ(host.session->PeerInfo(aId, &info), PeerResult::Ok);
  EXPECT_TRUE(!info.local && !info.host);

  ASSERT_EQ(b.Join(port, kApp, u"localhost"), PeerResult::Ok);
  const plat::PlayerId bId = b.LocalId();
  // Each joiner ends with three players: the host, a and b.
  ASSERT_TRUE(a.events.WaitFor(PeerEvent::PlayerCreated, 3));
  ASSERT_TRUE(b.events.WaitFor(PeerEvent::PlayerCreated, 3));
  EXPECT_TRUE(a.Got(PeerEvent::PlayerCreated, bId));
  EXPECT_TRUE(b.Got(PeerEvent::PlayerCreated, aId));
  EXPECT_NE(aId, bId);

  ASSERT_EQ(a.Send("from a"), PeerResult::Ok);
  // The sender's own copy counts as a Received event.
  EXPECT_TRUE(a.Got(PeerEvent::Received, aId, "from a")) << "the sender is in the group of all players";
  ASSERT_TRUE(host.events.WaitFor(PeerEvent::Received));
  ASSERT_TRUE(b.events.WaitFor(PeerEvent::Received));
  EXPECT_TRUE(host.Got(PeerEvent::Received, aId, "from a"));
  EXPECT_TRUE(b.Got(PeerEvent::Received, aId, "from a"));

  ASSERT_EQ(host.Send("from the host"), PeerResult::Ok);
  // Two Received events at a: its own message and the host's.
  ASSERT_TRUE(a.events.WaitFor(PeerEvent::Received, 2));
  ASSERT_TRUE(b.events.WaitFor(PeerEvent::Received, 2));
  EXPECT_TRUE(a.Got(PeerEvent::Received, hostId, "from the host"));
  EXPECT_TRUE(b.Got(PeerEvent::Received, hostId, "from the host"));

  a.session->Close();
  ASSERT_TRUE(host.events.WaitFor(PeerEvent::PlayerDestroyed));
  ASSERT_TRUE(b.events.WaitFor(PeerEvent::PlayerDestroyed));
  EXPECT_TRUE(host.Got(PeerEvent::PlayerDestroyed, aId));
  EXPECT_TRUE(b.Got(PeerEvent::PlayerDestroyed, aId));
  // A peer that closed is dropped from the host's player list.
  EXPECT_EQ(host.session->PeerInfo(aId, &info), PeerResult::NoSuchPlayer);

  host.session->Close();
  // The host's Close ends b's session and destroys the host player there too, so b can then send
  // to no one.
  ASSERT_TRUE(b.events.WaitFor(PeerEvent::SessionEnded));
  EXPECT_TRUE(b.Got(PeerEvent::PlayerDestroyed, hostId));
  EXPECT_EQ(b.Send("alone"), PeerResult::NoConnection);
  // a still holds only the two messages it got before it closed.
  EXPECT_EQ(a.events.Of(PeerEvent::Received).size(), 2u) << "nothing arrives after Close";
}

TEST(PeerSession, TheHostAdmitsOnlyPeersThatGreetItWithItsIdentifier) {
  Peer host, stranger, friendly;
  ASSERT_EQ(host.Host(), PeerResult::Ok);
  const std::uint16_t port = host.session->BoundPort();
  // A joiner with the wrong identifier fails without hearing any event, and the host never counts
  // a join request from it, as the count of one below shows.
  EXPECT_NE(stranger.Join(port, kStranger), PeerResult::Ok);
  EXPECT_TRUE(stranger.events.Entries().empty());
  ASSERT_EQ(friendly.Join(port), PeerResult::Ok);
  ASSERT_TRUE(host.events.WaitFor(PeerEvent::PlayerCreated, 2));
  EXPECT_EQ(host.events.Of(PeerEvent::JoinRequest).size(), 1u);
  EXPECT_TRUE(host.events.Of(PeerEvent::PlayerDestroyed).empty());
}

TEST(PeerSession, AJoinerGivesUpOnAHostThatIsNotThisProgram) {
  struct Row {
    std::string name;
    Bytes reply;  // empty: the host says nothing
    PeerResult result;
  } rows[] = {
      {"a welcome for another program", Encode(plat::FrameKind::Welcome, kStranger, 2, 1),
       PeerResult::Refused},
      {"a welcome without ids", Encode(plat::FrameKind::Welcome, kApp, 0, 0), PeerResult::Refused},
      {"data before the welcome", Encode(plat::FrameKind::Data, {}, 1, 0, {1, 2}), PeerResult::Refused},
      {"another protocol", {'H', 'T', 'T', 'P', '/', '1', '.', '0', ' ', '2', '0', '0'}, PeerResult::Refused},
      {"silence", {}, PeerResult::TimedOut},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    kvrtest::LoopbackProbe fake;
    const std::uint16_t port = fake.Listen();
    ASSERT_NE(port, 0);
    bool greeted = false;
    // The fake host accepts one connection, reads the greeting, sends the row's reply if there is
    // one, then waits for the joiner to hang up.
    std::thread hostSide([&] {
      if (!fake.Accept(kProbeWait)) return;
      greeted = fake.ReadAtLeast(Encode(plat::FrameKind::Hello).size(), kProbeWait);
      if (!r.reply.empty()) {
        EXPECT_TRUE(fake.Write(r.reply));
      }
      EXPECT_TRUE(fake.WaitForClose(kProbeWait));
    });
    // A handshake setting of 300 keeps the silent row short; there the join times out.
    Peer joiner(Settings(300));
    EXPECT_EQ(joiner.Join(port), r.result);
    // Closing lets the fake host's WaitForClose return, so the thread can be joined.
    joiner.session->Close();
    hostSide.join();
    EXPECT_TRUE(greeted);
    const Bytes hello = Encode(plat::FrameKind::Hello, kApp);
    ASSERT_GE(fake.Received().size(), hello.size());
    // The joiner greets with kApp first, whatever the reply turns out to be.
    EXPECT_TRUE(std::equal(hello.begin(), hello.end(), fake.Received().begin()));
    // A refused or timed-out join raises no events.
    EXPECT_TRUE(joiner.events.Entries().empty());
  }
}

TEST(PeerSession, AHostileStreamCostsTheHostOnlyThatConnection) {
  const Bytes hello = Encode(plat::FrameKind::Hello, kApp);
  // The largest frame body for kMax-byte messages; the second row's length is one past it.
  const std::uint32_t maxBody = static_cast<std::uint32_t>(plat::MaxFrameBody(kMax));
  struct Row {
    std::string name;
    bool greetFirst;
    Bytes bytes;
  } rows[] = {
      {"a length of 4 GiB", true, Concat({Header(0xFFFFFFFF), Bytes(64, 0x41)})},
      {"a message one byte over the packet", true,
       Concat({Header(maxBody + 1), {5, 2, 0, 0, 0}, Bytes(4001, 1)})},
      {"a length of 0", true, Header(0)},
      {"an unknown kind", true, Concat({Header(5), {0x7F, 0, 0, 0, 0}})},
      {"a second greeting", true, hello},
      {"a welcome sent to the host", true, Encode(plat::FrameKind::Welcome, kApp, 2, 1)},
      {"data before the greeting", false, Encode(plat::FrameKind::Data, {}, 1, 0, {1, 2, 3})},
      {"another protocol",
       false,
       {'G', 'E', 'T', ' ', '/', ' ', 'H', 'T', 'T', 'P', '/', '1', '.', '0', '\r', '\n'}},
      {"a greeting for another program", false, Encode(plat::FrameKind::Hello, kStranger)},
  };
  Peer host;
  ASSERT_EQ(host.Host(), PeerResult::Ok);
  const std::uint16_t port = host.session->BoundPort();
  // Counts the probes the host admitted. Each of them must end in a PlayerDestroyed, so the count
  // carries across rows.
  std::size_t admitted = 0;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    kvrtest::LoopbackProbe probe;
    ASSERT_TRUE(probe.Connect(port));
    if (r.greetFirst) {
      ASSERT_TRUE(probe.Write(hello));
      // Reading a welcome's worth of bytes shows the probe was admitted as a player before its bad
      // bytes go out.
      ASSERT_TRUE(probe.ReadAtLeast(kWelcomeSize, kProbeWait));
      ++admitted;
    }
    (void)probe.Write(r.bytes);  // the host may hang up before it has all of them
    // Each malformed stream ends with the host closing that connection.
    EXPECT_TRUE(probe.WaitForClose(kProbeWait));
    if (r.greetFirst) {
      EXPECT_TRUE(host.events.WaitFor(PeerEvent::PlayerDestroyed, admitted));
    }
  }

  // A frame cut short by the end of the stream is never delivered.
  {
    kvrtest::LoopbackProbe probe;
    ASSERT_TRUE(probe.Connect(port));
    ASSERT_TRUE(probe.Write(hello));
    ASSERT_TRUE(probe.ReadAtLeast(kWelcomeSize, kProbeWait));
    ++admitted;
    // A frame with a 122-byte payload, of which only the first 60 encoded bytes are sent before
    // the probe closes.
    const Bytes data = Encode(plat::FrameKind::Data, {}, 0, 0, Bytes(122, 7));
    ASSERT_TRUE(probe.Write(Bytes(data.begin(), data.begin() + 60)));
    probe.Close();
    EXPECT_TRUE(host.events.WaitFor(PeerEvent::PlayerDestroyed, admitted));
  }

  Peer good;
  ASSERT_EQ(good.Join(port), PeerResult::Ok);
  ASSERT_EQ(good.Send("still here"), PeerResult::Ok);
  ASSERT_TRUE(host.events.WaitFor(PeerEvent::Received));
  const auto received = host.events.Of(PeerEvent::Received);
  // Nothing from the probes, admitted or not, produced a Received event at the host.
  ASSERT_EQ(received.size(), 1u) << "nothing of the hostile streams was delivered";
  EXPECT_EQ(received[0].player, good.LocalId());
  // Every admitted probe became a player, plus the host itself and the good peer.
  EXPECT_EQ(host.events.Of(PeerEvent::PlayerCreated).size(), admitted + 2);
}

TEST(PeerSession, APeerCannotSpeakForAnotherPlayer) {
  Peer host, bystander;
  ASSERT_EQ(host.Host(), PeerResult::Ok);
  ASSERT_EQ(bystander.Join(host.Port()), PeerResult::Ok);
  kvrtest::LoopbackProbe liar;
  ASSERT_TRUE(liar.Connect(host.Port()));
  // The liar greets properly and is admitted, then sends data naming the host's player id.
  ASSERT_TRUE(liar.Write(Encode(plat::FrameKind::Hello, kApp)));
  ASSERT_TRUE(liar.ReadAtLeast(kWelcomeSize, kProbeWait));
  ASSERT_TRUE(host.events.WaitFor(PeerEvent::PlayerCreated, 3));
  // The third player created on the host is the liar, since the host and the bystander came first.
  const plat::PlayerId liarId = host.events.Of(PeerEvent::PlayerCreated)[2].player;
  ASSERT_TRUE(liar.Write(Encode(plat::FrameKind::Data, {}, host.LocalId(), 0, {'h', 'i'})));
  ASSERT_TRUE(host.events.WaitFor(PeerEvent::Received));
  ASSERT_TRUE(bystander.events.WaitFor(PeerEvent::Received));
  // The host credits the data to the connection it arrived on, not to the player named in the
  // frame, and relays it that way.
  EXPECT_TRUE(host.Got(PeerEvent::Received, liarId, "hi"));
  EXPECT_TRUE(bystander.Got(PeerEvent::Received, liarId, "hi"));
}

TEST(PeerSession, APeerThatNeverGreetsIsLetGo) {
  Peer host(Settings(200));
  ASSERT_EQ(host.Host(), PeerResult::Ok);
  kvrtest::LoopbackProbe silent;
  ASSERT_TRUE(silent.Connect(host.session->BoundPort()));
  EXPECT_TRUE(silent.WaitForClose(kProbeWait));
  EXPECT_EQ(host.events.Entries().size(), 1u) << "only the host's own player";
}

// A probe admitted to the session, which then reads nothing more.
void Greet(kvrtest::LoopbackProbe& probe, std::uint16_t port) {
  ASSERT_TRUE(probe.Connect(port));
  ASSERT_TRUE(probe.Write(Encode(plat::FrameKind::Hello, kApp)));
  ASSERT_TRUE(probe.ReadAtLeast(kWelcomeSize, kProbeWait));
}

TEST(PeerSession, AStalledOrVanishedPeerIsLetGoWithoutFailingTheHostsSends) {
  struct Row {
    std::string name;
    bool hangUp;  // else the probe stays but never reads
  } rows[] = {{"a peer that never reads", false}, {"a peer that hangs up", true}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // A sendMs of 1000 is the shortened setting here.
    Peer host(Settings(10000, 1000));
    ASSERT_EQ(host.Host(), PeerResult::Ok);
    Peer reader;
    ASSERT_EQ(reader.Join(host.Port()), PeerResult::Ok);
    kvrtest::LoopbackProbe probe;
    Greet(probe, host.Port());
    ASSERT_TRUE(host.events.WaitFor(PeerEvent::PlayerCreated, 3));
    // The two rows: hanging up before the sends, or staying connected without reading.
    if (r.hangUp) probe.Close();
    const Bytes message(kMax, 0x5A);
    // Far more than the loopback buffers and the connection's queue hold.
    constexpr int kSends = 4000;
    int failed = 0;
    for (int i = 0; i < kSends; ++i)
      failed += host.session->SendToAll(message.data(), message.size()) != PeerResult::Ok;
    // The stuck peer must not make any SendToAll fail; it is let go instead.
    EXPECT_EQ(failed, 0);
    EXPECT_TRUE(host.events.WaitFor(PeerEvent::PlayerDestroyed));
    // The reading peer gets every message and its session stays up.
    EXPECT_TRUE(reader.events.WaitFor(PeerEvent::Received, kSends)) << "the reading peer got every message";
    EXPECT_TRUE(reader.events.Of(PeerEvent::SessionEnded).empty());
  }
}

TEST(PeerSession, RelayingToAPeerThatNeverReadsKeepsTheHostsMemoryBounded) {
  plat::PeerSettings settings = Settings(10000, 1000);
  // A 256 KiB cap on queued bytes, far below the 24 MB relayed.
  settings.queueLimit = 256 * 1024;
  Peer host(settings);
  ASSERT_EQ(host.Host(), PeerResult::Ok);
  Peer reader, sender;
  ASSERT_EQ(reader.Join(host.Port()), PeerResult::Ok);
  ASSERT_EQ(sender.Join(host.Port()), PeerResult::Ok);
  kvrtest::LoopbackProbe stalled;
  Greet(stalled, host.Port());
  ASSERT_TRUE(host.events.WaitFor(PeerEvent::PlayerCreated, 4));

  const Bytes message(kMax, 0x3C);
  constexpr int kSends = 6000;  // 24 MB, far past what the loopback buffers hold
  for (int i = 0; i < kSends; ++i)
    ASSERT_EQ(sender.session->SendToAll(message.data(), message.size()), PeerResult::Ok);
  EXPECT_TRUE(host.events.WaitFor(PeerEvent::PlayerDestroyed));
  EXPECT_TRUE(stalled.WaitForClose(kProbeWait));
  EXPECT_TRUE(reader.events.WaitFor(PeerEvent::Received, kSends)) << "the reading peer got every message";
  // The queue never grew past the cap, even though the stalled probe read nothing.
  EXPECT_LE(host.session->PeakQueuedBytes(), settings.queueLimit);
  EXPECT_TRUE(reader.events.Of(PeerEvent::PlayerDestroyed).size() == 1 &&
              sender.events.Of(PeerEvent::PlayerDestroyed).size() == 1)
      << "both were told the stalled peer left, and only that";
}

TEST(PeerSession, APeerThatGoesQuietIsNoticedAndAnIdleOneIsKept) {
  plat::PeerSettings quick = Settings();
  // A keep-alive every 20 with an idle limit of 400. A real peer's keep-alives hold its link,
  // while the probe, which sends nothing after greeting, is dropped.
  quick.keepAliveMs = 20;
  quick.idleTimeoutMs = 400;
  Peer host(quick);
  ASSERT_EQ(host.Host(), PeerResult::Ok);
  Peer idle(quick);
  ASSERT_EQ(idle.Join(host.Port()), PeerResult::Ok);
  kvrtest::LoopbackProbe quiet;
  Greet(quiet, host.Port());
  // The idle peer says nothing either, for longer than the quiet one, but keeps the link alive.
  EXPECT_TRUE(quiet.WaitForClose(kProbeWait));
  ASSERT_TRUE(host.events.WaitFor(PeerEvent::PlayerDestroyed));
  // Only the quiet probe is dropped; the idle peer is still a player.
  EXPECT_EQ(host.events.Of(PeerEvent::PlayerDestroyed).size(), 1u);
  ASSERT_EQ(host.Send("still there"), PeerResult::Ok);
  EXPECT_TRUE(
      kvrtest::WaitUntil([&] { return idle.Got(PeerEvent::Received, host.LocalId(), "still there"); }));

  // A host that welcomes and then goes quiet ends the joiner's session.
  kvrtest::LoopbackProbe fakeHost;
  const std::uint16_t port = fakeHost.Listen();
  std::thread hostSide([&] {
    // Any first byte of the joiner's greeting is enough before welcoming it.
    if (!fakeHost.Accept(kProbeWait) || !fakeHost.ReadAtLeast(1, kProbeWait)) return;
    EXPECT_TRUE(fakeHost.Write(Encode(plat::FrameKind::Welcome, kApp, 2, 1)));
    EXPECT_TRUE(fakeHost.WaitForClose(kProbeWait));
  });
  Peer joiner(quick);
  EXPECT_EQ(joiner.Join(port), PeerResult::Ok);
  // After the welcome the fake host sends nothing, so the joiner's idle limit ends the session.
  EXPECT_TRUE(joiner.events.WaitFor(PeerEvent::SessionEnded));
  hostSide.join();
}

TEST(PeerSession, SilentSocketsCannotKeepOutARealJoinAndTheSessionHasARoof) {
  // The long handshake setting keeps silent sockets from timing out, so only the pending limit of
  // 4 can make room.
  plat::PeerSettings settings = Settings(600000);
  settings.maxPending = 4;
  settings.maxPlayers = 3;
  Peer host(settings);
  ASSERT_EQ(host.Host(), PeerResult::Ok);
  std::vector<std::unique_ptr<kvrtest::LoopbackProbe>> silent;
  for (int i = 0; i < 40; ++i) {
    silent.push_back(std::make_unique<kvrtest::LoopbackProbe>());
    ASSERT_TRUE(silent.back()->Connect(host.Port()));
  }
  Peer first, second, third;
  ASSERT_EQ(first.Join(host.Port()), PeerResult::Ok);
  // Of the 40 silent sockets, the oldest 36 must be closed to make room; the newest four are not
  // checked.
  for (std::size_t i = 0; i + 4 < silent.size(); ++i)
    EXPECT_TRUE(silent[i]->WaitForClose(kProbeWait)) << "the oldest silent sockets made room, " << i;
  ASSERT_EQ(second.Join(host.Port()), PeerResult::Ok);
  // maxPlayers of 3 counts the host, so once first and second are in, the third join gets
  // NoConnection.
  EXPECT_EQ(third.Join(host.Port()), PeerResult::NoConnection) << "the host and two peers fill the session";
  // The refused third join never reached a join request.
  EXPECT_EQ(host.events.Of(PeerEvent::JoinRequest).size(), 2u);
  ASSERT_EQ(first.Send("room for two"), PeerResult::Ok);
  EXPECT_TRUE(second.events.WaitFor(PeerEvent::Received));
}

TEST(PeerSession, AHostCannotOverfillTheJoinersPlayerList) {
  kvrtest::LoopbackProbe fakeHost;
  const std::uint16_t port = fakeHost.Listen();
  std::thread hostSide([&] {
    if (!fakeHost.Accept(kProbeWait) || !fakeHost.ReadAtLeast(1, kProbeWait)) return;
    // A welcome followed by PlayerJoined frames for ids 3 up to 99999.
    Bytes stream = Encode(plat::FrameKind::Welcome, kApp, 2, 1);
    for (plat::PlayerId id = 3; id < 100000; ++id) {
      const Bytes joined = Encode(plat::FrameKind::PlayerJoined, {}, id);
      stream.insert(stream.end(), joined.begin(), joined.end());
    }
    (void)fakeHost.Write(stream);  // the joiner hangs up long before the end: the write may fail
    EXPECT_TRUE(fakeHost.WaitForClose(kProbeWait));
  });
  plat::PeerSettings settings = Settings();
  settings.maxPlayers = 8;
  Peer joiner(settings);
  EXPECT_EQ(joiner.Join(port), PeerResult::Ok);
  EXPECT_TRUE(joiner.events.WaitFor(PeerEvent::SessionEnded));
  hostSide.join();
  // The joiner stops at maxPlayers players and ends the session rather than take more.
  EXPECT_EQ(joiner.events.Of(PeerEvent::PlayerCreated).size(), 8u);
}

// Calls from inside an event would wait for the thread that runs them.
struct Reentrant {
  plat::PeerSession* session = nullptr;
  PeerResult sendFromEvent = PeerResult::Ok;
  static PeerResult Handler(void* context, PeerEvent event, const plat::PeerEventData&) {
    auto* self = static_cast<Reentrant*>(context);
    // Records what a send made from inside the PlayerCreated event returns.
    if (event == PeerEvent::PlayerCreated) self->sendFromEvent = self->session->SendToAll("x", 1);
    // Close is tried on every event; the test expects it to do nothing from here.
    self->session->Close();
    return PeerResult::Ok;
  }
};

TEST(PeerSession, CallsOutOfTurnAreRefused) {
  // A peer that was never initialized refuses Host and SendToAll as out of turn.
  auto fresh = plat::TcpPeerNetwork().CreatePeer();
  plat::PeerAddress device;
  EXPECT_TRUE(device.SetTransport(plat::Transport::Tcp));
  EXPECT_EQ(fresh->Host({kApp, {}}, device), PeerResult::InvalidCall);
  EXPECT_EQ(fresh->SendToAll("x", 1), PeerResult::InvalidCall);
  fresh->Close();
  PeerEvents ignored;
  // Initialize refuses a null handler, and it also refuses default-constructed settings.
  EXPECT_FALSE(fresh->Initialize(nullptr, nullptr, Settings()));
  EXPECT_FALSE(fresh->Initialize(&PeerEvents::Handler, &ignored, plat::PeerSettings{}));

  Peer peer;
  EXPECT_EQ(peer.Send("nobody"), PeerResult::NoConnection);
  // Port 0 cannot be joined, and 70000 does not fit in 16 bits; both are refused as bad arguments.
  EXPECT_EQ(peer.Join(0), PeerResult::InvalidArgument);
  EXPECT_EQ(peer.Host(kApp, 70000), PeerResult::InvalidArgument);
  EXPECT_EQ(peer.session->Host({kApp, {}}, plat::PeerAddress()), PeerResult::InvalidArgument)
      << "no transport";
  ASSERT_EQ(peer.Host(), PeerResult::Ok);
  // A session hosts once; hosting again, or joining while hosting, is out of turn.
  EXPECT_EQ(peer.Host(), PeerResult::InvalidCall);
  EXPECT_EQ(peer.Join(peer.session->BoundPort()), PeerResult::InvalidCall);
  const Bytes tooLong(kMax + 1, 1);
  EXPECT_EQ(peer.session->SendToAll(tooLong.data(), tooLong.size()), PeerResult::InvalidArgument);
  EXPECT_EQ(peer.session->SendToAll(nullptr, 3), PeerResult::InvalidArgument);
  // Exactly kMax bytes is accepted where kMax + 1 was not.
  EXPECT_EQ(peer.session->SendToAll(tooLong.data(), kMax), PeerResult::Ok);

  Peer rival;
  // A second host on the same port fails to bind.
  EXPECT_EQ(rival.Host(kApp, peer.session->BoundPort()), PeerResult::Failed) << "the port is taken";
  const std::uint16_t port = peer.session->BoundPort();
  peer.session->Close();
  // Closing twice is allowed. After it the port reads 0, and the session can neither host nor
  // initialize again.
  peer.session->Close();
  EXPECT_EQ(peer.session->BoundPort(), 0);
  EXPECT_EQ(peer.Host(), PeerResult::InvalidCall);
  EXPECT_FALSE(peer.session->Initialize(&PeerEvents::Handler, &peer.events, Settings()));
  Peer late;
  // The closed host's port no longer accepts, so a join there gets NoConnection.
  EXPECT_EQ(late.Join(port), PeerResult::NoConnection) << "nobody listens there any more";

  Reentrant reentrant;
  auto inner = plat::TcpPeerNetwork().CreatePeer();
  reentrant.session = inner.get();
  ASSERT_TRUE(inner->Initialize(&Reentrant::Handler, &reentrant, Settings()));
  EXPECT_EQ(inner->Host({kApp, {}}, device), PeerResult::Ok);
  // The send from inside the event was refused as out of turn.
  EXPECT_EQ(reentrant.sendFromEvent, PeerResult::InvalidCall);
  EXPECT_EQ(inner->SendToAll("y", 1), PeerResult::Ok) << "Close from an event did nothing";
}

TEST(PeerAddress, HostNamesArePrintableAscii) {
  struct Row {
    std::u16string name;
    bool ok;
  } rows[] = {{u"127.0.0.1", true},
              {u"localhost", true},
              {u"game-host.example", true},
              {u"::1", true},
              {u"", false},
              {u"two words", false},
              {u"host\u00e9", false},
              {std::u16string(1, u'\0'), false},
              {u"\u30db\u30b9\u30c8", false}};
  for (const Row& r : rows) {
    plat::PeerAddress a;
    // Each UTF-16 unit is narrowed to char only for the failure message and the comparison, which
    // is exact for ASCII names.
    EXPECT_EQ(a.SetHostName(r.name), r.ok) << std::string(r.name.begin(), r.name.end());
    if (r.ok) {
      // Accepted names read back unchanged as narrow text.
      EXPECT_EQ(a.HostName(), std::string(r.name.begin(), r.name.end()));
    }
  }
  plat::PeerAddress a;
  EXPECT_FALSE(a.Port().has_value());
  // A port over 16 bits is stored here; Host refuses it later with InvalidArgument.
  EXPECT_TRUE(a.SetPort(70000)) << "kept; refused where it is used";
  EXPECT_TRUE(a.SetTransport(plat::Transport::Tcp));
  // The copy keeps both the port and the transport.
  const auto copy = a.Duplicate();
  EXPECT_EQ(copy->Port(), 70000u);
  EXPECT_TRUE(copy->HasTransport());
}

}  // namespace
