#pragma once
// The draw pile and the slots of the hand: the hand's layout for each command mode,
// the cards that may be played, the draw of the draw step and the picking up of a card.
#include <cstdint>

#include "game/ui/widget.h"

class kvrCResource;

class CHandSlotWidget : public CCardWidget {
 public:
  static constexpr std::int16_t kPileId = 100;

  void Refresh() override;
  std::int32_t OnLeftClick() override;
  std::int32_t OnRightClick() override { return 0; }
  std::int32_t OnHover() override;

  bool IsPile() const { return GetId() == kPileId; }

 private:
  void SlideTo(float x, float y);
};

// The frame's drawing of the held card at the mouse, over the whole screen. It is drawn
// plainly, once, and leaves the card's animation alone: its slot's own drawing in the
// list pass already stepped the counter, and a slide ending here would be lost when the
// slot's position is put back.
void DrawHeldCard(kvrCResource* game, float mouseX, float mouseY);
