/*
 * Tests the session layer kvrCNetwork and the receive queue in three ways. Real loopback sessions
 * run against kvrtest::TestPeer. Raw LoopbackProbe connections send hand-built frames to a host. A
 * StubNetwork installed through plat::ScopedPeerNetwork makes one step of setup, connect or send
 * fail at a time. The NetworkTest fixture swaps in a manual clock and recorded message boxes,
 * keeps a log, and closes the session after each test, so every test can check the exact log lines
 * and boxes. The program-wide ReceiveQueue is shared by every test, so tests either measure growth
 * from a `before` count or drain it first.
 */
#include "game/net/network.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "game/engine/log_file.h"
#include "platform/clock.h"
#include "platform/dialog/message_box.h"
#include "platform/net/frame_codec.h"
#include "tests/support/log_lines.h"
#include "tests/support/loopback_probe.h"
#include "tests/support/peer_events.h"
#include "tests/support/temp_folder.h"

// The program's queue, which the session fills.
CReceiveQueue ReceiveQueue;

namespace {

using kvrtest::LogLines;

using Bytes = std::vector<std::uint8_t>;
using kvrtest::WaitUntil;
using plat::PeerEvent;
using plat::PeerResult;

// Passed as the limit to the probes' ReadAtLeast and WaitForClose calls.
constexpr std::uint32_t kProbeWait = 20000;
// An application id other than kvrCNetwork::kApplicationId, used to host or join as a different
// program.
const plat::Guid kStranger{
    {0x6c, 0xb7, 0x98, 0x1e, 0xe0, 0x1e, 0x44, 0x58, 0xa5, 0x3f, 0xc5, 0x18, 0xb3, 0x2a, 0x7d, 0x1b}};

struct TestPeer : kvrtest::TestPeer {
  // The settings are sized to NetPacket; the EXPECT reports a peer that failed to start inside
  // whichever test built it.
  TestPeer() : kvrtest::TestPeer(kvrtest::TestSettings(sizeof(NetPacket))) { EXPECT_TRUE(initialized); }
};

// A deck packet: the ruler, 40 main places and 20 sub places, -1 where empty.
std::string DeckPacket(std::int16_t ruler, int mainCards) {
  // 61 int16 values make 122 bytes, which the first test asserts. For DeckPacket(9, 12),
  // values[1..12] are 1000..1011, values[13..40] stay -1, values[41] is 3001 and 42..60 are -1.
  std::int16_t values[61];
  values[0] = ruler;
  for (int i = 1; i < 61; ++i) values[i] = -1;
  for (int i = 0; i < mainCards; ++i) values[1 + i] = static_cast<std::int16_t>(1000 + i);
  values[41] = 3001;
  std::string bytes(sizeof values, '\0');
  // The bytes come out in the host's byte order, since the array is copied as it lies in memory.
  std::memcpy(bytes.data(), values, sizeof values);
  return bytes;
}

// Builds raw wire bytes with the platform codec, so probes can speak the protocol without a
// session; by default the frame has a zero application id and no payload.
Bytes Encode(plat::FrameKind kind, const plat::Guid& app = {}, const Bytes& payload = {}) {
  plat::Frame f;
  f.kind = kind;
  f.application = app;
  // The frame only points at the caller's vector, which lives until EncodeFrame has returned.
  f.payload = payload.data();
  f.payloadSize = payload.size();
  return plat::EncodeFrame(f);
}

// The size of a Welcome frame with no payload; a probe waits for at least this many bytes after
// its Hello, so it knows the host took the handshake before it sends anything broken.
const std::size_t kWelcomeSize = Encode(plat::FrameKind::Welcome).size();

struct NetworkTest : ::testing::Test {
  kvrtest::TempFolder dir;
  plat::ManualClock clock;
  // Clock and boxes are installed before log and net are built and removed after they are
  // destroyed, so anything net shows while being torn down still lands in `boxes`.
  plat::ScopedClock useClock{&clock};
  plat::RecordedMessageBoxes boxes;
  plat::ScopedMessageBoxes useBoxes{&boxes};
  CLogFile log;
  kvrCNetwork net;

  // The session state read through kvrCNetwork's static calls outlives `net`'s tests, so closing
  // here resets it even when an ASSERT ended the test early.
  void TearDown() override { net.CloseDirectPlay(); }

  // The packet at `index` of the receive queue as bytes.
  static Bytes Queued(std::size_t index) {
    NetPacket packet;
    // CopyPacket leaves the packet in the queue, unlike Take; an index past the end fails this
    // EXPECT.
    EXPECT_TRUE(ReceiveQueue.CopyPacket(index, &packet));
    // The whole packet is returned, trailing zeros included, so comparisons also check the
    // padding.
    return Bytes(packet.bytes, packet.bytes + sizeof packet.bytes);
  }

  static Bytes InPacket(const std::string& message) {
    // Pads the message with zeros to a full packet, the form in which the queue holds shorter
    // messages; the message must not be longer than a packet.
    Bytes expected(sizeof(NetPacket), 0);
    std::memcpy(expected.data(), message.data(), message.size());
    return expected;
  }
};

TEST_F(NetworkTest, AHostedSessionTradesDeckPacketsWithItsPeer) {
  ASSERT_TRUE(net.InitDirectPlay());
  ASSERT_TRUE(net.HostSession(0));
  EXPECT_TRUE(kvrCNetwork::IsHost());
  const std::uint32_t local = kvrCNetwork::LocalPlayerId();
  EXPECT_NE(local, 0u);
  const std::uint16_t port = kvrCNetwork::Peer()->BoundPort();
  ASSERT_NE(port, 0);

  TestPeer other;
  ASSERT_EQ(other.Join(port, kvrCNetwork::kApplicationId), PeerResult::Ok);
  EXPECT_TRUE(WaitUntil([] { return kvrCNetwork::IsConnected(); }));

  // The queue is global, so growth is measured from here rather than from zero.
  const std::size_t before = ReceiveQueue.Count();
  const std::string mine = DeckPacket(7, 40);
  ASSERT_EQ(mine.size(), 122u);
  ASSERT_TRUE(net.SendToAll(mine.data(), static_cast<std::uint32_t>(mine.size())));
  EXPECT_EQ(ReceiveQueue.Count(), before) << "the sender's own copy is dropped";
  ASSERT_TRUE(other.events.WaitFor(PeerEvent::Received));
  EXPECT_TRUE(other.Got(PeerEvent::Received, local, mine));

  const std::string theirs = DeckPacket(9, 12);
  ASSERT_EQ(other.Send(theirs), PeerResult::Ok);
  // The host stores the peer's 122-byte deck as one packet.
  ASSERT_TRUE(WaitUntil([&] { return ReceiveQueue.Count() == before + 1; }));
  EXPECT_EQ(Queued(before), InPacket(theirs)) << "the message at the packet's start, zeros after";

  EXPECT_FALSE(kvrCNetwork::HasPeerLeft());
  // Closing the peer's session is seen at the host as the peer leaving.
  other.session->Close();
  EXPECT_TRUE(WaitUntil([] { return kvrCNetwork::HasPeerLeft(); }));
  // A peer leaving is no error: no log line and no box.
  EXPECT_TRUE(LogLines().empty());
  EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(NetworkTest, ConnectsAndClosesTwiceAndSeesTheHostLeave) {
  // One numeric address and one name that must be looked up; each pass runs a full join, exchange
  // and close.
  const char* names[] = {"127.0.0.1", "localhost"};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    TestPeer host;
    ASSERT_EQ(host.Host(kvrCNetwork::kApplicationId), PeerResult::Ok);
    ASSERT_TRUE(net.InitDirectPlay());
    EXPECT_FALSE(kvrCNetwork::HasPeerLeft()) << "cleared by InitDirectPlay";
    ASSERT_TRUE(net.ConnectToHost(name, host.Port()));
    EXPECT_TRUE(kvrCNetwork::IsConnected());
    ASSERT_TRUE(host.events.WaitFor(PeerEvent::PlayerCreated, 2));
    // The host's first PlayerCreated is its own player, so the second, index 1, is this joiner.
    const plat::PlayerId me = host.events.Of(PeerEvent::PlayerCreated)[1].player;
    EXPECT_EQ(kvrCNetwork::LocalPlayerId(), me);

    const std::size_t before = ReceiveQueue.Count();
    ASSERT_EQ(host.Send("hello"), PeerResult::Ok);
    ASSERT_TRUE(WaitUntil([&] { return ReceiveQueue.Count() == before + 1; }));
    EXPECT_EQ(Queued(before), InPacket("hello"));
    ASSERT_TRUE(net.SendToAll("back", 4));
    ASSERT_TRUE(host.events.WaitFor(PeerEvent::Received, 2)) << "its own hello, then ours";
    EXPECT_TRUE(host.Got(PeerEvent::Received, me, "back"));

    net.CloseDirectPlay();
    // CloseDirectPlay releases the peer object shared by all kvrCNetwork calls.
    EXPECT_EQ(kvrCNetwork::Peer(), nullptr);
    EXPECT_TRUE(host.events.WaitFor(PeerEvent::PlayerDestroyed));
    net.CloseDirectPlay();  // a second time does nothing
  }

  TestPeer host;
  ASSERT_EQ(host.Host(kvrCNetwork::kApplicationId), PeerResult::Ok);
  ASSERT_TRUE(net.InitDirectPlay());
  ASSERT_TRUE(net.ConnectToHost("127.0.0.1", host.Port()));
  // A joiner also notices when the host goes away.
  host.session->Close();
  EXPECT_TRUE(WaitUntil([] { return kvrCNetwork::HasPeerLeft(); }));
  EXPECT_TRUE(LogLines().empty());
}

TEST_F(NetworkTest, APeerOfAnotherProgramIsRefusedEitherWay) {
  TestPeer stranger;
  ASSERT_EQ(stranger.Host(kStranger), PeerResult::Ok);
  ASSERT_TRUE(net.InitDirectPlay());
  // Connecting to a host of another program fails like any refused connection.
  EXPECT_FALSE(net.ConnectToHost("127.0.0.1", stranger.Port()));
  EXPECT_EQ(LogLines(), std::vector<std::string>{"ERROR!! Connect. 接続に失敗しました！"});
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].text, "ホストへの接続に失敗しました!");
  EXPECT_EQ(boxes.shown[0].caption, "ERROR!!");
  EXPECT_EQ(boxes.shown[0].icon, plat::BoxIcon::Warning);
  EXPECT_EQ(stranger.events.Entries().size(), 1u) << "the stranger saw no player join";

  net.CloseDirectPlay();
  ASSERT_TRUE(net.InitDirectPlay());
  ASSERT_TRUE(net.HostSession(0));
  const std::uint16_t port = kvrCNetwork::Peer()->BoundPort();
  TestPeer intruder;
  // The host refuses a joiner with the wrong application id.
  EXPECT_NE(intruder.Join(port, kStranger), PeerResult::Ok);
  TestPeer friendly;
  ASSERT_EQ(friendly.Join(port, kvrCNetwork::kApplicationId), PeerResult::Ok);
  const std::size_t before = ReceiveQueue.Count();
  ASSERT_EQ(friendly.Send("ok"), PeerResult::Ok);
  ASSERT_TRUE(WaitUntil([&] { return ReceiveQueue.Count() == before + 1; }));
  // HasPeerLeft is set only for peers that had joined.
  EXPECT_FALSE(kvrCNetwork::HasPeerLeft()) << "the intruder never joined, so it never left";
}

TEST_F(NetworkTest, BrokenFramesCostOnlyTheirSender) {
  // A valid Data frame whose first 60 bytes make the cut-short row.
  const Bytes message(122, 0x33);
  const Bytes data = Encode(plat::FrameKind::Data, {}, message);
  // One payload byte more than a packet holds.
  const Bytes oversized = Encode(plat::FrameKind::Data, {}, Bytes(sizeof(NetPacket) + 1, 0x44));
  struct Row {
    std::string name;
    Bytes bytes;
    bool hangUp;  // the peer itself ends the stream
  } rows[] = {
      {"a message longer than the packet", oversized, false},
      {"a length of 4 GiB", {0xFF, 0xFF, 0xFF, 0xFF, 5, 0, 0, 0, 0}, false},
      {"a frame cut short", Bytes(data.begin(), data.begin() + 60), true},
  };
  // Each row hosts a fresh session, gets a probe through the handshake with the right application
  // id, then sends its broken bytes.
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    ASSERT_TRUE(net.InitDirectPlay());
    ASSERT_TRUE(net.HostSession(0));
    const std::uint16_t port = kvrCNetwork::Peer()->BoundPort();
    const std::size_t before = ReceiveQueue.Count();
    kvrtest::LoopbackProbe probe;
    ASSERT_TRUE(probe.Connect(port));
    ASSERT_TRUE(probe.Write(Encode(plat::FrameKind::Hello, kvrCNetwork::kApplicationId)));
    ASSERT_TRUE(probe.ReadAtLeast(kWelcomeSize, kProbeWait));
    (void)probe.Write(r.bytes);  // the host may hang up before it has all of them
    // A frame cut short leaves the host waiting for the rest, so the probe hangs up itself; in the
    // other rows the host must be the one to close.
    if (r.hangUp)
      probe.Close();
    else
      EXPECT_TRUE(probe.WaitForClose(kProbeWait)) << "the host hung up";
    // Either way the host treats the probe as a peer that left and stores none of its bytes.
    EXPECT_TRUE(WaitUntil([] { return kvrCNetwork::HasPeerLeft(); }));
    EXPECT_EQ(ReceiveQueue.Count(), before);

    // The same host still admits and hears a proper peer after dropping the bad one.
    TestPeer good;
    ASSERT_EQ(good.Join(port, kvrCNetwork::kApplicationId), PeerResult::Ok);
    ASSERT_EQ(good.Send(std::string(message.begin(), message.end())), PeerResult::Ok);
    ASSERT_TRUE(WaitUntil([&] { return ReceiveQueue.Count() == before + 1; }));
    net.CloseDirectPlay();
  }
  // Broken frames cost the sender its connection but write nothing to the log.
  EXPECT_TRUE(LogLines().empty());
}

// Stand-ins that fail where a row asks them to.
struct StubAddress : plat::PeerAddress {
  // Each flag makes one setter fail; otherwise the call goes on to the real PeerAddress behaviour.
  bool failTransport = false;
  bool failPort = false;
  bool failDuplicate = false;
  // When set, receives each host name exactly as ConnectToHost passed it.
  std::u16string* lastName = nullptr;
  bool SetTransport(plat::Transport t) override { return !failTransport && PeerAddress::SetTransport(t); }
  bool SetPort(std::uint32_t port) override { return !failPort && PeerAddress::SetPort(port); }
  bool SetHostName(std::u16string_view name) override {
    if (lastName) *lastName = name;
    return PeerAddress::SetHostName(name);
  }
  std::unique_ptr<PeerAddress> Duplicate() const override {
    if (failDuplicate) return nullptr;
    // Copying *this carries the flags and the lastName pointer into the copy, so a copy fails and
    // records names as its original does.
    return std::make_unique<StubAddress>(*this);
  }
};

// Returns the results its StubNetwork set and counts Close calls and destruction through pointers
// into that network; it never sends and knows no player.
struct StubSession : plat::PeerSession {
  bool initializeOk = true;
  PeerResult hostResult = PeerResult::Ok;
  PeerResult connectResult = PeerResult::Ok;
  int* closes = nullptr;
  int* destroyed = nullptr;
  // `destroyed` must point somewhere before the session dies; CreatePeer sets it on every session
  // it makes.
  ~StubSession() override { ++*destroyed; }
  bool Initialize(plat::PeerHandler, void*, const plat::PeerSettings&) override { return initializeOk; }
  PeerResult Host(const plat::SessionDesc&, const plat::PeerAddress&) override { return hostResult; }
  PeerResult Connect(const plat::SessionDesc&, const plat::PeerAddress&, const plat::PeerAddress&) override {
    return connectResult;
  }
  PeerResult SendToAll(const void*, std::size_t) override { return PeerResult::NoConnection; }
  PeerResult PeerInfo(plat::PlayerId, plat::PlayerInfo*) const override { return PeerResult::NoSuchPlayer; }
  void Close() override { ++*closes; }
  std::uint16_t BoundPort() const override { return 0; }
  std::size_t PeakQueuedBytes() const override { return 0; }
};

struct StubNetwork : plat::PeerNetwork {
  // With realPeer set, sessions are real TCP ones while addresses still come from the stub, so a
  // send can fail for real reasons.
  bool realPeer = false;
  bool noPeer = false;
  bool noAddress = false;
  bool initializeOk = true;
  PeerResult hostResult = PeerResult::Ok;
  PeerResult connectResult = PeerResult::Ok;
  StubAddress address;  // what each made address copies
  int closes = 0;
  int destroyed = 0;
  std::unique_ptr<plat::PeerSession> CreatePeer() override {
    if (noPeer) return nullptr;
    if (realPeer) return plat::TcpPeerNetwork().CreatePeer();
    auto made = std::make_unique<StubSession>();
    made->initializeOk = initializeOk;
    made->hostResult = hostResult;
    made->connectResult = connectResult;
    made->closes = &closes;
    made->destroyed = &destroyed;
    return made;
  }
  std::unique_ptr<plat::PeerAddress> CreateAddress() override {
    if (noAddress) return nullptr;
    return std::make_unique<StubAddress>(address);
  }
};

// Every row sets up one failure, runs an action that must report it, then closes; each must add
// exactly one log line and show one warning box.
TEST_F(NetworkTest, EveryFailureIsOneLogLineAndOneWarningBox) {
  const char* const initBox = "DirectPlayの初期化に失敗しました！";
  const char* const connectBox = "ホストへの接続に失敗しました！";
  const std::string longName(128, 'a');
  struct Row {
    std::string name;
    std::function<void(StubNetwork&)> setUp;
    std::function<bool(kvrCNetwork&)> act;  // false: the operation failed
    std::string line;
    std::string box;
  } rows[] = {
      {"no peer object", [](StubNetwork& n) { n.noPeer = true; },
       [](kvrCNetwork& k) { return k.InitDirectPlay(); },
       "ERROR!! CoCreateInstance. DirectPlay8PeerObjectの作成に失敗しました！", initBox},
      {"the peer will not start", [](StubNetwork& n) { n.initializeOk = false; },
       [](kvrCNetwork& k) { return k.InitDirectPlay(); },
       "ERROR!! Initialize. DirectPlay8PeerObjectの初期化に失敗しました！", initBox},
      {"no address object", [](StubNetwork& n) { n.noAddress = true; },
       [](kvrCNetwork& k) { return k.InitDirectPlay(); },
       "ERROR!! CoCreateInstance. IDirectPlay8Addressの初期化に失敗しました！", initBox},
      {"no TCP/IP", [](StubNetwork& n) { n.address.failTransport = true; },
       [](kvrCNetwork& k) { return k.InitDirectPlay(); },
       "ERROR!! SetSP. サービスプロバイダの列挙に失敗しました！", initBox},
      {"hosting refused", [](StubNetwork& n) { n.hostResult = PeerResult::Failed; },
       [](kvrCNetwork& k) { return k.InitDirectPlay() && k.HostSession(2302); },
       "ERROR!! Host. ホストの作成に失敗しました！", "ホストの立ち上げに失敗しました！"},
      {"hosting before InitDirectPlay", [](StubNetwork&) {},
       [](kvrCNetwork& k) { return k.HostSession(2302); }, "ERROR!! Host. ホストの作成に失敗しました！",
       "ホストの立ち上げに失敗しました！"},
      {"no copy of the address", [](StubNetwork& n) { n.address.failDuplicate = true; },
       [](kvrCNetwork& k) { return k.InitDirectPlay() && k.ConnectToHost("127.0.0.1", 2302); },
       "ERROR!! Duplicate.", connectBox},
      {"connecting before InitDirectPlay", [](StubNetwork&) {},
       [](kvrCNetwork& k) { return k.ConnectToHost("127.0.0.1", 2302); }, "ERROR!! Duplicate.", connectBox},
      {"a host name of 128 characters", [](StubNetwork&) {},
       [&](kvrCNetwork& k) { return k.InitDirectPlay() && k.ConnectToHost(longName.c_str(), 2302); },
       "ERROR!! AddComponent. IPアドレスの設定に失敗しました！", connectBox},
      {"a host name in Japanese", [](StubNetwork&) {},
       [](kvrCNetwork& k) { return k.InitDirectPlay() && k.ConnectToHost("対戦ホスト", 2302); },
       "ERROR!! AddComponent. IPアドレスの設定に失敗しました！", connectBox},
      {"no host name", [](StubNetwork&) {},
       [](kvrCNetwork& k) { return k.InitDirectPlay() && k.ConnectToHost(nullptr, 2302); },
       "ERROR!! AddComponent. IPアドレスの設定に失敗しました！", connectBox},
      {"the port refused", [](StubNetwork& n) { n.address.failPort = true; },
       [](kvrCNetwork& k) { return k.InitDirectPlay() && k.ConnectToHost("127.0.0.1", 2302); },
       "ERROR!! AddComponent. portの設定に失敗しました！", connectBox},
      {"the connection failed", [](StubNetwork& n) { n.connectResult = PeerResult::NoConnection; },
       [](kvrCNetwork& k) { return k.InitDirectPlay() && k.ConnectToHost("127.0.0.1", 2302); },
       "ERROR!! Connect. 接続に失敗しました！", "ホストへの接続に失敗しました!"},
      {"sending before InitDirectPlay", [](StubNetwork&) {},
       [](kvrCNetwork& k) { return k.SendToAll("x", 1); }, "ERROR!! Send. メッセージの送信に失敗しました！",
       "送信失敗！"},
      {"sending outside a session", [](StubNetwork& n) { n.realPeer = true; },
       [](kvrCNetwork& k) { return k.InitDirectPlay() && k.SendToAll("x", 1); },
       "ERROR!! Send. メッセージの送信に失敗しました！", "送信失敗！"},
      {"sending more than a packet", [](StubNetwork& n) { n.realPeer = true; },
       [](kvrCNetwork& k) {
         // Static because the captureless lambda cannot hold a buffer, and the pointer must stay
         // valid during the send.
         static const Bytes tooLong(sizeof(NetPacket) + 1, 1);
         // Hosting first means the send fails only for its length, not for lack of a session.
         return k.InitDirectPlay() && k.HostSession(0) &&
                k.SendToAll(tooLong.data(), static_cast<std::uint32_t>(tooLong.size()));
       },
       "ERROR!! Send. メッセージの送信に失敗しました！", "送信失敗！"},
  };
  // The log keeps growing across rows, so each row is checked as one line past the count the
  // previous row left.
  std::size_t seen = 0;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    StubNetwork stub;
    r.setUp(stub);
    // Installed per row; CloseDirectPlay below runs before `use` and `stub` go away, so the
    // session is destroyed while the stub's counters still exist.
    plat::ScopedPeerNetwork use(&stub);
    // Boxes are cleared per row so each row must show exactly one of its own.
    boxes.shown.clear();
    EXPECT_FALSE(r.act(net));
    net.CloseDirectPlay();
    const std::vector<std::string> lines = LogLines();
    ASSERT_EQ(lines.size(), seen + 1);
    EXPECT_EQ(lines.back(), r.line);
    seen = lines.size();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, r.box);
    EXPECT_EQ(boxes.shown[0].caption, "ERROR!!");
    EXPECT_EQ(boxes.shown[0].icon, plat::BoxIcon::Warning);
  }
}

// 123 characters plus ".lan" make 127, which reaches the address whole, while the 128-character
// row of the failure test fails at AddComponent.
TEST_F(NetworkTest, HostNamesUpTo127CharactersReachTheAddressWhole) {
  std::u16string seen;
  StubNetwork stub;
  stub.address.lastName = &seen;
  stub.address.failPort = true;  // stop before anything is looked up
  plat::ScopedPeerNetwork use(&stub);
  ASSERT_TRUE(net.InitDirectPlay());
  const std::string name = std::string(123, 'h') + ".lan";
  EXPECT_FALSE(net.ConnectToHost(name.c_str(), 2302));
  // Each ASCII byte widened to one UTF-16 unit is what the address must have been given.
  EXPECT_EQ(seen, std::u16string(name.begin(), name.end()));
  EXPECT_EQ(LogLines(), std::vector<std::string>{"ERROR!! AddComponent. portの設定に失敗しました！"});
  net.CloseDirectPlay();  // while the stand-in network is still there
}

// InitDirectPlay failing at the address step keeps the peer object; only CloseDirectPlay closes
// and destroys it, and only once.
TEST_F(NetworkTest, AFailedInitLeavesItsObjectsUntilCloseReleasesThem) {
  StubNetwork stub;
  stub.noAddress = true;
  plat::ScopedPeerNetwork use(&stub);
  EXPECT_FALSE(net.InitDirectPlay());
  EXPECT_NE(kvrCNetwork::Peer(), nullptr);
  EXPECT_EQ(stub.closes, 0);
  net.CloseDirectPlay();
  EXPECT_EQ(kvrCNetwork::Peer(), nullptr);
  EXPECT_EQ(stub.closes, 1);
  EXPECT_EQ(stub.destroyed, 1);
  net.CloseDirectPlay();
  EXPECT_EQ(stub.closes, 1);

  stub.noAddress = false;
  {
    // A kvrCNetwork destroyed while its peer is open closes it, and Peer() goes back to null for
    // every instance.
    kvrCNetwork other;
    ASSERT_TRUE(other.InitDirectPlay());
  }
  EXPECT_EQ(stub.closes, 2) << "the destructor closes";
  EXPECT_EQ(kvrCNetwork::Peer(), nullptr);
}

// The handler is called directly, with a null context and hand-made events, to check its filter
// without a network.
TEST_F(NetworkTest, TheHandlerKeepsOnlyOtherPlayersMessagesThatFitAPacket) {
  ASSERT_TRUE(net.InitDirectPlay());
  ASSERT_TRUE(net.HostSession(0));
  const plat::PlayerId local = kvrCNetwork::LocalPlayerId();
  // Any id other than the local player's counts as another player.
  const plat::PlayerId other = local + 1;
  const Bytes full(sizeof(NetPacket), 0x77);
  const Bytes over(sizeof(NetPacket) + 1, 0x78);
  struct Row {
    std::string name;
    plat::PlayerId from;
    const Bytes* message;
    bool kept;
  } rows[] = {
      {"a whole packet", other, &full, true},
      {"one byte more", other, &over, false},
      {"the local player's own", local, &full, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const std::size_t before = ReceiveQueue.Count();
    // The handler answers Ok whether it keeps the message or drops it.
    EXPECT_EQ(kvrCNetwork::DirectPlayMessageHandler(nullptr, PeerEvent::Received,
                                                    {r.from, r.message->data(), r.message->size()}),
              PeerResult::Ok);
    ASSERT_EQ(ReceiveQueue.Count(), before + (r.kept ? 1 : 0));
    if (r.kept) {
      EXPECT_EQ(Queued(before), *r.message);
    }
  }

  // PlayerCreated for a player the session cannot describe returns NoSuchPlayer and writes one log
  // line, without a box.
  EXPECT_EQ(kvrCNetwork::DirectPlayMessageHandler(nullptr, PeerEvent::PlayerCreated, {other}),
            PeerResult::NoSuchPlayer);
  EXPECT_EQ(LogLines(), std::vector<std::string>{"ERROR!! DirectPlayMessageHandler."});
  EXPECT_TRUE(boxes.shown.empty());
}

// Written once per run of dropped messages, not once per message.
const char kOverflowLine[] = "ERROR!! ReceiveQueue. 受信キューが一杯のためメッセージを破棄しました！";

// Takes every packet out of the program's queue, oldest first.
std::vector<NetPacket> Drain() {
  std::vector<NetPacket> all;
  NetPacket packet;
  while (ReceiveQueue.Take(&packet)) all.push_back(packet);
  return all;
}

TEST_F(NetworkTest, AFullQueueDropsWithOneLineARunAndTakingMakesRoom) {
  using Result = CReceiveQueue::AppendResult;
  CReceiveQueue queue;
  for (std::size_t i = 0; i < CReceiveQueue::kMaxPackets; ++i) {
    // Each packet carries its index low byte first, so order can be checked later.
    const std::uint8_t bytes[2] = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i >> 8)};
    ASSERT_EQ(queue.Append(bytes, 2), Result::Stored);
  }
  const std::uint8_t byte = 0xEE;
  // Three drops in one run cost one log line.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(queue.Append(&byte, 1), Result::Full);
  EXPECT_EQ(LogLines(), std::vector<std::string>{kOverflowLine});
  EXPECT_EQ(queue.Count(), CReceiveQueue::kMaxPackets);

  NetPacket packet;
  // Taking two packets makes room for two more.
  ASSERT_TRUE(queue.Take(&packet));
  EXPECT_EQ(packet.bytes[0], 0);
  ASSERT_TRUE(queue.Take(&packet));
  EXPECT_EQ(packet.bytes[0], 1) << "oldest first";
  EXPECT_EQ(queue.Append(&byte, 1), Result::Stored);
  // After two takes the count is kMaxPackets - 2, so the new packet sits at that index.
  ASSERT_TRUE(queue.CopyPacket(CReceiveQueue::kMaxPackets - 2, &packet));
  EXPECT_EQ(packet.bytes[0], 0xEE);
  EXPECT_EQ(queue.Append(&byte, 1), Result::Stored);
  // The store in between ended the earlier run, so this drop starts a new one with a second line.
  EXPECT_EQ(queue.Append(&byte, 1), Result::Full);
  EXPECT_EQ(LogLines().size(), 2u) << "a new run of drops, a new line";

  // A null message and an overlong one are TooLong rather than Full, and TooLong writes no line.
  EXPECT_EQ(queue.Append(nullptr, 2), Result::TooLong);
  EXPECT_EQ(CReceiveQueue().Append(&byte, sizeof(NetPacket) + 1), Result::TooLong);
  EXPECT_EQ(LogLines().size(), 2u);
  EXPECT_FALSE(CReceiveQueue().Take(&packet));
}

TEST_F(NetworkTest, APeerThatFloodsIsLetGoAndTheOthersGoOnTalking) {
  // Empties the shared queue so the count and order of kept packets can be checked exactly.
  Drain();
  ASSERT_TRUE(net.InitDirectPlay());
  ASSERT_TRUE(net.HostSession(0));
  const std::uint16_t port = kvrCNetwork::Peer()->BoundPort();
  TestPeer other;
  ASSERT_EQ(other.Join(port, kvrCNetwork::kApplicationId), PeerResult::Ok);

  kvrtest::LoopbackProbe flooder;
  ASSERT_TRUE(flooder.Connect(port));
  ASSERT_TRUE(flooder.Write(Encode(plat::FrameKind::Hello, kvrCNetwork::kApplicationId)));
  ASSERT_TRUE(flooder.ReadAtLeast(kWelcomeSize, kProbeWait));
  Bytes flood;
  // Three times what the queue holds, each frame carrying its index low byte first.
  for (int i = 0; i < 3 * static_cast<int>(CReceiveQueue::kMaxPackets); ++i) {
    const Bytes one =
        Encode(plat::FrameKind::Data, {}, {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i >> 8)});
    flood.insert(flood.end(), one.begin(), one.end());
  }
  (void)flooder.Write(flood);  // the host may hang up before it has all of it
  // Once the queue overflows the host closes the flooder's connection.
  EXPECT_TRUE(flooder.WaitForClose(kProbeWait)) << "the flooder was let go";
  EXPECT_TRUE(WaitUntil([] { return kvrCNetwork::HasPeerLeft(); }));
  // One overflow line covers the whole flood.
  EXPECT_EQ(LogLines(), std::vector<std::string>{kOverflowLine});

  // The other peer is still in the session, both ways.
  ASSERT_TRUE(net.SendToAll("later", 5));
  EXPECT_TRUE(
      WaitUntil([&] { return other.Got(PeerEvent::Received, kvrCNetwork::LocalPlayerId(), "later"); }));
  // The first kMaxPackets frames were kept and the rest dropped.
  const std::vector<NetPacket> kept = Drain();
  ASSERT_EQ(kept.size(), CReceiveQueue::kMaxPackets);
  for (std::size_t i = 0; i < kept.size(); ++i) {
    ASSERT_EQ(kept[i].bytes[0] | kept[i].bytes[1] << 8, static_cast<int>(i)) << "in order of arrival";
  }
  ASSERT_EQ(other.Send("after"), PeerResult::Ok);
  // The queue was drained just before, so the new message is its only packet.
  ASSERT_TRUE(WaitUntil([] { return ReceiveQueue.Count() == 1; }));
  EXPECT_EQ(Queued(0), InPacket("after"));
  EXPECT_EQ(LogLines().size(), 1u);
  EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(NetworkTest, ASecondSessionStartsAsTheFirstDid) {
  ASSERT_TRUE(net.InitDirectPlay());
  ASSERT_TRUE(net.HostSession(0));
  TestPeer joiner;
  ASSERT_EQ(joiner.Join(kvrCNetwork::Peer()->BoundPort(), kvrCNetwork::kApplicationId), PeerResult::Ok);
  ASSERT_TRUE(WaitUntil([] { return kvrCNetwork::IsConnected(); }));
  joiner.session->Close();
  ASSERT_TRUE(WaitUntil([] { return kvrCNetwork::HasPeerLeft(); }));
  net.CloseDirectPlay();
  // Closing resets host, connected and the local player id.
  EXPECT_FALSE(kvrCNetwork::IsHost());
  EXPECT_FALSE(kvrCNetwork::IsConnected());
  EXPECT_EQ(kvrCNetwork::LocalPlayerId(), 0u);

  ASSERT_TRUE(net.InitDirectPlay());
  EXPECT_FALSE(kvrCNetwork::IsHost());
  EXPECT_FALSE(kvrCNetwork::IsConnected());
  // InitDirectPlay also clears HasPeerLeft left set by the first session.
  EXPECT_FALSE(kvrCNetwork::HasPeerLeft());
  EXPECT_EQ(kvrCNetwork::LocalPlayerId(), 0u);
  TestPeer host;
  ASSERT_EQ(host.Host(kvrCNetwork::kApplicationId), PeerResult::Ok);
  ASSERT_TRUE(net.ConnectToHost("127.0.0.1", host.Port()));
  EXPECT_FALSE(kvrCNetwork::IsHost()) << "a joiner, now";
  // As a joiner the local player gets its own id, not the host's.
  EXPECT_NE(kvrCNetwork::LocalPlayerId(), host.LocalId());
  EXPECT_TRUE(LogLines().empty());
}

}  // namespace
