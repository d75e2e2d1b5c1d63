/*
 * Chooses the next click a simulated user makes, from the game's state, its widget list and its
 * scroll. Decide answers only when no click is pending, input is unlocked and the screen has
 * settled, then picks a menu widget, or hands matches to DecideMatch and DecideUnit. Every chosen
 * widget goes through PointOn, which returns a screen point that really hits it, and Click counts
 * what is returned in clicks_. tried_ holds what was already chosen in the current state or for
 * the current unit, so repeated decisions move on instead of looping.
 */
#include "tests/flow/robot_player.h"

#include <cmath>

#include "game/ui/board_cell.h"
#include "game/ui/button.h"
#include "game/ui/command_menu.h"
#include "game/ui/deck_entry_widget.h"
#include "game/ui/hand_slot.h"

namespace kvrtest {
namespace {

// The map scrolls while the mouse is this close to an edge.
constexpr int kEdge = 21;
// Widget ids searched for: 100 marks the one hand slot that is not a hand card.
constexpr int kPileId = 100;
constexpr int kEndStepButton = 7;
constexpr int kOkButton = 46;
// Marks in tried_ for the castle and summon steps.
constexpr int kDropped = 100;

}  // namespace

// The middle plus a 5×5 grid, 26 points: at (100,200) with size 60×30 the grid runs x=110..150 by
// 10 and y=205..225 by 5. A point within kEdge of the 800×600 screen is skipped so the click does
// not scroll the map.
std::optional<RobotClick> RobotPlayer::PointOn(const CWidget* w) const {
  if (!w || w->GetState() != WidgetState::Enabled) return std::nullopt;
  const ScreenPoint at = w->ScreenPos();
  const float width = w->GetWidth(), height = w->GetHeight();
  constexpr int kSteps = 6;
  // The middle first, then a grid over the rectangle.
  std::vector<std::pair<float, float>> points{{at.x + width / 2, at.y + height / 2}};
  for (int i = 1; i < kSteps; ++i)
    for (int j = 1; j < kSteps; ++j)
      points.emplace_back(at.x + width * static_cast<float>(i) / kSteps,
                          at.y + height * static_cast<float>(j) / kSteps);
  for (auto [fx, fy] : points) {
    const int x = static_cast<int>(std::floor(fx)), y = static_cast<int>(std::floor(fy));
    if (x < kEdge || y < kEdge || x >= 800 - kEdge || y >= 600 - kEdge) continue;
    const float px = static_cast<float>(x) - game_.ScrollX, py = static_cast<float>(y) - game_.ScrollY;
    // From the tail, the first enabled widget hit at the scrolled point takes the click; if it is
    // not w, w is covered there and the next point is tried.
    for (CWidget* q = game_.WidgetList.GetTail(); q; q = q->GetPrev()) {
      if (q->GetState() == WidgetState::Enabled && q->HitTest(px, py)) {
        if (q == w) return RobotClick{x, y, false};
        break;
      }
    }
  }
  return std::nullopt;
}

std::optional<RobotClick> RobotPlayer::Click(const CWidget* w) {
  std::optional<RobotClick> c = PointOn(w);
  // Only a click actually returned is counted.
  if (c) ++clicks_;
  return c;
}

bool RobotPlayer::Settled() const {
  // A scroll still moving, or any animating widget that has an image, would shift what lies under
  // the point.
  if (game_.ScrollX != game_.ScrollTargetX || game_.ScrollY != game_.ScrollTargetY) return false;
  for (CWidget* w = game_.WidgetList.GetHead(); w; w = w->GetNext())
    if (w->GetAnimType() != WidgetAnim::None && w->GetImage()) return false;
  return true;
}

std::optional<RobotClick> RobotPlayer::Decide() {
  const std::int32_t state = game_.GameData.GameState;
  // A new state starts with no marks, so a card dropped in one step does not block the next.
  if (states_.empty() || states_.back() != state) {
    states_.push_back(state);
    tried_.clear();
  }
  if (game_.LeftClickPending || game_.RightClickPending || game_.InputLock || !Settled()) return std::nullopt;
  switch (state) {
    case GameState::StartMenu: return Click(Find<CDeckEntryWidget>(plan_.deckSlot));
    case GameState::DeckConstruction:
    case GameState::Result: return Click(Find<CButton>(kOkButton));
    case GameState::EnemyChoice: return Click(Find<CDeckEntryWidget>(plan_.enemy));
    default: break;
  }
  if (!GameState::InMatch(state) || game_.Phase != Phase::FirstPlayer) return std::nullopt;
  return DecideMatch();
}

std::optional<RobotClick> RobotPlayer::DecideMatch() {
  const std::int32_t state = game_.GameData.GameState;
  CButton* endStep = Find<CButton>(kEndStepButton);
  switch (state) {
    case GameState::Draw: {
      CHandSlotWidget* pile = Find<CHandSlotWidget>(kPileId);
      if (pile && pile->GetState() == WidgetState::Enabled) return Click(pile);
      return Click(endStep);
    }
    case GameState::Castle:
    case GameState::Summon: {
      if (!game_.HeldCard) {
        if (tried_.count(kDropped) == 0) {
          std::vector<CHandSlotWidget*> cards;
          for (CHandSlotWidget* h : FindAll<CHandSlotWidget>())
            if (h->GetId() != kPileId && h->GetState() == WidgetState::Enabled && PointOn(h))
              cards.push_back(h);
          if (!cards.empty())
            return Click(cards[std::uniform_int_distribution<std::size_t>(0, cards.size() - 1)(rng_)]);
        }
        return Click(endStep);
      }
      // Any enabled board cell takes the held card.
      if (CBoardCellWidget* cell = PickEnabled<CBoardCellWidget>()) return Click(cell);
      // Nowhere to put it: drop it and end the step.
      tried_.insert(kDropped);
      ++clicks_;
      return RobotClick{400, 300, true};
    }
    case GameState::UnitActions: return DecideUnit();
    default: return std::nullopt;
  }
}

std::optional<RobotClick> RobotPlayer::DecideUnit() {
  const CCard* unit = game_.GameData.GetCurrentUnit();
  // Marks belong to one unit; the next unit tries every entry again.
  if (unit != unit_) {
    unit_ = unit;
    tried_.clear();
  }
  const std::int32_t mode = game_.CommandMode;
  if (mode == Command::Move || mode == Command::FirstSkill || mode == Command::SecondSkill) {
    if (CBoardCellWidget* cell = PickEnabled<CBoardCellWidget>()) return Click(cell);
    ++clicks_;
    return RobotClick{400, 300, true};  // no target: the command ends
  }
  // The menu's entries: a skill first, then a move, then wait.
  std::vector<CCommandMenuWidget*> skills;
  CCommandMenuWidget* move = nullptr;
  CCommandMenuWidget* wait = nullptr;
  for (CCommandMenuWidget* e : FindAll<CCommandMenuWidget>()) {
    if (e->GetState() != WidgetState::Enabled || tried_.count(e->GetId()) || !PointOn(e)) continue;
    if (e->GetId() == CCommandMenuWidget::kFirstSkill || e->GetId() == CCommandMenuWidget::kSecondSkill)
      skills.push_back(e);
    if (e->GetId() == CCommandMenuWidget::kMove) move = e;
    if (e->GetId() == CCommandMenuWidget::kWait) wait = e;
  }
  // Among the entries not yet tried: a random skill, else move, else wait.
  CCommandMenuWidget* choice = wait;
  if (!skills.empty()) {
    choice = skills[std::uniform_int_distribution<std::size_t>(0, skills.size() - 1)(rng_)];
  } else if (move) {
    choice = move;
  }
  if (choice) {
    // Once all entries are marked, the end-step button is clicked instead.
    tried_.insert(choice->GetId());
    return Click(choice);
  }
  return Click(Find<CButton>(kEndStepButton));
}

}  // namespace kvrtest
