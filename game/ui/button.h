#pragma once
// The generic button behind decoration, status and detail bars, the skill panel, the
// deck editor's tabs, page, sort, filter and file buttons, OK and back, the end-step
// button, the action-order strip, the land bar and the range grids: every operation is
// a switch on its id.
#include "game/ui/widget.h"

class CButton : public CCardWidget {
 public:
  void Refresh() override;
  std::int32_t OnLeftClick() override;
  std::int32_t OnRightClick() override { return 0; }
  std::int32_t OnHover() override;
  void DrawOverlay(std::uint8_t alpha) override;

 private:
  // The length of the list a page button moves.
  int PagedListLength() const;
  bool PageMovePossible() const;
  // The unit of an action-order strip entry; false when the entry shows nothing.
  bool StripUnit(const CCard** unit) const;
  void DrawStatusBar(std::uint8_t alpha);
  void DrawDetailBar(std::uint8_t alpha);
  void DrawDetailContent(int bar, std::uint8_t alpha);
  void DrawSkillPanel(std::uint8_t alpha);
  void DrawDeckCounter(std::uint8_t alpha);
  void DrawStrip(std::uint8_t alpha);
  void DrawLandBar(std::uint8_t alpha);
  void DrawRangeGrid(std::uint8_t alpha);
};
