#pragma once
// One deck slot of the slot menus: the player's 20 decks on the start menu, the enemy
// decks or the player's own decks as opponents. It shows the deck's ruler.
#include <cstdint>

#include "game/ui/widget.h"

class CDeckEntryWidget : public CCardWidget {
 public:
  void Refresh() override;
  std::int32_t OnLeftClick() override;
  std::int32_t OnRightClick() override { return 0; }
  std::int32_t OnHover() override;
};
