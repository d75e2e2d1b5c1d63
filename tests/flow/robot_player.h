#pragma once
// A player that plays the game by mouse: between frames it looks at the screen the
// game shows (its widgets, their states and places) and clicks what a person would
// click, through the window queue. It never calls the game's operations itself.
#include <cstdint>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <typeinfo>
#include <vector>

#include "game/flow/game.h"

namespace kvrtest {

struct RobotClick {
  int x = 0, y = 0;
  bool right = false;
};

// What the robot is out to do on the menus; the match it plays as it comes.
struct RobotPlan {
  int deckSlot = 0;
  int enemy = 0;
};

class RobotPlayer {
 public:
  RobotPlayer(kvrCGame& game, RobotPlan plan, std::uint32_t seed) : game_(game), plan_(plan), rng_(seed) {}

  // The next click, or none while the game is busy (a locked phase, a moving
  // camera, sliding widgets) or nothing is to be done.
  std::optional<RobotClick> Decide();

  // The screens the robot has seen, in order, each once per visit.
  const std::vector<std::int32_t>& StatesSeen() const { return states_; }
  int Clicks() const { return clicks_; }

  // The front-most widget of class W with id `id` (any id when negative).
  template <class W>
  W* Find(int id = -1) const {
    for (CWidget* w = game_.WidgetList.GetTail(); w; w = w->GetPrev()) {
      if (typeid(*w) == typeid(W) && (id < 0 || w->GetId() == id)) return static_cast<W*>(w);
    }
    return nullptr;
  }
  template <class W>
  std::vector<W*> FindAll() const {
    std::vector<W*> out;
    for (CWidget* w = game_.WidgetList.GetHead(); w; w = w->GetNext())
      if (typeid(*w) == typeid(W)) out.push_back(static_cast<W*>(w));
    return out;
  }

  // A point of the screen at which a left click reaches `w` (the front-most enabled
  // widget there), away from the edges that scroll the map; none if there is none.
  std::optional<RobotClick> PointOn(const CWidget* w) const;

 private:
  std::optional<RobotClick> Click(const CWidget* w);
  std::optional<RobotClick> DecideMatch();
  std::optional<RobotClick> DecideUnit();
  bool Settled() const;
  template <class W>
  W* PickEnabled() {
    std::vector<W*> options;
    for (W* w : FindAll<W>())
      if (w->GetState() == WidgetState::Enabled && PointOn(w)) options.push_back(w);
    if (options.empty()) return nullptr;
    return options[std::uniform_int_distribution<std::size_t>(0, options.size() - 1)(rng_)];
  }

  kvrCGame& game_;
  RobotPlan plan_;
  std::mt19937 rng_;
  std::vector<std::int32_t> states_;
  int clicks_ = 0;
  // Commands already tried for the current unit in this action, so that a
  // command without a target is not chosen again and again.
  const CCard* unit_ = nullptr;
  std::set<int> tried_;
};

}  // namespace kvrtest
