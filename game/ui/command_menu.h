#pragma once
// One entry of the current unit's command menu: move, skill slot 0, skill slot 1 or
// wait. It follows the unit on the map and lines up at the screen's left edge once a
// command is chosen.
#include <cstdint>

#include "game/ui/widget.h"

class CSkill;

class CCommandMenuWidget : public CWidget {
 public:
  static constexpr std::int16_t kMove = 0, kFirstSkill = 1, kSecondSkill = 2, kWait = 3;

  void Refresh() override;
  std::int32_t OnLeftClick() override;
  std::int32_t OnRightClick() override { return 0; }
  std::int32_t OnHover() override;
  void DrawOverlay(std::uint8_t alpha) override;

  const CSkill* GetSkill() const { return skill_; }

 private:
  const CSkill* skill_ = nullptr;
};
