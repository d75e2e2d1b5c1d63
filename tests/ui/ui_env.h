#pragma once
// What widget and popup tests run in: a fresh folder holding the 13 archives built
// here (each image one flat colour, so a pixel tells which image lies there) and the
// sound files, a game object whose device draws headless into an 800 x 600 window,
// its sound player recorded, and the game data with a match field.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/engine/task_scheduler.h"
#include "game/gamedata/game_data_holder.h"
#include "game/resource/resource.h"
#include "game/ui/widget.h"
#include "platform/glyph/glyph_source.h"
#include "platform/image/png_writer.h"
#include "platform/random.h"
#include "platform/sound/recorded_sound.h"
#include "tests/battle/hit_fixture.h"
#include "tests/engine/engine_env.h"
#include "tests/engine/image_builders.h"
#include "tests/support/headless_device.h"

namespace kvrtest {

// The size of image `index` of archive `archive` in the archives built here.
struct ArtSize {
  std::uint32_t width, height;
};
inline ArtSize ArtSizeOf(int archive, int index) {
  switch (archive) {
    case kArcCard:
      if (index >= 4 && index <= 9) return {8, 8};      // element pips
      if (index == 10 || index == 11) return {12, 12};  // point icons
      return {80, 96};
    case kArcCharactor:
    case kArcCastle: return {60, 80};
    case kArcMap:
      if (index == 10) return {60, 16};               // the plate under a unit's values
      if (index == 8 || index == 9) return {20, 20};  // the markers over a cell
      return {100, 60};
    case kArcMapCharactor: return {40, 50};
    case kArcMapCastle: return {50, 40};
    case kArcResBox:
      if (index == 15 || index == 16) return {18, 12};  // land segments
      return index == 17 ? ArtSize{30, 24} : ArtSize{120, 28};
    case kArcSys:
      if (index == 0) return {500, 40};  // status bar
      if (index == 2) return {200, 24};  // detail bar
      if (index == 20 || index == 21) return {40, 40};
      if (index == 1 || (index >= 9 && index <= 12)) return {60, 30};
      return {4, 8};
    case kArcNumbers: return index >= 42 ? ArtSize{40, 20} : ArtSize{20, 28};
    case kArcDeckMake:
      if (index >= 18 && index <= 23) return {14, 14};  // range grid cells
      return index == 1 ? ArtSize{40, 20} : ArtSize{200, 20};
    case kArcBattleEffect: return {64, 64};
    case kArcPhaseEffect: return {400, 80};
    default: return {16, 16};
  }
}
inline int ArtCount(int archive) {
  if (archive == kArcNumbers) return 50;
  return archive == kArcDeckMake ? 51 : 32;
}
// The map's cell pictures are diamonds, clear around, as the board's tiles overlap.
inline bool IsDiamond(int archive, int index) { return archive == kArcMap && index <= 7; }
inline bool InDiamond(std::uint32_t x, std::uint32_t y, ArtSize s) {
  const double dx = (x + 0.5) / s.width * 2 - 1, dy = (y + 0.5) / s.height * 2 - 1;
  return (dx < 0 ? -dx : dx) + (dy < 0 ? -dy : dy) <= 1;
}

// The one colour of image `index` of archive `archive`: no two of the archives share one.
inline std::uint32_t ArtColour(int archive, int index) {
  const std::uint32_t r = 40 + static_cast<std::uint32_t>(archive) * 16;
  const std::uint32_t g = 40 + static_cast<std::uint32_t>(index) * 37 % 180;
  const std::uint32_t b =
      200 - static_cast<std::uint32_t>(archive) * 8 - static_cast<std::uint32_t>(index) % 3;
  return (r << 16) | (g << 8) | b;
}

// The same in every test, and slow to build in a sanitized build: made once.
inline const std::vector<std::string>& ArchiveBytes() {
  static const std::vector<std::string> all = [] {
    std::vector<std::string> out;
    for (int a = 0; a < kArchiveCount; ++a) {
      TpkBuilder b;
      for (int i = 0; i < ArtCount(a); ++i) {
        const ArtSize s = ArtSizeOf(a, i);
        std::vector<std::uint32_t> pixels(s.width * s.height, 0xFF000000u | ArtColour(a, i));
        if (IsDiamond(a, i)) {
          for (std::uint32_t y = 0; y < s.height; ++y)
            for (std::uint32_t x = 0; x < s.width; ++x)
              if (!InDiamond(x, y, s)) pixels[y * s.width + x] = 0;
        }
        b.Add(s.width, s.height, std::move(pixels));
      }
      out.push_back(b.Bytes());
    }
    return out;
  }();
  return all;
}

inline void WriteArchives() {
  std::filesystem::create_directories("resource");
  for (int a = 0; a < kArchiveCount; ++a) {
    std::string path = kArchivePaths[a];
    for (char& c : path)
      if (c == '\\') c = '/';
    WriteFileBytes(path, ArchiveBytes()[static_cast<std::size_t>(a)]);
  }
}

// A WAV file of a few silent samples: the recorded service only checks the header.
inline void WriteSounds() {
  std::filesystem::create_directories("wave");
  std::string wav = "RIFF";
  PutU32(wav, 36 + 8);
  wav += "WAVEfmt ";
  PutU32(wav, 16);
  PutU16(wav, 1);
  PutU16(wav, 1);
  PutU32(wav, 22050);
  PutU32(wav, 44100);
  PutU16(wav, 2);
  PutU16(wav, 16);
  wav += "data";
  PutU32(wav, 8);
  wav.append(8, '\0');
  for (const char* name : kSoundFiles) {
    std::string path = name;
    for (char& c : path)
      if (c == '\\') c = '/';
    WriteFileBytes(path, wav);
  }
}

// The archives the build draws for the game (its run folder), copied here; false when
// the build has not made them all.
inline bool CopyBuiltArt() {
  const char* runDir = std::getenv("KVR_RUN_DIR");
  if (!runDir) return false;
  std::filesystem::create_directories("resource");
  for (const char* name : kArchivePaths) {
    std::string path = name;
    for (char& c : path)
      if (c == '\\') c = '/';
    std::error_code ec;
    std::filesystem::copy_file(std::filesystem::path(runDir) / path, path,
                               std::filesystem::copy_options::overwrite_existing, ec);
    if (ec) return false;
  }
  return true;
}

// Where tests leave their pictures: a folder of the build.
inline std::string ShotPath(const std::string& name) {
  std::filesystem::create_directories(KVR_UI_SHOTS);
  return std::string(KVR_UI_SHOTS) + "/" + name;
}

// The game data with a way to set the last hit's result, which the resolver keeps.
struct TestGameData : CGameData {
  TestGameData() : CGameData(1) {}
  void SetHit(std::int32_t kind, std::int32_t damage, skillcode::EffectCode attackerEffect = {},
              skillcode::EffectCode defenderEffect = {}) {
    resultKind_ = kind;
    damage_ = damage;
    attackerEffect_ = attackerEffect;
    defenderEffect_ = defenderEffect;
  }
};

struct UiEnv : EngineEnv {
  plat::RecordedSound sound;
  plat::ScopedSound useSound{&sound};
  plat::ScriptedRandom random;
  plat::ScopedRandom useRandom{&random};
  // Pictures in the game's own art show its texts in the glyphs given with it.
  std::optional<plat::ScopedGlyphs> useArtGlyphs;
  kvrCTask scheduler;
  CWidgetList list;
  std::unique_ptr<kvrCResource> game;
  std::unique_ptr<TestGameData> data = std::make_unique<TestGameData>();

  // With `artGlyphs`, the game's own archives from the build when they are there, their
  // texts in those glyphs.
  explicit UiEnv(plat::GlyphSource* artGlyphs = nullptr) {
    realArt = artGlyphs && CopyBuiltArt();
    if (!realArt) WriteArchives();
    WriteSounds();
    if (realArt) useArtGlyphs.emplace(artGlyphs);
    game = std::make_unique<kvrCResource>();
    initialised = game->GetDirectGraphics()->Initialize(MakeWindow(800, 600), 800, 600, true) &&
                  game->EffectPlayer.InitAudio(&window) && game->InitResource();
    data->StartBattle(nullptr, nullptr);
    list.Init(game.get(), data.get());
  }

  // A widget made and inserted as the screen builders do; `image` is an item of `archive`.
  template <class W>
  W* Add(std::uint16_t priority, std::int16_t id, float x, float y, int archive, int image, bool fixed) {
    auto* w = new W;
    w->Init(&list, priority, id, x, y, game->GetImage(archive, image), fixed ? 1 : 0);
    list.Insert(w);
    return w;
  }
  // One frame of the widgets: cleared, drawn back to front with the hover at the mouse.
  void DrawWidgets(float mouseX = -100, float mouseY = -100, std::uint32_t background = 0) {
    BeginFrame(background);
    list.DrawAll(list.FindHovered(mouseX - game->ScrollX, mouseY - game->ScrollY));
  }
  // The left click of a frame at a screen point; the action code of the widget that took it.
  std::int32_t ClickAt(float x, float y) { return list.LeftClick(x - game->ScrollX, y - game->ScrollY); }
  // Draws a widget until its slide or fade is over.
  static void FinishAnimation(CWidget& w) {
    for (int i = 0; i < 20 && w.GetAnimType() != WidgetAnim::None; ++i) w.Draw();
  }
  ~UiEnv() override {
    list.Clear();
    kvrCTask::ClearTasks();
    game.reset();  // textures go before the device's window
  }

  void SetUp() override { ASSERT_TRUE(initialised); }

  plat::Device& Device() { return *game->GetDirectGraphics()->GetDevice(); }
  // Starts a frame: cleared to `background`, the 2-D states of every frame.
  void BeginFrame(std::uint32_t background = 0) {
    // A test may start a frame over one it never ended: the scene then simply goes on.
    (void)Device().BeginScene();
    EXPECT_TRUE(Device().Clear(plat::kClearTarget, 0xFF000000u | background, 1.0f));
    Set2DStates(Device());
  }
  std::uint32_t Pixel(int x, int y) { return EngineEnv::Pixel(*game, x, y); }
  bool Shot(const std::string& name) {
    EXPECT_TRUE(Device().EndScene());
    return plat::WritePng(ShotPath(name), Device().BackBuffer());
  }
  // The sound numbers played so far, in order.
  std::vector<int> SoundsPlayed() const {
    std::vector<int> out;
    for (const auto& r : sound.Of(plat::RecordedSound::Action::Play)) {
      for (int i = 0; i < kSoundCount; ++i) {
        if (r.file == kSoundFiles[i]) out.push_back(i);
      }
    }
    return out;
  }

  CPlayer& Side(bool first) { return first ? data->GetFirstPlayer() : data->GetSecondPlayer(); }
  // A servant of the side standing on (row, col), alive and free to move and act.
  CServant& AddServant(bool first, int row, int col, std::int16_t hp = 20) {
    CServant& s = Side(first).servants.emplace_back(
        MakeServant(Side(first).GetServantListSize() + 1, {hp, 8, 4, 5, 0, 2}));
    s.side = first ? 1 : 0;
    s.flags = CardFlag::Alive | CardFlag::MayMove | CardFlag::MayAct;
    s.imageNo = 3;
    s.SetPosition(static_cast<std::uint8_t>(row), static_cast<std::uint8_t>(col));
    data->RecalcBoard();
    return s;
  }
  // Makes the unit current through the action order; false when it does not act.
  bool MakeCurrent(const CCard* unit) {
    data->BuildActionOrder();
    while (CCard* u = data->NextActingUnit()) {
      if (u == unit) return true;
    }
    return false;
  }

  bool initialised = false;
  bool realArt = false;
};

// The colour a flat image of colour `c` leaves on black when drawn with alpha `a`
// (within 1 of the device's rounding).
inline bool NearColour(std::uint32_t got, std::uint32_t want, int tolerance = 2) {
  for (int shift : {0, 8, 16}) {
    const int g = static_cast<int>((got >> shift) & 0xFF), w = static_cast<int>((want >> shift) & 0xFF);
    if (g - w > tolerance || w - g > tolerance) return false;
  }
  return true;
}
// A flat image of colour `c` drawn over black by the 2-D states with alpha `a`: the
// alpha scales the colour and then blends it.
inline std::uint32_t Faded(std::uint32_t c, std::uint8_t a) {
  std::uint32_t out = 0;
  for (int shift : {0, 8, 16}) out |= (((c >> shift) & 0xFF) * a / 255 * a / 255) << shift;
  return out;
}

// The same drawn over a pixel of colour `under`.
inline std::uint32_t FadedOver(std::uint32_t c, std::uint8_t a, std::uint32_t under) {
  std::uint32_t out = 0;
  for (int shift : {0, 8, 16}) {
    const std::uint32_t top = ((c >> shift) & 0xFF) * a / 255 * a / 255;
    out |= (top + ((under >> shift) & 0xFF) * (255 - a) / 255) << shift;
  }
  return out;
}

inline std::uint32_t Scaled(std::uint32_t c, int a) {
  std::uint32_t out = 0;
  for (int shift : {0, 8, 16}) out |= (((c >> shift) & 0xFF) * static_cast<std::uint32_t>(a) / 255) << shift;
  return out;
}

}  // namespace kvrtest
