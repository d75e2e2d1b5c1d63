/*
 * Tests the Audio player against recorded fakes of the sound system, clock and message boxes that
 * the fixture installs. Each test checks return values, what the fake sound recorded, the log
 * lines and any boxes shown. The fixture writes small wave and MIDI files by relative path, plus a
 * zero-byte wave, and only then opens the log. Set-up failures are injected one step at a time
 * with sound.Fail and reset to Failure::None before later calls. In these tests the player set up
 * first records as player 0 and the next as player 1.
 */
#include "game/audio/audio.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "game/engine/log_file.h"
#include "platform/clock.h"
#include "platform/dialog/message_box.h"
#include "platform/program_file.h"
#include "platform/sound/recorded_sound.h"
#include "tests/support/log_lines.h"
#include "tests/support/midi_builder.h"
#include "tests/support/temp_folder.h"
#include "tools/soundgen/midi_file.h"
#include "tools/soundgen/wave_file.h"

namespace {

using kvrtest::LogLines;

using Action = plat::RecordedSound::Action;
using Failure = plat::RecordedSound::Failure;
using Slot = std::unique_ptr<plat::SoundSegment>;

// The log line every failed load writes first; the second line names the file.
const char kLoadFailed[] = "ERROR!! Audio::セグメントのロードに失敗!";
// The text of the warning box a failed load shows.
const char kLoadBox[] = "Audioファイルの読み込みに失敗しました！";

void WriteWave(const std::string& path) {
  const std::vector<std::uint8_t> bytes = soundgen::WaveFile(std::vector<std::int16_t>(100, 0), 22050);
  kvrtest::WriteFileBytes(path, std::string(bytes.begin(), bytes.end()));
}

void WriteMidi(const std::string& path) {
  soundgen::MidiTrack t;
  t.Note(0, 480, 0, 60, 100);
  const std::vector<std::uint8_t> bytes = soundgen::MidiFile({t}, 480, 480);
  kvrtest::WriteFileBytes(path, std::string(bytes.begin(), bytes.end()));
}

// The members are built in declaration order, so each fake exists before the scoped object that
// installs it. Scoped objects are also destroyed before their fakes.
struct AudioFixture : ::testing::Test {
  AudioFixture() {
    std::filesystem::create_directories("wave");
    std::filesystem::create_directories("midi");
    for (const char* name : {"wave/decide9.wav", "wave/decide2.wav", "wave/sword.wav"}) WriteWave(name);
    WriteMidi("midi/infinitdreme_gm.mid");
    kvrtest::WriteFileBytes("wave/empty.wav", "");
    // The log is opened only after the sound files are written.
    log.emplace();
  }

  kvrtest::TempFolder dir;
  plat::ManualClock clock;
  plat::ScopedClock useClock{&clock};
  plat::RecordedMessageBoxes boxes;
  plat::ScopedMessageBoxes useBoxes{&boxes};
  plat::RecordedSound sound;
  plat::ScopedSound useSound{&sound};
  std::optional<CLogFile> log;
};

TEST_F(AudioFixture, APlayerThatIsNotReadyRefusesEveryCallSilently) {
  // One player never set up, and one whose setting up failed at each step in turn.
  std::optional<Failure> steps[] = {std::nullopt,         Failure::CreatePlayer, Failure::Open,
                                    Failure::DefaultPath, Failure::CreateLoader, Failure::SearchFolder};
  Audio ready;
  ASSERT_TRUE(ready.InitAudio(nullptr));
  Slot held;
  // A segment from a working player, used to check that players that are not ready refuse even a
  // valid segment.
  ASSERT_TRUE(ready.LoadSegment(&held, "wave\\sword.wav"));
  const std::size_t recordsBefore = sound.Records().size();
  const std::size_t linesBefore = LogLines().size();

  for (const std::optional<Failure>& step : steps) {
    Audio audio;
    if (step) {
      // The injected failure is reset right after InitAudio so that it cannot block the calls
      // checked below.
      sound.Fail(*step);
      EXPECT_FALSE(audio.InitAudio(nullptr));
      sound.Fail(Failure::None);
    }
    const std::size_t lines = LogLines().size();
    Slot slot;
    // A real, non-null segment made through a loader of a separate RecordedSound, not through the
    // player under test, so Download and Unload get something to refuse.
    Slot kept = std::make_unique<plat::RecordedSound>()->CreateLoader()->Load("wave\\decide9.wav");
    plat::SoundSegment* keptSegment = kept.get();
    EXPECT_FALSE(audio.LoadSegment(&slot, "wave\\decide9.wav"));
    EXPECT_FALSE(audio.LoadMidi(&slot, "midi\\infinitdreme_gm.mid"));
    EXPECT_FALSE(audio.LoadSegment(&slot, "wave\\missing.wav"));
    EXPECT_EQ(slot, nullptr);
    EXPECT_FALSE(audio.Download(&kept));
    audio.Unload(&kept);
    EXPECT_EQ(kept.get(), keptSegment) << "the slot is left alone";
    EXPECT_FALSE(audio.PlaySegment(held.get(), 0, nullptr, nullptr));
    EXPECT_EQ(audio.IsPlaying(held.get()), 0);
    EXPECT_EQ(audio.Stop(held.get()), AudioResult::Failed);
    EXPECT_EQ(audio.StopAll(), AudioResult::Failed);
    std::unique_ptr<plat::SoundPath> path;
    EXPECT_EQ(audio.CreateAudioPath(&path), 0);
    EXPECT_EQ(path, nullptr);
    EXPECT_FALSE(audio.SetMasterVolume(0));
    EXPECT_FALSE(audio.SetMasterTempo(1.0f));
    EXPECT_EQ(LogLines().size(), lines) << "no log entry for a refused call";
  }
  EXPECT_TRUE(boxes.shown.empty());
  EXPECT_EQ(sound.Records().size(), recordsBefore);
  // CreatePlayer, Open, DefaultPath and CreateLoader each log one line, and a SearchFolder failure
  // logs none, which makes four lines.
  EXPECT_EQ(LogLines().size(), linesBefore + 4) << "one line for each failed step but the last";
}

TEST_F(AudioFixture, EachFailedSetUpStepLogsItsLine) {
  struct Row {
    Failure step;
    const char* line;  // nullptr: no line at all
  } rows[] = {
      {Failure::CreatePlayer, "ERROR!! Audio::パフォーマンスの作成に失敗しました！"},
      {Failure::Open, "ERROR!! Audio::パフォーマンスの初期化に失敗しました！"},
      {Failure::DefaultPath, "ERROR!! Audio::オーディオパスの取得に失敗しました！"},
      {Failure::CreateLoader, "ERROR!! Audio::ローダーの作成に失敗しました！"},
      {Failure::SearchFolder, nullptr},
      {Failure::None, "　■ Complete InitAudio."},
  };
  // The last row injects Failure::None, so the loop leaves the fake with no failure set.
  for (const Row& r : rows) {
    const std::size_t before = LogLines().size();
    sound.Fail(r.step);
    Audio audio;
    EXPECT_EQ(audio.InitAudio(nullptr), r.step == Failure::None);
    const std::vector<std::string> lines = LogLines();
    if (r.line) {
      ASSERT_EQ(lines.size(), before + 1);
      EXPECT_EQ(lines.back(), r.line);
    } else {
      EXPECT_EQ(lines.size(), before);
    }
  }
  EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(AudioFixture, TheCurrentFolderMustFitInTheLoadersBuffer) {
  // A folder path of 259 characters fits; one of 260 does not, and fails without a word.
  for (std::size_t length : {259u, 260u}) {
    std::string path = dir.Path();
    while (path.size() < length) {
      const std::size_t room = length - path.size() - 1;
      // A room of 0 would add a bare slash and name no new folder.
      ASSERT_GT(room, 0u);
      path += "/" + std::string(std::min<std::size_t>(room, 200), 'f');
    }
    std::filesystem::create_directories(path);
    std::filesystem::current_path(path);  // the log follows the current folder
    Audio audio;
    EXPECT_EQ(audio.InitAudio(nullptr), length == 259u) << length;
    const std::string logged = kvrtest::ReadFileBytes("log.txt");
    // The current folder is restored before the checks, so a failed expectation does not leave the
    // test in the deep folder.
    std::filesystem::current_path(dir.Path());
    // At 260 characters not even the success line is written.
    EXPECT_EQ(logged, length == 259u ? "　■ Complete InitAudio.\r\n" : "");
  }
}

TEST_F(AudioFixture, SegmentsLoadDownloadAndPlayEachOnItsOwnPlayer) {
  Audio effects, music;
  ASSERT_TRUE(effects.InitAudio(nullptr));
  ASSERT_TRUE(music.InitAudio(nullptr));
  Slot click, cancel, sword, song;
  ASSERT_TRUE(effects.LoadSegment(&click, "wave\\decide9.wav"));
  ASSERT_TRUE(effects.LoadSegment(&cancel, "wave\\decide2.wav"));
  ASSERT_TRUE(effects.LoadSegment(&sword, "wave\\sword.wav"));
  ASSERT_TRUE(music.LoadMidi(&song, "midi\\infinitdreme_gm.mid"));
  EXPECT_TRUE(effects.Download(&click));
  EXPECT_TRUE(music.Download(&song));

  sound.SetFrame(7);
  EXPECT_TRUE(music.PlaySegment(song.get(), 0, nullptr, nullptr));
  EXPECT_TRUE(effects.PlaySegment(click.get(), 0, nullptr, nullptr));
  EXPECT_EQ(effects.IsPlaying(click.get()), 1);
  sound.SetFrame(8);
  EXPECT_TRUE(effects.PlaySegment(sword.get(), 0, nullptr, nullptr));
  // Each player plays one effect at a time, so playing sword stops click.
  EXPECT_EQ(effects.IsPlaying(click.get()), 0) << "the new effect cuts off the last one";
  EXPECT_EQ(effects.IsPlaying(sword.get()), 1);
  EXPECT_EQ(music.IsPlaying(song.get()), 1) << "while the music plays on";
  EXPECT_EQ(effects.IsPlaying(song.get()), 0);

  const std::vector<plat::RecordedSound::Record> played = sound.Of(Action::Play);
  ASSERT_EQ(played.size(), 3u);
  EXPECT_EQ(played[0].player, 1);
  EXPECT_EQ(played[0].file, "midi\\infinitdreme_gm.mid");
  EXPECT_EQ(played[0].frame, 7u);
  EXPECT_EQ(played[1].player, 0);
  EXPECT_EQ(played[1].file, "wave\\decide9.wav");
  EXPECT_EQ(played[2].file, "wave\\sword.wav");
  EXPECT_EQ(played[2].frame, 8u);

  // The music is played again once it has ended.
  sound.Finish(1);
  EXPECT_EQ(music.IsPlaying(song.get()), 0);
  EXPECT_TRUE(music.PlaySegment(song.get(), 0, nullptr, nullptr));
  EXPECT_EQ(music.IsPlaying(song.get()), 1);

  EXPECT_EQ(effects.Stop(sword.get()), AudioResult::Ok);
  EXPECT_EQ(effects.IsPlaying(sword.get()), 0);
  EXPECT_EQ(music.StopAll(), AudioResult::Ok);
  EXPECT_EQ(music.IsPlaying(song.get()), 0);
  EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(AudioFixture, AFileThatCannotBeLoadedGivesOneBoxAndTwoLogLines) {
  Audio audio;
  ASSERT_TRUE(audio.InitAudio(nullptr));
  std::filesystem::create_directories(std::string(200, 'd'));
  // 200 + 1 + 59 = 260 characters. The file is written with '/' but named with '\\', and it exists
  // yet still fails to load.
  const std::string deep = std::string(200, 'd') + "\\" + std::string(59, 'x');  // 260 characters
  WriteWave(std::string(200, 'd') + "/" + std::string(59, 'x'));
  struct Row {
    std::string name;
    bool midi;
  } rows[] = {{"wave\\fire.wav", false},
              {"midi\\roi_de_noir.mid", true},
              {"wave\\empty.wav", false},
              {"wave", false},
              {deep, false}};
  for (const Row& r : rows) {
    boxes.shown.clear();
    const std::size_t before = LogLines().size();
    Slot slot;
    // The slot is filled first so that the failed load can be seen to empty it.
    audio.LoadSegment(&slot, "wave\\decide9.wav");
    ASSERT_NE(slot, nullptr);
    EXPECT_FALSE(r.midi ? audio.LoadMidi(&slot, r.name.c_str()) : audio.LoadSegment(&slot, r.name.c_str()));
    EXPECT_EQ(slot, nullptr) << r.name;
    ASSERT_EQ(boxes.shown.size(), 1u) << r.name;
    EXPECT_EQ(boxes.shown[0].text, kLoadBox);
    EXPECT_EQ(boxes.shown[0].caption, "ERROR!!");
    EXPECT_EQ(boxes.shown[0].icon, plat::BoxIcon::Warning);
    const std::vector<std::string> lines = LogLines();
    ASSERT_EQ(lines.size(), before + 2);
    EXPECT_EQ(lines[before], kLoadFailed);
    EXPECT_EQ(lines[before + 1], "file::" + r.name);
    EXPECT_FALSE(audio.PlaySegment(slot.get(), 0, nullptr, nullptr)) << "a missing sound is silent";
    // Downloading an empty slot succeeds, as with the null slot in the test below.
    EXPECT_TRUE(audio.Download(&slot));
  }
  // Not too long, only not there: one character less loads.
  WriteWave(std::string(200, 'd') + "/" + std::string(58, 'x'));
  Slot slot;
  EXPECT_TRUE(audio.LoadSegment(&slot, (std::string(200, 'd') + "\\" + std::string(58, 'x')).c_str()));
}

TEST_F(AudioFixture, ADamagedMidiFileFailsToLoadAsAMissingOneDoes) {
  Audio music;
  ASSERT_TRUE(music.InitAudio(nullptr));
  for (const kvrtest::MidiCase& c : kvrtest::DamagedMidiFiles()) {
    SCOPED_TRACE(c.name);
    kvrtest::WriteFileBytes("midi/damaged.mid", std::string(c.bytes.begin(), c.bytes.end()));
    boxes.shown.clear();
    const std::size_t before = LogLines().size();
    Slot slot;
    EXPECT_FALSE(music.LoadMidi(&slot, "midi\\damaged.mid"));
    EXPECT_EQ(slot, nullptr);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, kLoadBox);
    const std::vector<std::string> lines = LogLines();
    ASSERT_EQ(lines.size(), before + 2);
    EXPECT_EQ(lines[before], kLoadFailed);
    EXPECT_EQ(lines[before + 1], "file::midi\\damaged.mid");
    EXPECT_FALSE(music.PlaySegment(slot.get(), 0, nullptr, nullptr));
  }
  for (const kvrtest::MidiCase& c : kvrtest::PlayableMidiFiles()) {
    SCOPED_TRACE(c.name);
    kvrtest::WriteFileBytes("midi/piece.mid", std::string(c.bytes.begin(), c.bytes.end()));
    Slot slot;
    EXPECT_TRUE(music.LoadMidi(&slot, "midi\\piece.mid"));
    EXPECT_TRUE(music.PlaySegment(slot.get(), 0, nullptr, nullptr));
  }
}

TEST_F(AudioFixture, LoadMidiRefusesWaveDataButKeepsIt) {
  Audio audio;
  ASSERT_TRUE(audio.InitAudio(nullptr));
  Slot slot;
  // Wave data is refused as MIDI, but the slot is still filled and no box is shown.
  EXPECT_FALSE(audio.LoadMidi(&slot, "wave\\decide9.wav"));
  EXPECT_NE(slot, nullptr);
  EXPECT_TRUE(boxes.shown.empty());
  EXPECT_TRUE(audio.LoadMidi(&slot, "midi\\infinitdreme_gm.mid"));
}

TEST_F(AudioFixture, EmptySlotsAreSkippedAndUnloadReachesTheSynthesiser) {
  Audio audio;
  ASSERT_TRUE(audio.InitAudio(nullptr));
  Slot empty, click;
  EXPECT_TRUE(audio.Download(nullptr));
  EXPECT_TRUE(audio.Download(&empty));
  audio.Unload(nullptr);
  audio.Unload(&empty);
  EXPECT_TRUE(sound.Records().empty());

  ASSERT_TRUE(audio.LoadSegment(&click, "wave\\decide9.wav"));
  sound.FailDownloads(true);
  // A failed download leaves no record, so only the later Download and the Unload are counted
  // below.
  EXPECT_FALSE(audio.Download(&click));
  sound.FailDownloads(false);
  EXPECT_TRUE(audio.Download(&click));
  audio.Unload(&click);
  ASSERT_EQ(sound.Records().size(), 2u);
  EXPECT_EQ(sound.Records()[0].action, Action::Download);
  EXPECT_EQ(sound.Records()[1].action, Action::Unload);
  EXPECT_EQ(sound.Records()[1].file, "wave\\decide9.wav");
}

TEST_F(AudioFixture, PlayingHandsBackItsStateAndUsesTheGivenPath) {
  Audio effects, music;
  ASSERT_TRUE(effects.InitAudio(nullptr));
  ASSERT_TRUE(music.InitAudio(nullptr));
  Slot click, sword;
  ASSERT_TRUE(effects.LoadSegment(&click, "wave\\decide9.wav"));
  ASSERT_TRUE(effects.LoadSegment(&sword, "wave\\sword.wav"));
  EXPECT_FALSE(effects.PlaySegment(nullptr, 0, nullptr, nullptr));
  EXPECT_EQ(effects.IsPlaying(nullptr), 0);
  EXPECT_EQ(effects.Stop(nullptr), AudioResult::Failed);

  std::unique_ptr<plat::SoundState> state;
  EXPECT_TRUE(effects.PlaySegment(click.get(), 0, &state, nullptr));
  ASSERT_NE(state, nullptr);
  EXPECT_EQ(state->Segment(), click.get());

  std::unique_ptr<plat::SoundPath> path;
  // CreateAudioPath returns 1 on success and 0 when there is nowhere to put the path.
  ASSERT_EQ(effects.CreateAudioPath(&path), 1);
  ASSERT_NE(path, nullptr);
  EXPECT_EQ(effects.CreateAudioPath(nullptr), 0);
  // A path made by one player cannot be used by another.
  EXPECT_FALSE(music.PlaySegment(sword.get(), 0, nullptr, path.get())) << "another player's path";
  EXPECT_TRUE(effects.PlaySegment(sword.get(), 0, nullptr, path.get()));
  EXPECT_EQ(effects.IsPlaying(sword.get()), 1);
  // Playing on the given path still cuts off the effect that was playing before.
  EXPECT_EQ(effects.IsPlaying(click.get()), 0);
  EXPECT_TRUE(effects.SetMasterVolume(-1000));
  EXPECT_TRUE(effects.SetMasterTempo(1.0f));
}

TEST_F(AudioFixture, DestroyingThePlayerClosesItDown) {
  Slot click;
  {
    Audio audio;
    ASSERT_TRUE(audio.InitAudio(nullptr));
    ASSERT_TRUE(audio.LoadSegment(&click, "wave\\decide9.wav"));
    ASSERT_TRUE(audio.PlaySegment(click.get(), 0, nullptr, nullptr));
    EXPECT_EQ(sound.Playing(0), "wave\\decide9.wav");
  }
  // Destroying the player stops what it was playing, while the segment it loaded stays valid.
  EXPECT_EQ(sound.Playing(0), "");
  click.reset();  // the segment outlives its player
}

TEST(AudioModule, TheProgramsFolderEndsWithItsSeparator) {
  Audio audio;
  const std::string folder = audio.GetModuleDirectory(nullptr);
  const std::string program = plat::ProgramFile();
  ASSERT_FALSE(folder.empty());
  // The folder is a prefix of the program's path, ends with '/', and has no further '/' after it,
  // so it is the folder that holds the program.
  EXPECT_EQ(folder.back(), '/');
  EXPECT_EQ(program.rfind(folder, 0), 0u);
  EXPECT_EQ(program.find('/', folder.size()), std::string::npos);
  EXPECT_EQ(audio.GetModuleDirectory(nullptr), Audio().GetModuleDirectory(nullptr)) << "one shared buffer";
}

}  // namespace
