#pragma once
// The rows of the two lists of deck construction: the deck list (a distinct card of the
// selected deck with its copies; a click takes one out) and the pool list (a card of the
// collection with its available copies; a click puts one in).
#include <cstdint>

#include "game/ui/widget.h"

class CCard;
class CCardCollection;
class CDeckEntry;

// What both rows share: the entry, the hover and the row drawing.
class CListRowWidget : public CWidget {
 public:
  std::int32_t OnRightClick() override { return entry_ ? 4 : 0; }
  std::int32_t OnHover() override;

  const CCard* GetEntry() const { return entry_; }

 protected:
  // The row's place in its list: its id plus the list's first row shown.
  int RowIndex(std::int16_t offset) const { return GetId() + offset; }
  CDeckEntry* SelectedDeck() const;
  CCardCollection* Collection() const;
  // The count box, and over it the entry's name and, unless `count` is negative, its count.
  void DrawRow(std::uint8_t alpha, int count) const;

  const CCard* entry_ = nullptr;
};

class CDeckListWidget : public CListRowWidget {
 public:
  void Refresh() override;
  std::int32_t OnLeftClick() override;
  void DrawOverlay(std::uint8_t alpha) override;

 private:
  int Row() const;
};

class CPoolListWidget : public CListRowWidget {
 public:
  void Refresh() override;
  std::int32_t OnLeftClick() override;
  void DrawOverlay(std::uint8_t alpha) override;

 private:
  int Row() const;
};
