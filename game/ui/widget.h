#pragma once
// The base of every screen element, the card-showing widget and the one widget list
// that owns them, keeps them in drawing order and runs the clicks, the hover and the
// drawing of a frame.
#include <cstdint>

class CCard;
class CGameData;
class CResItem;
class CWidgetList;
class kvrCResource;

// Display state of a widget.
struct WidgetState {
  static constexpr std::int16_t Enabled = 0;      // drawn, hovered, takes left clicks
  static constexpr std::int16_t Shown = 1;        // drawn and hovered
  static constexpr std::int16_t Dimmed = 2;       // drawn at alpha 153 and hovered
  static constexpr std::int16_t Initial = 3;      // not drawn; right clicks only
  static constexpr std::int16_t OverlayOnly = 4;  // only the overlay is drawn
};

// Running animation of a widget.
struct WidgetAnim {
  static constexpr std::int16_t None = 0;
  static constexpr std::int16_t FadeIn = 1;
  static constexpr std::int16_t FadeOut = 7;
  static constexpr std::int16_t SlideAway = 8;  // slides, then the widget is dead
  static constexpr std::int16_t Slide = 9;      // slides and keeps the offset
};

// What the game flow does after a left click; any other value means nothing.
struct ActionCode {
  static constexpr std::int32_t None = 0;
  static constexpr std::int32_t Forward = 1;
  static constexpr std::int32_t Back = 2;
  static constexpr std::int32_t RefreshAll = 3;
  static constexpr std::int32_t UnitDone = 7;
  static constexpr std::int32_t Attack = 8;
  static constexpr std::int32_t RefreshAndCentre = 9;
  static constexpr std::int32_t Rebuild = 10;
};

// The click sound that plays nothing.
constexpr std::int16_t kNoSound = 999;

struct ScreenPoint {
  float x = 0;
  float y = 0;
};

// The hover highlight's alpha for animation counter t: rises over 0..20, falls over 20..40.
std::uint8_t HoverPulseAlpha(std::int32_t t);

class CWidget {
 public:
  CWidget() = default;
  virtual ~CWidget() = default;
  CWidget(const CWidget&) = delete;
  CWidget& operator=(const CWidget&) = delete;

  virtual void Refresh() {}
  virtual std::int32_t OnLeftClick() { return ActionCode::None; }
  virtual std::int32_t OnRightClick() { return 0; }
  virtual std::int32_t OnHover() { return 0; }
  virtual void DrawOverlay(std::uint8_t /*alpha*/) {}

  void Init(CWidgetList* list, std::uint16_t priority, std::int16_t id, float x, float y, CResItem* image,
            std::uint8_t screenFixed);
  void StartAnim(std::int16_t type, float dx, float dy);
  void Draw();
  // (px, py) is the mouse position minus the map scroll.
  bool HitTest(float px, float py) const;
  // Where the widget shows: its position, plus the map scroll unless screen-fixed.
  ScreenPoint ScreenPos() const;
  // HoverPulseAlpha of this widget's counter.
  std::uint8_t HoverAlpha() const { return HoverPulseAlpha(animCounter_); }

  void LinkBefore(CWidget* w);
  void LinkAfter(CWidget* w);

  float GetX() const { return x_; }
  float GetY() const { return y_; }
  void SetX(float x) { x_ = x; }
  void SetY(float y) { y_ = y; }
  float GetWidth() const { return width_; }
  float GetHeight() const { return height_; }
  std::int16_t GetId() const { return id_; }
  std::uint16_t GetPriority() const { return priority_; }
  // Only Insert reads the priority: a later change keeps the widget's place in the list.
  void SetPriority(std::uint16_t priority) { priority_ = priority; }
  std::int16_t GetState() const { return state_; }
  void SetState(std::int16_t state) { state_ = state; }
  std::int16_t GetAnimCounter() const { return animCounter_; }
  std::int16_t GetAnimType() const { return animType_; }
  std::int16_t GetLeftClickSound() const { return leftClickSound_; }
  std::int16_t GetRightClickSound() const { return rightClickSound_; }
  void SetLeftClickSound(std::int16_t n) { leftClickSound_ = n; }
  void SetRightClickSound(std::int16_t n) { rightClickSound_ = n; }
  bool IsScreenFixed() const { return screenFixed_ != 0; }
  void SetScreenFixed(bool fixed) { screenFixed_ = fixed ? 1 : 0; }
  bool IsDead() const { return dead_ != 0; }
  void SetDead(bool dead) { dead_ = dead ? 1 : 0; }
  bool IsHidden() const { return hidden_ != 0; }
  void SetHidden(bool hidden) { hidden_ = hidden ? 1 : 0; }
  std::uint8_t GetStackCount() const { return stackCount_; }
  void SetStackCount(std::uint8_t n) { stackCount_ = n; }
  CResItem* GetImage() const { return image_; }
  void SetImage(CResItem* image) { image_ = image; }
  CWidget* GetPrev() const { return prev_; }
  CWidget* GetNext() const { return next_; }
  void SetPrev(CWidget* w) { prev_ = w; }
  void SetNext(CWidget* w) { next_ = w; }

  // The game object and the game data of the owning list.
  kvrCResource* GetOwnerApp() const;
  CGameData* GetOwnerGame() const;

 protected:
  // Item `index` of archive `archive`, or null when the archive has no such item.
  CResItem* ArchiveImage(std::int32_t archive, std::int32_t index) const;
  void DrawImage(std::int32_t archive, std::int32_t index, float x, float y, std::uint8_t alpha) const;
  void DrawImageScaled(std::int32_t archive, std::int32_t index, float x, float y, std::uint8_t alpha,
                       float scaleX, float scaleY) const;
  // One line of text in the game object's glyph font.
  void DrawTextAt(const char* text, float x, float y, std::uint8_t alpha) const;
  // A name in a field that ends at screen column `edge`: its ink stays a small margin
  // inside, the text narrowed and then cut where it would run past.
  void DrawTextInField(const char* text, float x, float y, float edge, std::uint8_t alpha) const;
  // The card's portrait: the castle archive for castles, the character archive for the rest.
  void DrawPortrait(const CCard& card, float x, float y, std::uint8_t alpha, float scale) const;

 private:
  void DrawCopies(float px, float py, std::uint8_t alpha);
  // One frame of a slide: the copies and the overlay at the offset reached so far.
  void DrawSlideFrame(ScreenPoint at, std::uint8_t alpha);

  std::uint16_t priority_ = 0;
  CResItem* image_ = nullptr;
  float x_ = 0;
  float y_ = 0;
  float width_ = 0;
  float height_ = 0;
  std::int16_t id_ = 0;
  std::int16_t state_ = WidgetState::Initial;
  std::int16_t animCounter_ = 0;
  std::int16_t animType_ = WidgetAnim::None;
  float animDx_ = 0;
  float animDy_ = 0;
  std::int16_t leftClickSound_ = 0;
  std::int16_t rightClickSound_ = 1;
  std::uint8_t screenFixed_ = 0;
  std::uint8_t dead_ = 0;
  std::uint8_t hidden_ = 0;
  std::uint8_t stackCount_ = 1;
  CWidget* prev_ = nullptr;
  CWidget* next_ = nullptr;
  CWidgetList* list_ = nullptr;
};

// A widget that shows the face of a card over its body image.
class CCardWidget : public CWidget {
 public:
  void DrawOverlay(std::uint8_t alpha) override { DrawCardFace(alpha); }
  void DrawCardFace(std::uint8_t alpha);

  // Cards are shown, never changed: hand cards are master records.
  const CCard* GetCard() const { return card_; }
  void SetCard(const CCard* card) { card_ = card; }

 protected:
  const CCard* card_ = nullptr;
};

class CWidgetList {
 public:
  CWidgetList() = default;
  ~CWidgetList() { Clear(); }
  CWidgetList(const CWidgetList&) = delete;
  CWidgetList& operator=(const CWidgetList&) = delete;

  void Init(kvrCResource* game, CGameData* gameData);
  void Clear();
  void Insert(CWidget* w);
  // The neighbours of w, after dropping the dead ones between.
  CWidget* Next(CWidget* w);
  CWidget* Prev(CWidget* w);

  CWidget* GetHead() const { return head_; }
  CWidget* GetTail() const { return tail_; }
  kvrCResource* GetOwnerApp() const { return game_; }
  CGameData* GetOwnerGame() const { return gameData_; }

  // The rules of one frame's passes, with (px, py) the mouse position minus the scroll.
  // The front-most enabled widget hit gets the click, then its sound plays; returns its
  // action code, or ActionCode::None when no widget took it.
  std::int32_t LeftClick(float px, float py);
  // The widget a left click at (px, py) would reach, or null.
  CWidget* FindClickable(float px, float py);
  // Every widget hit gets the right click and plays its sound. The refresh of all widgets
  // that follows every right click is the frame's, as it also follows one that no widget gets.
  void RightClick(float px, float py);
  // The front-most widget hit that is neither initial nor overlay-only, or null.
  CWidget* FindHovered(float px, float py);
  // Draws back to front, calling OnHover of `hovered` right after it is drawn; true when
  // that asked for a refresh of all widgets (done here after the drawing).
  bool DrawAll(CWidget* hovered);
  void RefreshAll();
  // A click sound; an index outside the sound table plays nothing.
  void PlayClickSound(std::int32_t number) const;

 private:
  CWidget* head_ = nullptr;
  CWidget* tail_ = nullptr;
  kvrCResource* game_ = nullptr;
  CGameData* gameData_ = nullptr;
};
