#pragma once
// One card of the rewards on the result screen: the servants first, then the castles.
#include <cstdint>

#include "game/ui/widget.h"

class CResultCardWidget : public CCardWidget {
 public:
  void Refresh() override;
  std::int32_t OnRightClick() override;
  std::int32_t OnHover() override;
};
