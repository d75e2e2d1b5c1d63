/*
 * Tests the sound layer that plays wave and MIDI segments through SDL. The fixture writes three
 * tones, a MIDI chord and a file that is not sound, then opens players and loads segments through
 * one loader made on the first Load. Loading succeeds only after some player has opened the shared
 * device, and each player holds one segment at a time on its own channel. Later tests read the
 * mixed output from a raw file to tell silence from sound, and one test checks that a device
 * failure is reported once in SDL's words.
 */
#include "platform/sound/mixer_sound.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "platform/native_failure.h"
#include "tests/support/disk_audio.h"
#include "tests/support/midi_builder.h"
#include "tests/support/temp_folder.h"
#include "tools/soundgen/midi_file.h"
#include "tools/soundgen/pieces.h"
#include "tools/soundgen/wave_file.h"

namespace {

// A tone long enough that nothing this test does outlasts it.
void WriteTone(const std::string& path, double seconds, double hz) {
  // The sample count is the length times the rate, so 60 seconds gives 1,323,000 samples and the
  // 0.01 second blip only 220.
  std::vector<std::int16_t> samples(static_cast<std::size_t>(seconds * 22050));
  for (std::size_t i = 0; i < samples.size(); ++i) {
    // 6.283185307 is two pi, so sample i has phase 2π·hz·i/22050; an amplitude of 12000 stays well
    // inside the 16-bit range.
    samples[i] =
        static_cast<std::int16_t>(12000 * std::sin(6.283185307 * hz * static_cast<double>(i) / 22050));
  }
  // The header's rate must be the same 22050 used above, or the tone would play at a different
  // pitch and length.
  const std::vector<std::uint8_t> bytes = soundgen::WaveFile(samples, 22050);
  kvrtest::WriteFileBytes(path, std::string(bytes.begin(), bytes.end()));
}

// One long loud piano chord.
void WriteChord(const std::string& path) {
  soundgen::MidiTrack t;
  t.Tempo(0, 120);
  t.Program(0, 0, 0);
  // Keys 60, 64 and 67 form a C major triad, so three notes sound together.
  for (int key : {60, 64, 67}) t.Note(0, 480 * 60, 0, key, 120);
  const std::vector<std::uint8_t> bytes = soundgen::MidiFile({t}, 480, 480 * 60);
  kvrtest::WriteFileBytes(path, std::string(bytes.begin(), bytes.end()));
}

struct MixerFixture : ::testing::Test {
  // Overwrite is 0, so a driver already chosen in the environment is kept; otherwise the dummy
  // driver lets the tests run without audio hardware.
  MixerFixture() {
    ::setenv("SDL_AUDIODRIVER", "dummy", 0);
    WriteTone("a.wav", 60, 440);
    WriteTone("b.wav", 60, 660);
    WriteTone("blip.wav", 0.01, 880);
    WriteChord("c.mid");
    kvrtest::WriteFileBytes("text.wav", "not a sound at all");
  }
  // EXPECT rather than ASSERT, so a player that failed to open is still returned and the test goes
  // on to report more.
  std::unique_ptr<plat::SoundPlayer> OpenPlayer() {
    auto p = sound.CreatePlayer();
    EXPECT_TRUE(p->Open());
    return p;
  }
  // The loader is made on first use and its search folder set once; the same loader then serves
  // every later Load in the test.
  std::unique_ptr<plat::SoundSegment> Load(const char* name) {
    if (!loader) {
      loader = sound.CreateLoader();
      EXPECT_TRUE(loader->SetSearchFolder(dir.Path()));
    }
    return loader->Load(name);
  }
  kvrtest::TempFolder dir;
  plat::MixerSound sound;
  // Members are destroyed in reverse order, so the loader goes before the MixerSound that made it,
  // and the folder goes last.
  std::unique_ptr<plat::SoundLoader> loader;
};

// Every MIDI test below depends on this sound font file existing.
TEST(MixerSound, TheNamedSoundFontIsInstalled) {
  EXPECT_TRUE(std::filesystem::is_regular_file(plat::kGeneralMidiSoundFont)) << plat::kGeneralMidiSoundFont;
}

TEST_F(MixerFixture, WaveAndMidiPlayAndANewSegmentReplacesTheLastOne) {
  auto player = OpenPlayer();
  auto wave = Load("a.wav");
  auto midi = Load("c.mid");
  ASSERT_TRUE(wave && midi);
  EXPECT_FALSE(wave->MarkStandardMidi());
  EXPECT_TRUE(midi->MarkStandardMidi());
  EXPECT_TRUE(player->Download(*wave));
  EXPECT_TRUE(player->Download(*midi));
  EXPECT_FALSE(player->IsPlaying(*wave));

  // The returned state points back at the segment it plays.
  auto state = player->Play(*wave, nullptr);
  ASSERT_TRUE(state);
  EXPECT_EQ(state->Segment(), wave.get());
  EXPECT_TRUE(player->IsPlaying(*wave));
  EXPECT_FALSE(player->IsPlaying(*midi));

  ASSERT_TRUE(player->Play(*midi, nullptr));
  EXPECT_FALSE(player->IsPlaying(*wave));
  EXPECT_TRUE(player->IsPlaying(*midi));

  // Passing the default path plays like passing null.
  ASSERT_TRUE(player->Play(*wave, player->DefaultPath()));
  EXPECT_FALSE(player->IsPlaying(*midi));
  EXPECT_TRUE(player->IsPlaying(*wave));

  EXPECT_TRUE(player->Stop(*wave));
  EXPECT_FALSE(player->IsPlaying(*wave));
  ASSERT_TRUE(player->Play(*midi, nullptr));
  EXPECT_TRUE(player->StopAll());
  EXPECT_FALSE(player->IsPlaying(*midi));
}

TEST_F(MixerFixture, EachPlayerHasItsOwnChannelOnOneSharedDevice) {
  auto effects = OpenPlayer();
  auto music = OpenPlayer();
  auto a = Load("a.wav");
  auto b = Load("b.wav");
  auto c = Load("c.mid");
  ASSERT_TRUE(a && b && c);
  ASSERT_TRUE(music->Play(*c, nullptr));
  ASSERT_TRUE(effects->Play(*a, nullptr));
  ASSERT_TRUE(effects->Play(*b, nullptr));
  EXPECT_FALSE(effects->IsPlaying(*a));
  EXPECT_TRUE(effects->IsPlaying(*b));
  EXPECT_TRUE(music->IsPlaying(*c)) << "an effect must not cut off the music";
  EXPECT_FALSE(music->IsPlaying(*b)) << "another player's sound is not this one's";
  EXPECT_FALSE(effects->IsPlaying(*c));

  // The same wave on both players plays twice, once on each channel.
  ASSERT_TRUE(music->Play(*b, nullptr));
  EXPECT_TRUE(music->IsPlaying(*b));
  EXPECT_TRUE(effects->IsPlaying(*b));

  // Leaving the device does not close it under the player still using it.
  music->Close();
  // Closing one player leaves the shared device open for the other, but the closed player cannot
  // be used or reopened.
  EXPECT_TRUE(effects->IsPlaying(*b));
  EXPECT_FALSE(music->Play(*a, nullptr)) << "a closed player stays closed";
  EXPECT_FALSE(music->Open());
}

TEST_F(MixerFixture, ASoundThatEndsIsNoLongerPlaying) {
  auto player = OpenPlayer();
  auto blip = Load("blip.wav");
  ASSERT_TRUE(blip);
  ASSERT_TRUE(player->Play(*blip, nullptr));
  bool ended = false;
  // Polls up to 2000 times, 5 ms apart, so the test waits at most about ten seconds for the
  // 220-sample blip to end.
  for (int i = 0; i < 2000 && !ended; ++i) {
    ended = !player->IsPlaying(*blip);
    if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_TRUE(ended);
  ASSERT_TRUE(player->Play(*blip, nullptr)) << "an ended sound starts again";
}

TEST_F(MixerFixture, ExtraPathsBelongToTheirPlayer) {
  auto one = OpenPlayer();
  auto two = OpenPlayer();
  auto a = Load("a.wav");
  auto b = Load("b.wav");
  std::unique_ptr<plat::SoundPath> path = one->CreatePath();
  ASSERT_TRUE(path);
  EXPECT_FALSE(two->Play(*a, path.get()));
  ASSERT_TRUE(one->Play(*a, path.get()));
  EXPECT_TRUE(one->IsPlaying(*a));
  ASSERT_TRUE(one->Play(*b, nullptr));
  EXPECT_FALSE(one->IsPlaying(*a)) << "a new segment replaces the old one on every path";
  EXPECT_TRUE(one->IsPlaying(*b));
  // Only a tempo of 1.0 is accepted here.
  EXPECT_TRUE(one->SetMasterVolume(-600));
  EXPECT_TRUE(one->SetMasterTempo(1.0f));
  EXPECT_FALSE(one->SetMasterTempo(1.5f));
  // The player goes first, so the path is released after its owner.
  one.reset();
  path.reset();  // outliving its player is allowed
}

TEST_F(MixerFixture, ReleasingAPlayingSegmentStopsIt) {
  auto player = OpenPlayer();
  auto a = Load("a.wav");
  auto c = Load("c.mid");
  ASSERT_TRUE(player->Play(*c, nullptr));
  // Releasing a segment while it plays stops it, and loading the same file again gives a new
  // segment that is not yet playing.
  c.reset();
  ASSERT_TRUE(player->Play(*a, nullptr));
  a.reset();
  auto again = Load("c.mid");
  ASSERT_TRUE(again);
  EXPECT_FALSE(player->IsPlaying(*again));
  ASSERT_TRUE(player->Play(*again, nullptr));
  EXPECT_TRUE(player->IsPlaying(*again));

  // A segment kept after every player has left the device is still released safely.
  auto wave = Load("b.wav");
  // The player leaves the device before the segments it played are released.
  player.reset();
  again.reset();
  wave.reset();
}

// A device that cannot be opened is told once, in SDL's words, however often players ask.
TEST(MixerSound, ADeviceThatCannotOpenSaysWhyOnce) {
  // Clears the once-only record, so an earlier test's report cannot hide this one.
  plat::ForgetReportedFailures();
  const char* before = std::getenv("SDL_AUDIODRIVER");
  // The value is copied because setenv may invalidate the pointer getenv returned.
  const std::string kept = before ? before : "";
  ::setenv("SDL_AUDIODRIVER", "no_such_driver", 1);
  // Made after the variable is set, so SDL reads the bad driver name when the device is opened.
  plat::MixerSound sound;
  ::testing::internal::CaptureStderr();
  // Three failed opens must still produce only one line.
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(sound.CreatePlayer()->Open());
  const std::string said = ::testing::internal::GetCapturedStderr();
  if (before) {
    ::setenv("SDL_AUDIODRIVER", kept.c_str(), 1);
  } else {
    ::unsetenv("SDL_AUDIODRIVER");
  }
  // rfind at position 0 returns 0 only when the text starts with the prefix.
  EXPECT_EQ(said.rfind("SDL_InitSubSystem(SDL_INIT_AUDIO) failed: ", 0), 0u) << said;
  EXPECT_NE(said.find("no_such_driver"), std::string::npos) << "SDL's own reason names the driver: " << said;
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
}

TEST_F(MixerFixture, LoadingNeedsAnOpenDeviceAndAWaveOrMidiFile) {
  EXPECT_FALSE(Load("a.wav")) << "nothing can be decoded before a player opens the device";
  auto player = OpenPlayer();
  EXPECT_TRUE(Load("a.wav"));
  EXPECT_FALSE(Load("missing.wav"));
  EXPECT_FALSE(Load("text.wav"));
  EXPECT_FALSE(loader->SetSearchFolder(dir.Path() + "/nowhere"));

  // This player was never opened, so every call fails and it has no default path, even though
  // another player opened the device.
  auto closed = sound.CreatePlayer();
  auto a = Load("a.wav");
  EXPECT_FALSE(closed->Play(*a, nullptr)) << "a player that was never opened";
  EXPECT_FALSE(closed->IsPlaying(*a));
  EXPECT_FALSE(closed->Download(*a));
  EXPECT_FALSE(closed->StopAll());
  EXPECT_FALSE(closed->CreatePath());
  EXPECT_EQ(closed->DefaultPath(), nullptr);
}

TEST_F(MixerFixture, DiskOutputIsSilentUntilAPieceAndAudibleWhileItPlays) {
  kvrtest::DiskAudio disk(dir.Path() + "/out.raw");
  auto player = OpenPlayer();
  auto midi = Load("c.mid");
  auto wave = Load("a.wav");
  ASSERT_TRUE(midi && wave);

  // The first 0.2 seconds of output, mixed before anything plays, must hold only zeros.
  ASSERT_TRUE(disk.WaitForMore(0, kvrtest::OutputBytes(0.2)));
  EXPECT_EQ(disk.PeakAfter(0), 0);

  std::size_t from = disk.Size();
  ASSERT_TRUE(player->Play(*midi, nullptr));
  ASSERT_TRUE(disk.WaitForMore(from, kvrtest::OutputBytes(0.8)));
  EXPECT_GT(disk.PeakAfter(from), 2000);
  EXPECT_TRUE(player->IsPlaying(*midi));

  // At the quietest master volume a playing wave is not heard.
  EXPECT_TRUE(player->SetMasterVolume(-10000));
  ASSERT_TRUE(player->Play(*wave, nullptr));
  // Skips 0.2 seconds, since output mixed at the old volume may still be on its way to the file.
  from = disk.Size() + kvrtest::OutputBytes(0.2);  // past what was mixed before
  ASSERT_TRUE(disk.WaitForMore(from, kvrtest::OutputBytes(0.3)));
  EXPECT_EQ(disk.PeakAfter(from), 0);
  EXPECT_TRUE(player->IsPlaying(*wave));
}

// Waits, by the output written, until the player is heard or `seconds` of it have passed.
bool HeardWithin(const kvrtest::DiskAudio& disk, std::size_t from, double seconds) {
  // Steps in 0.1-second chunks, so 3.0 seconds means up to 30 waits; it gives up early if output
  // stops growing, and each check measures the peak from the start.
  for (std::size_t at = from; at < from + kvrtest::OutputBytes(seconds); at += kvrtest::OutputBytes(0.1)) {
    if (!disk.WaitForMore(at, kvrtest::OutputBytes(0.1))) return false;
    if (disk.PeakAfter(from) > 2000) return true;
  }
  return false;
}

TEST_F(MixerFixture, DamagedMidiFilesFailToLoadAndEveryPlayableFormIsHeard) {
  kvrtest::DiskAudio disk(dir.Path() + "/out.raw");
  auto player = OpenPlayer();
  for (const kvrtest::MidiCase& c : kvrtest::DamagedMidiFiles()) {
    kvrtest::WriteFileBytes("damaged.mid", std::string(c.bytes.begin(), c.bytes.end()));
    EXPECT_EQ(Load("damaged.mid"), nullptr) << c.name;
  }

  std::vector<kvrtest::MidiCase> playable = kvrtest::PlayableMidiFiles();
  // Each built-in piece is added under its file name with its generated bytes.
  for (const soundgen::Piece& piece : soundgen::Pieces()) playable.push_back({piece.file, piece.make(), {}});
  for (const kvrtest::MidiCase& c : playable) {
    SCOPED_TRACE(c.name);
    kvrtest::WriteFileBytes("piece.mid", std::string(c.bytes.begin(), c.bytes.end()));
    auto piece = Load("piece.mid");
    ASSERT_NE(piece, nullptr);
    // Whatever the last piece left in the mix has gone out before this one starts.
    ASSERT_TRUE(player->StopAll());
    ASSERT_TRUE(disk.WaitForMore(disk.Size(), kvrtest::OutputBytes(0.2)));
    const std::size_t from = disk.Size();
    ASSERT_TRUE(player->Play(*piece, nullptr));
    EXPECT_TRUE(HeardWithin(disk, from, 3.0));
  }
}

}  // namespace
