/*
 * Implements widget placement, hit tests, animated drawing and card faces, plus the widget list.
 * The list is doubly linked and ordered by priority; the head is drawn first and the tail is
 * front-most. The list owns its widgets and deletes them in Clear, or lazily when a walk through
 * Next or Prev steps over one marked dead. In a frame, FindHovered picks the widget under the
 * mouse, then DrawAll draws head to tail and calls that widget's OnHover. Click searches start at
 * the tail, so the widget drawn last wins.
 */
#include "game/ui/widget.h"

#include "game/carddata/card.h"
#include "game/resource/resource.h"

namespace {

// Frames of a fade (2N) and of a slide (N).
constexpr std::int16_t kAnimSteps = 10;
// The idle counter wraps at 40, which is the period of HoverPulseAlpha.
constexpr std::int16_t kCounterCycle = 40;
// Dimmed widgets draw at 153 of 255. A fade-out starts from this level whatever the state.
constexpr std::uint8_t kDimmedAlpha = 153;
constexpr std::uint8_t kFullAlpha = 255;

}  // namespace

// Example: t 10 gives 127, t 20 gives 255, t 30 gives 128 and t 40 gives 0.
std::uint8_t HoverPulseAlpha(std::int32_t t) {
  if (t < 20) return static_cast<std::uint8_t>(t * 255 / 20);
  return static_cast<std::uint8_t>(255 - (t - 20) * 255 / 20);
}

// Sets every field except the animation offsets and the links, which Insert sets. The size comes
// from the image, 0 by 0 without one. A widget starts Initial, so nothing is drawn until a state
// is set.
void CWidget::Init(CWidgetList* list, std::uint16_t priority, std::int16_t id, float x, float y,
                   CResItem* image, std::uint8_t screenFixed) {
  list_ = list;
  priority_ = priority;
  id_ = id;
  x_ = x;
  y_ = y;
  image_ = image;
  screenFixed_ = screenFixed;
  width_ = image ? static_cast<float>(image->GetImageWidth()) : 0;
  height_ = image ? static_cast<float>(image->GetImageHeight()) : 0;
  state_ = WidgetState::Initial;
  animCounter_ = 0;
  animType_ = WidgetAnim::None;
  dead_ = 0;
  hidden_ = 0;
  stackCount_ = 1;
  leftClickSound_ = 0;
  rightClickSound_ = 1;
}

// dx and dy are the whole slide distance, covered over kAnimSteps counter units.
void CWidget::StartAnim(std::int16_t type, float dx, float dy) {
  animType_ = type;
  animDx_ = dx;
  animDy_ = dy;
  animCounter_ = 0;
}

kvrCResource* CWidget::GetOwnerApp() const { return list_ ? list_->GetOwnerApp() : nullptr; }
CGameData* CWidget::GetOwnerGame() const { return list_ ? list_->GetOwnerGame() : nullptr; }

// Example: x_ 100 with ScrollX -40 shows at 60.
ScreenPoint CWidget::ScreenPos() const {
  const kvrCResource* game = GetOwnerApp();
  if (screenFixed_ || !game) return {x_, y_};
  return {x_ + game->ScrollX, y_ + game->ScrollY};
}

// Points are in map space. Scrolling widgets compare their own x_, y_ directly, while screen-fixed
// ones are shifted by minus the scroll into that space. Edges count as inside.
bool CWidget::HitTest(float px, float py) const {
  float left = x_;
  float top = y_;
  if (screenFixed_) {
    if (const kvrCResource* game = GetOwnerApp()) {
      left -= game->ScrollX;
      top -= game->ScrollY;
    }
  }
  return left <= px && px <= left + width_ && top <= py && py <= top + height_;
}

void CWidget::DrawCopies(float px, float py, std::uint8_t alpha) {
  kvrCResource* game = GetOwnerApp();
  if (!game) return;
  // The deepest copy is drawn first, each copy 3 pixels further right and down, so the copy at
  // (px, py) ends on top. A stack count of 0 draws nothing.
  for (int n = stackCount_ - 1; n >= 0; --n) {
    game->DrawTexture(image_, px + 3.0f * static_cast<float>(n), py + 3.0f * static_cast<float>(n), alpha);
  }
}

void CWidget::DrawSlideFrame(ScreenPoint at, std::uint8_t alpha) {
  const float t = static_cast<float>(animCounter_);
  // Example: dx 50 at counter 4 gives an offset of 4 * 50 / 10 = 20.
  const float ox = t * animDx_ / kAnimSteps;
  const float oy = t * animDy_ / kAnimSteps;
  DrawCopies(at.x + ox, at.y + oy, alpha);
  const float keepX = x_;
  const float keepY = y_;
  // x_ and y_ move only while DrawOverlay runs, so overlays that read ScreenPos follow the slide.
  // The slide is committed only when it ends.
  x_ += ox;
  y_ += oy;
  DrawOverlay(alpha);
  x_ = keepX;
  y_ = keepY;
  animCounter_ = static_cast<std::int16_t>(animCounter_ + 2);
}

// A running animation replaces the normal drawing for that frame. The counter serves as both the
// animation clock and the idle hover-pulse clock.
void CWidget::Draw() {
  ScreenPoint at = ScreenPos();
  if (!image_) return;
  const std::uint8_t alpha = state_ == WidgetState::Dimmed ? kDimmedAlpha : kFullAlpha;
  switch (animType_) {
    case WidgetAnim::FadeOut:
      if (animCounter_ > 2 * kAnimSteps) {
        StartAnim(WidgetAnim::None, 0, 0);
        break;
      }
      // Fade frames draw only the image copies, not the overlay. The counter runs 0, 2 .. 20 over
      // 11 frames, and alpha falls from 153 to 0. At 22 the fade ends and the same frame falls
      // through to the normal drawing.
      DrawCopies(at.x, at.y, static_cast<std::uint8_t>((2 * kAnimSteps - animCounter_) * kDimmedAlpha / 20));
      animCounter_ = static_cast<std::int16_t>(animCounter_ + 2);
      return;
    case WidgetAnim::FadeIn:
      if (animCounter_ > 2 * kAnimSteps) {
        StartAnim(WidgetAnim::None, 0, 0);
        break;
      }
      // Alpha climbs to the state's alpha; for example, Dimmed at counter 10 draws at 76.
      DrawCopies(at.x, at.y, static_cast<std::uint8_t>(animCounter_ * alpha / 20));
      animCounter_ = static_cast<std::int16_t>(animCounter_ + 2);
      return;
    case WidgetAnim::Slide:
      // A zero-length slide ends at once and draws normally.
      if (animDx_ == 0 && animDy_ == 0) {
        StartAnim(WidgetAnim::None, 0, 0);
        break;
      }
      // Counters 0 .. 10 draw six frames. At 12 the full offset is added to the position, and the
      // rest of this frame draws at the new place.
      if (animCounter_ > kAnimSteps) {
        x_ += animDx_;
        y_ += animDy_;
        at = ScreenPos();
        StartAnim(WidgetAnim::None, 0, 0);
        break;
      }
      DrawSlideFrame(at, alpha);
      return;
    case WidgetAnim::SlideAway:
      // After the same six frames, the widget is marked dead without drawing. Its position never
      // changes, and the list deletes it on its next walk.
      if (animCounter_ > kAnimSteps + 1) {
        StartAnim(WidgetAnim::None, 0, 0);
        dead_ = 1;
        return;
      }
      DrawSlideFrame(at, alpha);
      return;
    case WidgetAnim::None: break;
    // An unknown animation type draws nothing and does not advance the counter until StartAnim
    // replaces it.
    default: return;
  }
  // OverlayOnly ignores the hidden flag and skips the image. Initial and hidden widgets draw
  // nothing but still advance the counter.
  if (state_ == WidgetState::OverlayOnly) {
    DrawOverlay(alpha);
  } else if (state_ != WidgetState::Initial && !hidden_) {
    DrawCopies(at.x, at.y, alpha);
    DrawOverlay(alpha);
  }
  animCounter_ = static_cast<std::int16_t>(animCounter_ + 2);
  if (animCounter_ >= kCounterCycle) animCounter_ = 0;
}

void CWidget::LinkBefore(CWidget* w) {
  w->prev_ = prev_;
  // Only the neighbour's link is repaired here; the list's head pointer is left to the caller.
  if (prev_) prev_->next_ = w;
  w->next_ = this;
  prev_ = w;
}

void CWidget::LinkAfter(CWidget* w) {
  w->next_ = next_;
  // The list's tail pointer is likewise left to the caller.
  if (next_) next_->prev_ = w;
  w->prev_ = this;
  next_ = w;
}

CResItem* CWidget::ArchiveImage(std::int32_t archive, std::int32_t index) const {
  kvrCResource* game = GetOwnerApp();
  // Returns null without a game object, for an archive number outside 0 .. kArchiveCount-1, or for
  // a negative index.
  if (!game || archive < 0 || archive >= kArchiveCount || index < 0) return nullptr;
  CResItem* item = game->GetImage(archive, index);
  // Past the end the archive's table hands out its last item; a number from a card
  // that names no picture shows none.
  if (static_cast<std::uint32_t>(index) >= game->Archives[archive].GetTable().Size()) return nullptr;
  return item;
}

void CWidget::DrawImage(std::int32_t archive, std::int32_t index, float x, float y,
                        std::uint8_t alpha) const {
  CResItem* item = ArchiveImage(archive, index);
  // A non-null item implies the game object exists, since ArchiveImage checked it.
  if (item) GetOwnerApp()->DrawTexture(item, x, y, alpha);
}

void CWidget::DrawImageScaled(std::int32_t archive, std::int32_t index, float x, float y, std::uint8_t alpha,
                              float scaleX, float scaleY) const {
  CResItem* item = ArchiveImage(archive, index);
  if (item) GetOwnerApp()->DrawTextureScaled(item, x, y, alpha, scaleX, scaleY);
}

void CWidget::DrawTextAt(const char* text, float x, float y, std::uint8_t alpha) const {
  kvrCResource* game = GetOwnerApp();
  if (game && text) game->Font.DrawTextLine(*game, text, x, y, alpha);
}

void CWidget::DrawTextInField(const char* text, float x, float y, float edge, std::uint8_t alpha) const {
  constexpr float kFieldMargin = 3;
  kvrCResource* game = GetOwnerApp();
  if (game && text) game->Font.DrawTextFitted(*game, text, x, y, edge - kFieldMargin, alpha);
}

void CWidget::DrawPortrait(const CCard& card, float x, float y, std::uint8_t alpha, float scale) const {
  // Card image numbers start at 1 and archive items at 0. So image number 0 becomes index -1,
  // which draws nothing.
  DrawImageScaled(card.IsCastle() ? kArcCastle : kArcCharactor, card.GetImageNo() - 1, x, y, alpha, scale,
                  scale);
}

void CCardWidget::DrawCardFace(std::uint8_t alpha) {
  if (!card_ || !GetOwnerApp()) return;
  const ScreenPoint p = ScreenPos();
  const bool castle = card_->IsCastle();
  DrawPortrait(*card_, p.x, p.y, alpha, 1);
  DrawImage(kArcResBox, castle ? 5 : 4, p.x + 65, p.y - 10, alpha);
  const std::int32_t mana = card_->GetCost();
  // A negative cost also draws number item 10 left of the digit, followed by the digit of its
  // magnitude.
  if (mana < 0) DrawImage(kArcNumbers, 10, p.x + 45, p.y, alpha);
  const std::int32_t digit = mana % 10;
  DrawImage(kArcNumbers, digit < 0 ? -digit : digit, p.x + 55, p.y, alpha);
  // The pips form one column down the left edge; a count no card face has room for
  // stops at the widget's lower edge.
  int k = 0;
  // k counts pips over all elements, so each element's column continues below the last. Example: 2
  // of element 0 and 1 of element 1 put tops at -2, 8 and 18.
  for (int e = 0; e < kCardElements; ++e) {
    for (int n = 0; n < card_->GetElement(e); ++n, ++k) {
      const float top = static_cast<float>(-2 + 10 * k);
      if (top >= GetHeight()) break;
      DrawImage(kArcCard, 4 + e, p.x - 10, p.y + top, 204);
    }
  }
  float s = 0;
  // Each counter shows two digits, its value modulo 100. When both counters are present, the death
  // row moves 15 pixels above the hold row.
  if (const int hold = card_->GetHoldPoints(); hold != 0) {
    DrawImage(kArcCard, 10, p.x + 45, p.y + 67, 255);
    DrawImage(kArcNumbers, hold % 100 / 10, p.x + 60, p.y + 70, alpha);
    DrawImage(kArcNumbers, hold % 10, p.x + 70, p.y + 70, alpha);
    s = 15;
  }
  if (const int death = card_->GetDeathPoints(); death != 0) {
    DrawImage(kArcCard, 11, p.x + 45, p.y + 67 - s, 255);
    DrawImage(kArcNumbers, death % 100 / 10, p.x + 60, p.y + 70 - s, alpha);
    DrawImage(kArcNumbers, death % 10, p.x + 70, p.y + 70 - s, alpha);
  }
}

void CWidgetList::Init(kvrCResource* game, CGameData* gameData) {
  // Widgets of an earlier screen are deleted before the new owners are taken.
  Clear();
  game_ = game;
  gameData_ = gameData;
}

void CWidgetList::Clear() {
  CWidget* w = head_;
  while (w) {
    // The next link is read before the delete, so the walk survives it. Every widget is deleted,
    // dead or alive.
    CWidget* next = w->GetNext();
    delete w;
    w = next;
  }
  head_ = nullptr;
  tail_ = nullptr;
}

void CWidgetList::Insert(CWidget* w) {
  if (!tail_) {
    w->SetPrev(nullptr);
    w->SetNext(nullptr);
    head_ = w;
    tail_ = w;
    return;
  }
  // Walks from the tail and links w after the last widget whose priority is not above its own.
  // Equal priorities keep insertion order, and higher ones sit nearer the tail, drawn later and
  // clicked first. Example: 1, 3, 5 plus a new 3 puts it between 3 and 5.
  for (CWidget* q = tail_; q; q = q->GetPrev()) {
    if (q->GetPriority() <= w->GetPriority()) {
      q->LinkAfter(w);
      if (!w->GetNext()) tail_ = w;
      return;
    }
  }
  // A priority below every widget makes w the new head.
  head_->LinkBefore(w);
  head_ = w;
}

CWidget* CWidgetList::Next(CWidget* w) {
  CWidget* n = w->GetNext();
  // Dead widgets after w are unlinked and deleted, moving tail_ back when the last one goes. w
  // itself is never checked.
  while (n && n->IsDead()) {
    CWidget* after = n->GetNext();
    w->SetNext(after);
    if (after) {
      after->SetPrev(w);
    } else {
      tail_ = w;
    }
    delete n;
    n = after;
  }
  return n;
}

CWidget* CWidgetList::Prev(CWidget* w) {
  CWidget* p = w->GetPrev();
  // This mirrors Next toward the head, moving head_ forward when the first widget goes.
  while (p && p->IsDead()) {
    CWidget* before = p->GetPrev();
    w->SetPrev(before);
    if (before) {
      before->SetNext(w);
    } else {
      head_ = w;
    }
    delete p;
    p = before;
  }
  return p;
}

CWidget* CWidgetList::FindClickable(float px, float py) {
  for (CWidget* w = tail_; w; w = Prev(w)) {
    // Only Enabled widgets take left clicks. The Prev walk also purges dead widgets on the way.
    if (w->GetState() == WidgetState::Enabled && w->HitTest(px, py)) return w;
  }
  return nullptr;
}

std::int32_t CWidgetList::LeftClick(float px, float py) {
  CWidget* w = FindClickable(px, py);
  if (!w) return ActionCode::None;
  const std::int32_t code = w->OnLeftClick();
  // The handler runs before the sound, so a handler that changes the widget's left-click sound
  // changes what plays.
  PlayClickSound(w->GetLeftClickSound());
  return code;
}

void CWidgetList::RightClick(float px, float py) {
  for (CWidget* w = tail_; w; w = Prev(w)) {
    // Every widget hit gets the click, whatever its state. The walk goes front to back, and each
    // widget plays its own sound.
    if (!w->HitTest(px, py)) continue;
    w->OnRightClick();
    PlayClickSound(w->GetRightClickSound());
  }
}

CWidget* CWidgetList::FindHovered(float px, float py) {
  for (CWidget* w = tail_; w; w = Prev(w)) {
    const std::int16_t state = w->GetState();
    // Initial and overlay-only widgets are skipped, so they never hide the widget behind them from
    // the hover.
    if (state == WidgetState::Initial || state == WidgetState::OverlayOnly) continue;
    if (w->HitTest(px, py)) return w;
  }
  return nullptr;
}

bool CWidgetList::DrawAll(CWidget* hovered) {
  bool refresh = false;
  for (CWidget* w = head_; w; w = Next(w)) {
    w->Draw();
    // Calling OnHover right after the hovered widget's Draw puts its highlight above that widget
    // but under every later one. A return of 3 asks for the refresh.
    if (w == hovered && w->OnHover() == 3) refresh = true;
  }
  // The refresh runs after the whole pass, so every widget in this frame drew its state from
  // before it.
  if (refresh) RefreshAll();
  return refresh;
}

void CWidgetList::RefreshAll() {
  for (CWidget* w = head_; w; w = Next(w)) w->Refresh();
}

void CWidgetList::PlayClickSound(std::int32_t number) const {
  if (!game_ || number < 0 || number >= kSoundCount) return;
  game_->PlaySound(number);
}
