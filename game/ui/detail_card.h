#pragma once
// The large card of the detail panel: it shows the game object's detail card, the
// pinned one only (id 1) or whichever is set (id 0).
#include "game/ui/widget.h"

class CDetailCardWidget : public CCardWidget {
 public:
  static constexpr std::int16_t kAnyDetail = 0;
  static constexpr std::int16_t kPinnedOnly = 1;

  void Refresh() override;
  void DrawOverlay(std::uint8_t alpha) override;
};
