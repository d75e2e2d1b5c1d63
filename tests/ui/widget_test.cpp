/*
 * Tests the widget list and single widgets through Probe, a widget that writes each callback into
 * the fixture's events vector as a letter plus its id, such as "L0" or "~2", so that call order
 * can be compared as strings. Put places probes that all share one image and the events vector.
 * Two table-driven suites replay rows: ListCase for list order, lazy removal and hit tests, and
 * AnimCase for animations checked frame by frame through screen pixels. The remaining tests cover
 * Init defaults, Clear, click sounds through the recorded sound player, hover and refresh order in
 * DrawAll, the hover pulse, drawing by state and stacked copies under a scroll.
 */
#include "game/ui/widget.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/ui/widget_env.h"

namespace {

using kvrtest::ArtColour;
using kvrtest::Faded;
using kvrtest::NearColour;

// A widget that writes down what the list and the frame do to it.
struct Probe : CWidget {
  // Null keeps Note silent. Put points it at the fixture's vector, and WidgetEnv::TearDown clears
  // the list before the fixture is destroyed, so the "~" notes written by destructors still reach
  // a live vector.
  std::vector<std::string>* events = nullptr;
  // Returned by OnLeftClick. ListCase expects LeftClick to hand back RefreshAll whenever some
  // probe took the click, and None when none did.
  std::int32_t code = ActionCode::RefreshAll;
  // Set from inside the handler, so a test can show that the list reads the left-click sound only
  // after OnLeftClick returns.
  std::int16_t soundAfterClick = -2;  // -2: leave the sound as it is

  // The deletion note lets ListCase check which dead widgets a walk removed, and in what order.
  ~Probe() override { Note("~"); }
  void Refresh() override { Note("F"); }
  std::int32_t OnLeftClick() override {
    Note("L");
    if (soundAfterClick != -2) SetLeftClickSound(soundAfterClick);
    return code;
  }
  std::int32_t OnRightClick() override {
    Note("R");
    return 0;
  }
  std::int32_t OnHover() override {
    Note("H");
    return 0;
  }
  // Records GetX at the moment of drawing, so the slide rows can check where the overlay went in
  // each frame and the state rows can check its alpha.
  void DrawOverlay(std::uint8_t alpha) override { overlays.push_back({GetX(), alpha}); }
  // Every note is a letter followed by the id and is never empty, which lets Of filter safely on
  // the first character.
  void Note(const char* what) {
    if (events) events->push_back(what + std::to_string(GetId()));
  }

  struct Overlay {
    float x;
    std::uint8_t alpha;
  };
  std::vector<Overlay> overlays;
};

// gtest appends the returned string to each instance's name, so every row name must be unique and
// made only of letters, digits or underscores.
template <class Row>
std::string RowName(const ::testing::TestParamInfo<Row>& row) {
  return row.param.name;
}

struct WidgetTest : kvrtest::WidgetEnv {
  std::vector<std::string> events;

  Probe* Put(std::uint16_t priority, std::int16_t id, float x, float y, bool fixed = true) {
    // Every probe shares this image, so a widget at (100, 100) covers 100 to 160 across and 100 to
    // 130 down.
    Probe* w = Add<Probe>(priority, id, x, y, Image(kArcSys, 1), fixed);  // 60 x 30
    w->events = &events;
    return w;
  }
  // The sound files played so far, in order.
  std::vector<std::string> Played() const {
    std::vector<std::string> out;
    // Only Play records are kept, so any other action the sound player records does not shift the
    // counts the sound test compares.
    for (const auto& r : sound.Of(plat::RecordedSound::Action::Play)) out.push_back(r.file);
    return out;
  }
  // Filters the notes by their leading letter, for example 'L' for left clicks or '~' for
  // deletions, keeping their order.
  std::vector<std::string> Of(char kind) const {
    std::vector<std::string> out;
    for (const std::string& e : events) {
      if (e[0] == kind) out.push_back(e);
    }
    return out;
  }
};

// Walking goes through Next, which can drop dead widgets, so calling this before BackwardIds
// changes what the backward walk meets.
std::vector<int> ForwardIds(CWidgetList& list) {
  std::vector<int> ids;
  for (CWidget* w = list.GetHead(); w; w = list.Next(w)) ids.push_back(w->GetId());
  return ids;
}

std::vector<int> BackwardIds(CWidgetList& list) {
  std::vector<int> ids;
  for (CWidget* w = list.GetTail(); w; w = list.Prev(w)) ids.push_back(w->GetId());
  return ids;
}

// Defaults give an alive, enabled, screen-fixed widget with priority 1 at (100, 100), so each row
// spells out only what differs.
struct Placed {
  std::uint16_t priority = 1;
  float x = 100, y = 100;
  bool fixed = true;
  std::int16_t state = WidgetState::Enabled;
  bool dead = false;
};

struct ListRow {
  const char* name;
  std::vector<Placed> widgets = {};  // id = position in this list
  float scrollX = 0, scrollY = 0;
  // The test subtracts the scroll before calling the list. For example, mouseX 50 with scrollX -50
  // gives a map x of 100.
  float mouseX = 0, mouseY = 0;    // on the screen
  std::vector<int> forward = {};   // ids met walking head to tail
  std::vector<int> backward = {};  // then tail to head
  std::vector<std::string> deleted = {};
  std::vector<std::string> leftClicked = {};
  int hovered = -1;
  std::vector<std::string> rightClicked = {};
};

// In the first row priorities 5, 3, 5, 1, 0xF000 and 0x8000 sort unsigned to ids 3, 1, 0, 2, 5, 4,
// because read as signed the two large values would come first, and the two 5s stay in insertion
// order. For the fixed widget under a scroll, mouse (100, 100) becomes map (150, 80), and the hit
// still lands, so the list must compare fixed widgets in screen terms. Map-widget rows hit at
// screen (50, 120), which is map (100, 100) shifted by the scroll (-50, 20).
const ListRow kListRows[] = {
    {.name = "PrioritiesCompareUnsignedAndEqualOnesKeepTheirOrder",
     .widgets = {{.priority = 5},
                 {.priority = 3},
                 {.priority = 5},
                 {.priority = 1},
                 {.priority = 0xF000},
                 {.priority = 0x8000}},
     .mouseX = 700,
     .forward = {3, 1, 0, 2, 5, 4},
     .backward = {4, 5, 2, 0, 1, 3}},
    {.name = "DeadWidgetsGoWhenAWalkPassesTheirNeighbour",
     .widgets = {{.priority = 1, .dead = true},
                 {.priority = 2},
                 {.priority = 3, .dead = true},
                 {.priority = 4, .dead = true}},
     .mouseX = 700,
     // The head is where the walk starts, so only the walk back drops it.
     .forward = {0, 1},
     .backward = {1},
     .deleted = {"~2", "~3", "~0"}},
    {.name = "BothEdgesOfTheRectangleHit",
     .widgets = {{.priority = 1}},
     .mouseX = 160,
     .mouseY = 130,
     .forward = {0},
     .backward = {0},
     .leftClicked = {"L0"},
     .hovered = 0,
     .rightClicked = {"R0"}},
    {.name = "OnePixelPastTheEdgeMisses",
     .widgets = {{.priority = 1}},
     .mouseX = 161,
     .mouseY = 130,
     .forward = {0},
     .backward = {0}},
    {.name = "AMapWidgetIsHitWhereTheScrollDrawsIt",
     .widgets = {{.priority = 1, .fixed = false}},
     .scrollX = -50,
     .scrollY = 20,
     .mouseX = 50,
     .mouseY = 120,
     .forward = {0},
     .backward = {0},
     .leftClicked = {"L0"},
     .hovered = 0,
     .rightClicked = {"R0"}},
    {.name = "AMapWidgetIsMissedAtItsMapPosition",
     .widgets = {{.priority = 1, .fixed = false}},
     .scrollX = -50,
     .scrollY = 20,
     .mouseX = 165,
     .mouseY = 100,
     .forward = {0},
     .backward = {0}},
    {.name = "AScreenFixedWidgetIgnoresTheScroll",
     .widgets = {{.priority = 1}},
     .scrollX = -50,
     .scrollY = 20,
     .mouseX = 100,
     .mouseY = 100,
     .forward = {0},
     .backward = {0},
     .leftClicked = {"L0"},
     .hovered = 0,
     .rightClicked = {"R0"}},
    {.name = "ADimmedWidgetInFrontPassesTheClickOnAndKeepsTheHover",
     .widgets = {{.priority = 1}, {.priority = 2, .state = WidgetState::Dimmed}},
     .mouseX = 120,
     .mouseY = 110,
     .forward = {0, 1},
     .backward = {1, 0},
     .leftClicked = {"L0"},
     .hovered = 1,
     .rightClicked = {"R1", "R0"}},
    {.name = "OnlyTheFrontMostEnabledWidgetIsClicked",
     .widgets = {{.priority = 1}, {.priority = 1}},
     .mouseX = 120,
     .mouseY = 110,
     .forward = {0, 1},
     .backward = {1, 0},
     .leftClicked = {"L1"},
     .hovered = 1,
     .rightClicked = {"R1", "R0"}},
    {.name = "AnInitialWidgetTakesOnlyTheRightClick",
     .widgets = {{.priority = 1, .state = WidgetState::Initial}},
     .mouseX = 120,
     .mouseY = 110,
     .forward = {0},
     .backward = {0},
     .rightClicked = {"R0"}},
    {.name = "AnOverlayOnlyWidgetIsNotHovered",
     .widgets = {{.priority = 1, .state = WidgetState::Shown},
                 {.priority = 2, .state = WidgetState::OverlayOnly}},
     .mouseX = 120,
     .mouseY = 110,
     .forward = {0, 1},
     .backward = {1, 0},
     .hovered = 0,
     .rightClicked = {"R1", "R0"}},
};

// Each row becomes a fresh fixture, so events and the list start empty for every row.
struct ListCase : WidgetTest, ::testing::WithParamInterface<ListRow> {};

TEST_P(ListCase, OrderHitTestAndLazyRemoval) {
  const ListRow& r = GetParam();
  for (std::size_t i = 0; i < r.widgets.size(); ++i) {
    const Placed& p = r.widgets[i];
    // The row index doubles as the id, which is how the expected id lists refer to Placed entries.
    Probe* w = Put(p.priority, static_cast<std::int16_t>(i), p.x, p.y, p.fixed);
    w->SetState(p.state);
    w->SetDead(p.dead);
  }
  game->ScrollX = r.scrollX;
  game->ScrollY = r.scrollY;
  // The forward walk has to run before the backward one, because the expected deletion order "~2",
  // "~3", "~0" depends on it.
  EXPECT_EQ(ForwardIds(list), r.forward);
  EXPECT_EQ(BackwardIds(list), r.backward);
  EXPECT_EQ(Of('~'), r.deleted);
  // After dead widgets are unlinked, the ends of the chain must still have null outer links.
  EXPECT_EQ(list.GetHead()->GetPrev(), nullptr);
  EXPECT_EQ(list.GetTail()->GetNext(), nullptr);

  // Converts the mouse from screen to map coordinates, the frame LeftClick, FindHovered and
  // RightClick take.
  const float px = r.mouseX - r.scrollX, py = r.mouseY - r.scrollY;
  // This compares the list's result code, not the probe's. A miss or a pass-through to nothing
  // gives None.
  EXPECT_EQ(list.LeftClick(px, py), r.leftClicked.empty() ? ActionCode::None : ActionCode::RefreshAll);
  EXPECT_EQ(Of('L'), r.leftClicked);
  CWidget* hovered = list.FindHovered(px, py);
  EXPECT_EQ(hovered ? hovered->GetId() : -1, r.hovered);
  // The right click reaches every widget under the point, front to back and whatever its state, as
  // the "R1", "R0" rows show.
  list.RightClick(px, py);
  EXPECT_EQ(Of('R'), r.rightClicked);
  // None of the three calls may run Refresh on a probe, since any 'F' note would fail this.
  EXPECT_TRUE(Of('F').empty()) << "the frame refreshes after the right click, once";
}

INSTANTIATE_TEST_SUITE_P(Rows, ListCase, ::testing::ValuesIn(kListRows), RowName<ListRow>);

TEST_F(WidgetTest, InitGivesTheDefaultsAndTheImageSize) {
  // Put passes a fixed widget here, and the size comes from the shared image.
  Probe* w = Put(7, 3, 10, 20);
  EXPECT_EQ(w->GetState(), WidgetState::Initial);
  EXPECT_EQ(w->GetWidth(), 60);
  EXPECT_EQ(w->GetHeight(), 30);
  EXPECT_EQ(w->GetLeftClickSound(), kSndDecide9);
  EXPECT_EQ(w->GetRightClickSound(), kSndDecide2);
  EXPECT_EQ(w->GetStackCount(), 1);
  EXPECT_FALSE(w->IsDead());
  EXPECT_FALSE(w->IsHidden());
  EXPECT_EQ(w->GetOwnerApp(), game.get());
  EXPECT_EQ(w->GetOwnerGame(), data.get());
  // Without an image the widget has zero size. It still hits at its own corner (0, 0) but not one
  // pixel to the right, because both edges are inclusive.
  auto* bare = Add<Probe>(1, 0, 0, 0, nullptr);
  EXPECT_EQ(bare->GetWidth(), 0);
  EXPECT_FALSE(bare->HitTest(1, 0));
  EXPECT_TRUE(bare->HitTest(0, 0));
}

// Clear and Init both delete the widgets still in the list, and Init also takes the owner pointers
// it is given, even a null one.
TEST_F(WidgetTest, ClearDeletesEveryWidgetAndInitKeepsTheNewPointers) {
  Put(1, 0, 0, 0);
  Put(2, 1, 0, 0);
  list.Clear();
  EXPECT_EQ(Of('~').size(), 2u);
  EXPECT_EQ(list.GetHead(), nullptr);
  EXPECT_EQ(list.GetTail(), nullptr);
  Put(1, 2, 0, 0);
  // Init on a list that still holds the id 2 probe deletes it, which makes the third "~".
  list.Init(game.get(), nullptr);
  EXPECT_EQ(Of('~').size(), 3u);
  EXPECT_EQ(list.GetOwnerGame(), nullptr);
}

TEST_F(WidgetTest, ClickSoundsAreReadAfterTheHandlerAndANumberOutsideTheTableIsSilent) {
  struct Row {
    std::int16_t sound;
    const char* file;  // null: nothing plays
  };
  // The first three numbers play their listed files. kNoSound, 13, negatives, 1000 and both int16
  // extremes play nothing, so numbers past the table or below zero are silent.
  const Row rows[] = {{0, "wave\\decide9.wav"}, {12, "wave\\fire.wav"}, {4, "wave\\decide1.wav"},
                      {kNoSound, nullptr},      {13, nullptr},          {-1, nullptr},
                      {1000, nullptr},          {INT16_MAX, nullptr},   {INT16_MIN, nullptr}};
  Probe* w = Put(1, 0, 100, 100);
  w->SetState(WidgetState::Enabled);
  for (const Row& r : rows) {
    SCOPED_TRACE(r.sound);
    const std::size_t before = Played().size();
    // Presetting kCancel3 before every click means that a file played from the row's sound proves
    // the handler's SetLeftClickSound was read after it returned.
    w->SetLeftClickSound(kSndCancel3);
    w->soundAfterClick = r.sound;
    list.LeftClick(110, 110);
    std::vector<std::string> now = Played();
    // ASSERT stops the row here, so the checks below never read past a miss in the count.
    ASSERT_EQ(now.size(), before + (r.file ? 1 : 0));
    if (r.file) {
      EXPECT_EQ(now.back(), r.file);
    }
    // The right-click sound of every widget hit, whatever its state.
    w->SetRightClickSound(r.sound);
    // Initial blocks the left click but not the right, so only the right-click sound can play in
    // this half.
    w->SetState(WidgetState::Initial);
    list.RightClick(110, 110);
    now = Played();
    // The count is two above `before`: one file from the left click and one from the right.
    ASSERT_EQ(now.size(), before + (r.file ? 2 : 0));
    if (r.file) {
      EXPECT_EQ(now.back(), r.file);
    }
    // Restores the state so the next row's left click reaches the handler again.
    w->SetState(WidgetState::Enabled);
  }
}

TEST_F(WidgetTest, HoverIsCalledRightAfterItsWidgetIsDrawnAndAThreeRefreshesAll) {
  // Returning 3 from OnHover is what makes DrawAll return true and run Refresh on every widget.
  struct Hover3 : Probe {
    std::int32_t OnHover() override {
      Note("H");
      return 3;
    }
  };
  Probe* back = Put(1, 0, 100, 100);
  back->SetState(WidgetState::Shown);
  auto* middle = Add<Hover3>(2, 1, 100, 100, Image(kArcSys, 1));
  middle->events = &events;
  middle->SetState(WidgetState::Shown);
  Probe* front = Put(3, 2, 100, 100);
  front->SetState(WidgetState::Shown);
  // The hovered widget is the front one; make the middle one hovered by hand.
  EXPECT_TRUE(list.DrawAll(middle));
  EXPECT_EQ(events, (std::vector<std::string>{"H1", "F0", "F1", "F2"}));
  EXPECT_EQ(middle->overlays.size(), 1u);
  EXPECT_EQ(front->overlays.size(), 1u);
  events.clear();
  // The front probe's OnHover returns 0, so DrawAll returns false and no Refresh follows.
  EXPECT_FALSE(list.DrawAll(front));
  EXPECT_EQ(events, (std::vector<std::string>{"H2"}));
}

// What one drawn frame shows: the body's alpha (-1: not drawn), its left edge and
// whether the overlay was drawn.
struct Frame {
  // Compared against the art colour faded by this value, and -1 means the body must not appear at
  // all.
  int alpha;
  float left = 100;
  bool overlay = false;
};

// The end* fields give the widget's animation type, counter, x and dead flag after the last listed
// frame.
struct AnimRow {
  const char* name;
  std::int16_t type;
  float dx = 0, dy = 0;
  std::int16_t state = WidgetState::Shown;
  std::vector<Frame> frames = {};
  std::int16_t endType = WidgetAnim::None;
  std::int16_t endCounter = 0;
  float endX = 100;
  bool endDead = false;
};

std::vector<Frame> Then(std::vector<Frame> a, std::initializer_list<Frame> b) {
  a.insert(a.end(), b);
  return a;
}

// Eleven frames with counter c = 0, 2, ..., 20 and alpha c * top / 20, using integer division.
// With top 153 and c = 10 the alpha is 76.
std::vector<Frame> FadeIn(int top) {
  std::vector<Frame> out;
  for (int c = 0; c <= 20; c += 2) out.push_back({c * top / 20});
  return out;
}

// Falls from 153 at c = 0 to 0 at c = 20. For example, c = 2 gives 18 * 153 / 20 = 137 after
// truncation.
std::vector<Frame> FadeOut() {
  std::vector<Frame> out;
  for (int c = 0; c <= 20; c += 2) out.push_back({(20 - c) * 153 / 20});
  return out;
}

// Six frames, left = 100 + c * dx / 10 for c = 0 to 10. With dx 50 that is 100, 110, ..., 150,
// with the overlay drawn each time.
std::vector<Frame> SlideFrames(float dx) {
  std::vector<Frame> out;
  for (int c = 0; c <= 10; c += 2) out.push_back({255, 100 + static_cast<float>(c) * dx / 10, true});
  return out;
}

// Rows that return to plain drawing end with counter 2, the single plain step after the animation.
// SlideAway ends dead with counter 0, and type 5 is kept unchanged with nothing drawn.
const AnimRow kAnimRows[] = {
    {.name = "FadeInRisesOverElevenFramesThenDrawsPlain",
     .type = WidgetAnim::FadeIn,
     .frames = Then(FadeIn(255), {{255, 100, true}}),
     .endCounter = 2},
    {.name = "FadeInOfADimmedWidgetTopsAt153",
     .type = WidgetAnim::FadeIn,
     .state = WidgetState::Dimmed,
     .frames = Then(FadeIn(153), {{153, 100, true}}),
     .endCounter = 2},
    {.name = "FadeOutFallsFrom153WhateverTheState",
     .type = WidgetAnim::FadeOut,
     .frames = Then(FadeOut(), {{255, 100, true}}),
     .endCounter = 2},
    {.name = "SlideMovesInSixFramesAndKeepsTheOffset",
     .type = WidgetAnim::Slide,
     .dx = 50,
     .frames = Then(SlideFrames(50), {{255, 150, true}}),
     .endCounter = 2,
     .endX = 150},
    {.name = "SlideByNothingEndsAtOnceAndDrawsPlain",
     .type = WidgetAnim::Slide,
     .frames = {{255, 100, true}},
     .endCounter = 2},
    {.name = "SlideAwayMovesThenDiesUndrawn",
     .type = WidgetAnim::SlideAway,
     .dx = -40,
     .frames = Then(SlideFrames(-40), {{-1}}),
     .endCounter = 0,
     .endDead = true},
    {.name = "AnUnknownAnimationDrawsNothingAndHolds",
     .type = 5,
     .frames = {{-1}, {-1}},
     .endType = 5,
     .endCounter = 0},
};

struct AnimCase : WidgetTest, ::testing::WithParamInterface<AnimRow> {};

TEST_P(AnimCase, StepsFrameByFrameToItsEnd) {
  const AnimRow& r = GetParam();
  Probe* w = Put(1, 0, 100, 100);
  w->SetState(r.state);
  w->StartAnim(r.type, r.dx, r.dy);
  const std::uint32_t colour = ArtColour(kArcSys, 1);
  for (std::size_t f = 0; f < r.frames.size(); ++f) {
    SCOPED_TRACE(f);
    const Frame& want = r.frames[f];
    // A fresh frame each time keeps the previous body from lingering one pixel left of a body that
    // has slid right.
    BeginFrame();
    w->overlays.clear();
    w->Draw();
    if (want.alpha < 0) {
      // The rectangle 40 to 240 by 90 to 140 covers every left edge a slide reaches plus the
      // 60-pixel body, so no ink means nothing was drawn.
      EXPECT_FALSE(Inked(40, 90, 200, 50));
      EXPECT_TRUE(w->overlays.empty());
      continue;
    }
    const int left = static_cast<int>(want.left);
    EXPECT_TRUE(NearColour(Pixel(left + 1, 110), Faded(colour, static_cast<std::uint8_t>(want.alpha)), 3))
        << std::hex << Pixel(left + 1, 110);
    // A black pixel just left of the body pins the drawn left edge to want.left.
    EXPECT_EQ(Pixel(left - 1, 110), 0u);
    ASSERT_EQ(w->overlays.size(), want.overlay ? 1u : 0u);
    if (want.overlay) {
      EXPECT_EQ(w->overlays[0].x, want.left);
    }
  }
  EXPECT_EQ(w->GetAnimType(), r.endType);
  EXPECT_EQ(w->GetAnimCounter(), r.endCounter);
  EXPECT_EQ(w->GetX(), r.endX);
  EXPECT_EQ(w->IsDead(), r.endDead);
}

INSTANTIATE_TEST_SUITE_P(Rows, AnimCase, ::testing::ValuesIn(kAnimRows), RowName<AnimRow>);

TEST_F(WidgetTest, ThePlainCounterCyclesAndDrivesTheHoverPulse) {
  // HoverAlpha follows the plain counter, which steps by 2 per draw. It rises to 255 at counter 20
  // and falls back after it, and the method and the free function must agree at each step.
  const int pulse[] = {0,   25,  51,  76,  102, 127, 153, 178, 204, 229,
                       255, 230, 204, 179, 153, 128, 102, 77,  51,  26};
  Probe* w = Put(1, 0, 100, 100);
  w->SetState(WidgetState::Shown);
  for (int cycle = 0; cycle < 2; ++cycle) {
    for (int i = 0; i < 20; ++i) {
      EXPECT_EQ(w->GetAnimCounter(), 2 * i);
      EXPECT_EQ(w->HoverAlpha(), pulse[i]) << 2 * i;
      EXPECT_EQ(HoverPulseAlpha(2 * i), pulse[i]);
      w->Draw();
    }
  }
  // Forty plain draws bring the counter back to 0, so it wraps after 38.
  EXPECT_EQ(w->GetAnimCounter(), 0);
}

TEST_F(WidgetTest, PlainDrawingByState) {
  struct Row {
    std::int16_t state;
    bool hidden;
    int alpha;  // -1: no body
    bool overlay;
  };
  // Dimmed draws both body and overlay at 153. Initial draws nothing. OverlayOnly draws only the
  // overlay. A hidden Shown widget draws neither.
  const Row rows[] = {{WidgetState::Enabled, false, 255, true},    {WidgetState::Shown, false, 255, true},
                      {WidgetState::Dimmed, false, 153, true},     {WidgetState::Initial, false, -1, false},
                      {WidgetState::OverlayOnly, false, -1, true}, {WidgetState::Shown, true, -1, false}};
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.state << (r.hidden ? " hidden" : ""));
    // Clearing first gives every row a new probe whose counter starts at 0, so the check of 2
    // reflects one draw.
    list.Clear();
    Probe* w = Put(1, 0, 100, 100);
    w->SetState(r.state);
    w->SetHidden(r.hidden);
    BeginFrame();
    w->Draw();
    if (r.alpha < 0) {
      EXPECT_EQ(Pixel(101, 110), 0u);
    } else {
      EXPECT_TRUE(
          NearColour(Pixel(101, 110), Faded(ArtColour(kArcSys, 1), static_cast<std::uint8_t>(r.alpha)), 3));
    }
    ASSERT_EQ(w->overlays.size(), r.overlay ? 1u : 0u);
    if (r.overlay) {
      EXPECT_EQ(w->overlays[0].alpha, r.state == WidgetState::Dimmed ? 153 : 255);
    }
    EXPECT_EQ(w->GetAnimCounter(), 2) << "the counter runs in every plain frame";
  }
  // Without an image nothing is drawn and the counter stays.
  auto* bare = Add<Probe>(1, 1, 0, 0, nullptr);
  bare->SetState(WidgetState::Shown);
  bare->Draw();
  EXPECT_TRUE(bare->overlays.empty());
  EXPECT_EQ(bare->GetAnimCounter(), 0);
}

TEST_F(WidgetTest, StackedCopiesStepThreePixelsAndAMapWidgetDrawsAtItsScroll) {
  // Passing false makes this a map widget, so the scroll moves where it is drawn.
  Probe* w = Put(1, 0, 100, 100, false);
  w->SetState(WidgetState::Shown);
  w->SetStackCount(3);
  game->ScrollX = -50;
  game->ScrollY = 20;
  w->Draw();
  // Copies at +0, +3 and +6 cover screen (50, 120) to (116, 156).
  EXPECT_TRUE(NearColour(Pixel(50, 120), ArtColour(kArcSys, 1), 3));
  EXPECT_TRUE(NearColour(Pixel(115, 155), ArtColour(kArcSys, 1), 3));
  // The first copy ends at y 150 and the second starts at x 53, which leaves (51, 151) empty.
  EXPECT_EQ(Pixel(51, 151), 0u) << "below the first copy, left of the others";
  EXPECT_EQ(Pixel(117, 130), 0u);
  EXPECT_EQ(w->ScreenPos().x, 50);
  EXPECT_EQ(w->ScreenPos().y, 120);
  EXPECT_TRUE(Shot("widget_stack.png"));
}

}  // namespace
