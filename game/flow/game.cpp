/*
 * Builds the game window and starts the game, then keeps the camera targets inside the board's
 * scroll range. Init runs in a fixed order. It loads the config, lets Config.exe change it, and
 * reloads it. Then it creates the window and starts graphics on that window, and only after that
 * brings up audio, resources, sprites and the widget list. The scroll targets set by CentreOn and
 * AimCamera are the ones the sequencer in phase.cpp waits on through CameraOnTarget.
 */
#include "game/flow/game.h"

#include <algorithm>

#include "config/error_caption.h"
#include "platform/dialog/message_box.h"
#include "platform/process.h"
#include "platform/window/window.h"

namespace {
const char kProgramIcon = 5;
constexpr std::uint32_t kGameWindowStyle = kStyleCaption | kStyleSysMenu | kStyleMinimizeBox;
}  // namespace

kvrCGame::kvrCGame(int edition) : GameData(edition) {}

kvrCGame::~kvrCGame() = default;

void CGameApp::InitWindowClass() {
  class_.icon = kProgramIcon;
  class_.smallIcon = kProgramIcon;
  style_ = kGameWindowStyle;
  using plat::FrameMetric;
  // Width adds the border and edge frame on both the left and the right, so the client area stays
  // kScreenWidth wide.
  width_ = kScreenWidth + 2 * (plat::GetFrameMetric(FrameMetric::BorderWidth) +
                               plat::GetFrameMetric(FrameMetric::EdgeWidth));
  // Height adds the caption once and the border and edge twice.
  height_ =
      kScreenHeight + plat::GetFrameMetric(FrameMetric::CaptionHeight) +
      2 * (plat::GetFrameMetric(FrameMetric::BorderHeight) + plat::GetFrameMetric(FrameMetric::EdgeHeight));
}

bool kvrCGame::Init(EntryArguments* args) {
  GameData.LoadConfig();
  if (GameData.GetConfig().skipConfigAtStartup == 0) {
    // A failed launch only shows a message; start-up goes on with the config already loaded.
    if (!plat::GetProcesses().RunAndWait("Config.exe"))
      plat::ShowMessageBox("コンフィグの起動に失敗しました！", kErrorCaption);
  }
  // Reloads the config so that settings saved by Config.exe take effect.
  GameData.LoadConfig();
  // Without arguments the window is created with a null instance.
  InstanceHandle instance = args ? args->instance : nullptr;
  if (!Create(&instance)) return false;
  if (!GetDirectGraphics()->Initialize(GetHwndPtr(), kScreenWidth, kScreenHeight, true) ||
      !GetDirectGraphics()->InitializeCOM()) {
    plat::ShowMessageBox("初期化に失敗しました！ 終了します。", kErrorCaption);
    return false;
  }
  GameData.Init();
  // Both targets start at -1 until the first aim.
  ScrollTargetX = ScrollTargetY = -1.0f;
  // Each audio player is set up only when its config switch is non-zero.
  if (GameData.GetConfig().playSoundEffects != 0) EffectPlayer.InitAudio(GetHwndPtr());
  if (GameData.GetConfig().playBgm != 0) MusicPlayer.InitAudio(GetHwndPtr());
  InitResource();
  CreateSpriteObject();
  SetupView(GetDirectGraphics());
  SetUseSprite(false);
  WidgetList.Init(this, &GameData);
  GameData.GameState = GameState::StartMenu;
  Phase = Phase::FirstPlayer;
  BuildMenuScreen();
  return true;
}

void kvrCGame::OnDestroy() {
  ReleaseResource();
  GameData.SaveAll();
}

void kvrCGame::RefreshWidgets() { WidgetList.RefreshAll(); }

void kvrCGame::CentreOn(std::int32_t row, std::int32_t col) {
  // Cell (row, col) is drawn at x = 30 + 70·row + 80·col and y = 200 + 40·row − 40·col (kBoard),
  // so the target is 340 or 200 minus that position. For example, (2, 3) gives x = 340 − 410 = −70
  // and y = 200 − 160 = 40, while (0, 0) gives x = 310, which is clamped to 150.
  AimCamera(static_cast<float>(340 - (70 * row + 30 + 80 * col)),
            static_cast<float>(200 - (40 * row + 200 - 40 * col)));
}

void kvrCGame::AimCamera(float x, float y) {
  ScrollTargetX = std::clamp(x, -400.0f, 150.0f);
  ScrollTargetY = std::clamp(y, 0.0f, 350.0f);
}

void kvrCGame::CentreOnUnit(const CCard* unit) {
  // A null unit leaves the camera target as it is.
  if (unit) CentreOn(unit->GetRow(), unit->GetCol());
}
