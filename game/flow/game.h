#pragma once
// The one game object: the resource layer, the window, the task scheduler, the
// widget list of the current screen and the game-data holder with the battle
// field. It starts the game, runs one frame per tick, turns input into pending
// clicks, moves a match through its steps and builds the screens.
#include <cstdint>

#include "game/engine/effect_task.h"
#include "game/engine/window.h"
#include "game/gamedata/game_data_holder.h"
#include "game/resource/resource.h"
#include "game/ui/widget.h"

// Screen numbers kept in the game data; 0 to 7 are the steps of a match.
struct GameState {
  static constexpr std::int32_t MatchBegun = 0;
  static constexpr std::int32_t OpeningDraw = 1;
  static constexpr std::int32_t Draw = 2;
  static constexpr std::int32_t Castle = 3;
  static constexpr std::int32_t Upkeep = 4;
  static constexpr std::int32_t Summon = 6;
  static constexpr std::int32_t UnitActions = 7;
  static constexpr std::int32_t DeckConstruction = 10;
  static constexpr std::int32_t StartMenu = 11;
  static constexpr std::int32_t EnemyChoice = 14;
  static constexpr std::int32_t Result = 15;
  static constexpr std::int32_t OwnDeckChoice = 17;
  static bool InMatch(std::int32_t s) { return s >= 0 && s <= 7; }
};

// States of the turn-phase sequencer inside a match.
struct Phase {
  static constexpr std::int32_t FirstPlayer = 0;  // waiting for the user's clicks
  static constexpr std::int32_t OpeningBanner = 3;
  static constexpr std::int32_t StepChange = 4;
  static constexpr std::int32_t OpeningDraw = 5;
  static constexpr std::int32_t SecondPlayer = 7;
  static constexpr std::int32_t NextUnit = 8;
  static constexpr std::int32_t Attack = 9;
};

// Values of CommandMode that the game flow sets.
struct Command {
  static constexpr std::int32_t None = 0;
  static constexpr std::int32_t Draw = 1;
  static constexpr std::int32_t SecondCastle = 3;
  static constexpr std::int32_t Move = 5;
  static constexpr std::int32_t FirstSkill = 6;
  static constexpr std::int32_t SecondSkill = 7;
};

// What the entry point hands to Init: the instance first.
struct EntryArguments {
  InstanceHandle instance = nullptr;
  int argc = 0;
  char** argv = nullptr;
};

class kvrCGame : public kvrCResource, public kvrCWindow, public CEffectTask {
 public:
  static constexpr int kScoreToWin = 10;
  // Frames a banner stays before the sequencer goes on.
  static constexpr int kBannerFrames = 20;
  // An opening hand without a castle is discarded and drawn again; once the piles
  // can no longer give one, the match goes on with the hand it has.
  static constexpr int kMaxOpeningRedraws = 10;

  explicit kvrCGame(int edition);
  ~kvrCGame() override;

  bool Init(EntryArguments* args);
  void Frame();
  void OnDestroy() override;

  void OnMouseMove(std::int32_t x, std::int32_t y) override;
  void OnMouseLeave() override;
  void OnLButtonDown(std::int32_t x, std::int32_t y) override;
  void OnLButtonUp(std::int32_t x, std::int32_t y) override;
  void OnRButtonDown(std::int32_t x, std::int32_t y) override;
  void OnMouseWheel(std::uint32_t keys, std::uint32_t delta, std::int32_t x, std::int32_t y) override;

  void RefreshWidgets();
  void CentreOn(std::int32_t row, std::int32_t col);
  void ScrollBy(std::int32_t dy, std::int32_t dx);
  void HandleLeftClick();
  void HandleRightClick();
  void RunTasks();
  // Carries out the action code of a left click.
  void DoAction(std::int32_t code);

  void StartGame();
  void UpdatePhase();

  void BuildMapScreen();
  void BuildDeckScreen();
  void BuildMenuScreen();
  void BuildResultScreen();

  CWidgetList WidgetList;
  bool InputLock = false;
  float MouseX = 0;
  float MouseY = 0;
  // The mouse position is the pointer's only while it is over the window: until the
  // first move, and after it leaves, the last position is not a place to scroll from.
  bool MouseInWindow = false;
  bool LeftClickPending = false;
  bool RightClickPending = false;
  float ScrollTargetX = 0;
  float ScrollTargetY = 0;
  CGameData GameData;

 private:
  // Starts the banner of `effect` at PhaseCounter 0 and holds the sequencer, presses
  // ignored, for its frames; false once they have passed.
  bool HoldBanner(std::int32_t effect);
  void PhaseOpeningBanner();
  void PhaseStepChange();
  void PhaseOpeningDraw();
  void PhaseSecondPlayer();
  void PhaseNextUnit();
  void PhaseAttack();
  void EndOfMatch();
  bool HasOpponent() const;
  void EdgeScroll(std::int32_t step);
  void EaseScroll(float step);
  // Centres the camera on a unit whose action begins; edge scrolling waits until it is there.
  void FollowUnit(const CCard* unit);
  void PlayMusicForState();
  bool FastComputer() const { return GameData.GetConfig().fastAiPhase != 0; }
  bool AutoCommands() const { return GameData.GetConfig().autoPhaseCommands != 0; }
  void CentreOnUnit(const CCard* unit);
  // Aims the camera at (x, y), kept within the board's scroll range.
  void AimCamera(float x, float y);
  bool CameraOnTarget() const { return ScrollX == ScrollTargetX && ScrollY == ScrollTargetY; }

  int openingRedraws_ = 0;
  bool followingUnit_ = false;
};

class CGameApp : public kvrCGame {
 public:
  CGameApp() : kvrCGame(1) {}
  void InitWindowClass() override;
};
