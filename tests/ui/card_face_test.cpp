/*
 * Tests how the card widget draws a card's face and how the detail card widget follows the game's
 * detail fields. Each row of the face table fills a CServant and draws it in a CCardWidget placed
 * at a fixed point. The row's spots are then read back: each spot must show a given image of a
 * given archive at a given alpha, or stay black. A screenshot is saved for each row. Two fixed
 * tests cover a widget with no card, and the frame-by-frame lag of the detail card for both of its
 * ids.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "game/carddata/servant.h"
#include "game/ui/detail_card.h"
#include "tests/ui/widget_env.h"

namespace {

// The widget's screen origin: every spot offset is added to it, so the portrait spot (30, 40) is
// read at pixel (230, 190).
constexpr int kPx = 200;
constexpr int kPy = 150;

// A point of the face and the art that must show there (archive -1: black).
struct Spot {
  // Printed with a failed check, so a failure names the part of the face.
  const char* what;
  // Offset from the widget's origin; it may be negative, as for pips at dx -6 or the value frame
  // at dy -8, which lie outside the body.
  int dx, dy;
  // A negative archive means the pixel must read exactly 0 rather than match an image.
  int archive, image;
  // Pips are expected at 204; every other spot is expected opaque.
  std::uint8_t alpha = 255;
};

// Designated initialisers let a row name only what it changes; the defaults are kind 10, picture
// 1, mana 1, no elements and no points.
struct FaceRow {
  const char* name;
  std::uint8_t kind = 10;
  std::int32_t imageNo = 1;
  std::int32_t mana = 1;
  std::array<std::int16_t, 6> elements{};
  std::uint8_t hold = 0, death = 0;
  std::vector<Spot> spots = {};
};

// Worked cases: mana -3 draws the minus sign at dx 48 and the digit 3 at dx 58; mana 12 keeps only
// its last digit 2; hold 205 shows tens 0 and units 5. The lowest int is written as -2147483647 -
// 1 because 2147483648 does not fit an int literal, and its last digit is 8.
const FaceRow kFaceRows[] = {
    {.name = "ServantWithPipsAndBothPointGroups",
     .imageNo = 2,
     .mana = 3,
     .elements = {2, 0, 1, 0, 0, 0},
     .hold = 3,
     .death = 7,
     .spots = {{"portrait", 30, 40, kArcCharactor, 1},
               {"value frame", 75, -8, kArcResBox, 4},
               {"mana digit", 58, 5, kArcNumbers, 3},
               {"no minus sign", 48, 5, kArcCharactor, 1},
               {"pip 0", -6, 2, kArcCard, 4, 204},
               {"pip 1", -6, 12, kArcCard, 4, 204},
               {"pip 2", -6, 22, kArcCard, 6, 204},
               {"no pip 3", -6, 32, -1, 0},
               {"hold icon", 47, 69, kArcCard, 10},
               {"hold tens", 63, 90, kArcNumbers, 0},
               {"hold units", 83, 90, kArcNumbers, 3},
               {"death icon above", 47, 54, kArcCard, 11},
               {"death tens", 63, 60, kArcNumbers, 0},
               {"death units", 83, 60, kArcNumbers, 7}}},
    {.name = "CastleWithNegativeManaAndDeathPointsAlone",
     .kind = 100,
     .imageNo = 1,
     .mana = -3,
     .elements = {0, 0, 0, 0, 0, 1},
     .death = 12,
     .spots = {{"castle portrait", 30, 40, kArcCastle, 0},
               {"castle value frame", 75, -8, kArcResBox, 5},
               {"minus sign", 48, 5, kArcNumbers, 10},
               {"digit of the absolute remainder", 58, 5, kArcNumbers, 3},
               {"pip of element 5 first", -6, 2, kArcCard, 9, 204},
               {"death icon in the hold place", 47, 69, kArcCard, 11},
               {"death tens", 63, 75, kArcNumbers, 1},
               {"death units", 83, 75, kArcNumbers, 2}}},
    {.name = "ManaTwelveShowsItsLastDigitAndHoldOverAHundredItsLastTwo",
     .mana = 12,
     .elements = {-3, 1, 0, 0, 0, 0},
     .hold = 205,
     .spots = {{"mana digit", 58, 5, kArcNumbers, 2},
               {"a negative count draws no pip", -6, 2, kArcCard, 5, 204},
               {"hold tens", 63, 75, kArcNumbers, 0},
               {"hold units", 83, 75, kArcNumbers, 5},
               {"no death icon", 47, 54, kArcCharactor, 0}}},
    // A picture number from the card that names no picture shows none, not the
    // archive's last image; element counts up to 32767 stop at the card's lower edge.
    {.name = "OutOfRangeNumbersFromTheCardStayWithinTheFace",
     .imageNo = 0,
     .mana = -2147483647 - 1,
     .elements = {32767, 32767, 0, 0, 0, 0},
     .spots = {{"no portrait: the body shows", 30, 40, kArcCard, 0},
               {"minus sign", 48, 5, kArcNumbers, 10},
               {"digit 8", 58, 5, kArcNumbers, 8},
               {"last pip starts inside", -6, 92, kArcCard, 4, 204},
               {"nothing below", -6, 102, -1, 0}}},
    {.name = "APictureNumberPastTheArchiveShowsNone",
     .imageNo = 33,
     .spots = {{"no portrait: the body shows", 30, 40, kArcCard, 0}}},
};

// Joins the widget fixture with the parameter interface, so each face row runs as its own test.
struct FaceCase : kvrtest::WidgetEnv, ::testing::WithParamInterface<FaceRow> {};

TEST_P(FaceCase, EveryPartWhereTheFacePutsIt) {
  const FaceRow& r = GetParam();
  // The card lives on the stack and is handed to the widget by pointer, so it must outlive the
  // Draw call.
  CServant card;
  card.kind = r.kind;
  card.imageNo = r.imageNo;
  card.manaValue = r.mana;
  card.elements = r.elements;
  card.holdPoints = r.hold;
  card.deathPoints = r.death;
  // The body is image 0 of the card archive, which is why a face with no portrait expects that
  // image at (30, 40).
  auto* w = Add<CCardWidget>(1, 0, kPx, kPy, Image(kArcCard, 0));
  w->SetState(WidgetState::Shown);
  w->SetCard(&card);
  w->Draw();
  for (const Spot& s : r.spots) {
    // Read once, so the same value serves both the black check and the hex dump in a failure
    // message.
    const std::uint32_t got = Pixel(kPx + s.dx, kPy + s.dy);
    if (s.archive < 0) {
      EXPECT_EQ(got, 0u) << s.what;
    } else {
      EXPECT_TRUE(Shows(kPx + s.dx, kPy + s.dy, s.archive, s.image, s.alpha))
          << s.what << " " << std::hex << got;
    }
  }
  // The file name carries the row's name, for example
  // card_face_APictureNumberPastTheArchiveShowsNone.png.
  EXPECT_TRUE(Shot(std::string("card_face_") + r.name + ".png"));
}

INSTANTIATE_TEST_SUITE_P(Rows, FaceCase, ::testing::ValuesIn(kFaceRows),
                         [](const ::testing::TestParamInfo<FaceRow>& row) {
                           // gtest accepts only letters, digits and underscores in test names, so
                           // each row name must be a unique identifier of that form.
                           return std::string(row.param.name);
                         });

struct CardFaceTest : kvrtest::WidgetEnv {};

// With no SetCard, the body fills both the portrait and mana places, and the value frame's place
// above the body stays black.
TEST_F(CardFaceTest, AWidgetWithoutACardDrawsOnlyItsBody) {
  auto* w = Add<CCardWidget>(1, 0, kPx, kPy, Image(kArcCard, 0));
  w->SetState(WidgetState::Shown);
  w->Draw();
  EXPECT_TRUE(Shows(kPx + 30, kPy + 40, kArcCard, 0));
  EXPECT_TRUE(Shows(kPx + 58, kPy + 5, kArcCard, 0));
  EXPECT_EQ(Pixel(kPx + 75, kPy - 8), 0u);
}

// Going by the step tables, the face draws in the same frame as the card, and the body frame draws
// one frame later. When the card goes, the body frame lingers for one frame. Picture number 3 is
// expected as image 2, as in the face rows, where number 2 shows image 1.
TEST_F(CardFaceTest, TheDetailCardFollowsTheDetailFieldsOneFrameLate) {
  CServant shown;
  shown.imageNo = 3;
  struct Step {
    const char* what;
    bool detail, pinned;
    bool body, face;  // drawn in this frame
    std::int16_t stateAfter;
  };
  const Step anyDetail[] = {
      {"refreshed without a card: the frame once", false, false, true, false, WidgetState::OverlayOnly},
      {"then nothing", false, false, false, false, WidgetState::OverlayOnly},
      {"a card: the face at once", true, false, false, true, WidgetState::Shown},
      {"then the frame under it", true, false, true, true, WidgetState::Shown},
      {"the card goes: the frame lingers", false, false, true, false, WidgetState::OverlayOnly},
      {"then nothing", false, false, false, false, WidgetState::OverlayOnly},
  };
  const Step pinnedOnly[] = {
      {"refreshed unpinned: nothing", true, false, false, false, WidgetState::OverlayOnly},
      {"still unpinned", true, false, false, false, WidgetState::OverlayOnly},
      {"pinned: the face", true, true, false, true, WidgetState::Shown},
      {"then the frame", true, true, true, true, WidgetState::Shown},
      {"unpinned again", true, false, true, false, WidgetState::OverlayOnly},
  };
  // The list and both game fields are reset for each id, so neither run inherits widgets or a card
  // from the other.
  for (std::int16_t id : {CDetailCardWidget::kAnyDetail, CDetailCardWidget::kPinnedOnly}) {
    SCOPED_TRACE(id);
    list.Clear();
    game->DetailCard = nullptr;
    game->DetailPinned = false;
    auto* w = Add<CDetailCardWidget>(0xD000, id, 400, 154, Image(kArcCard, 0));
    // The pinned-only run starts with a card present but unpinned, so that Refresh alone does not
    // show it.
    if (id == CDetailCardWidget::kPinnedOnly) game->DetailCard = &shown;
    w->Refresh();
    // Id 0 takes the any-detail table; after Refresh only that id starts Shown.
    EXPECT_EQ(w->GetState(), id == 0 ? WidgetState::Shown : WidgetState::OverlayOnly);
    // Binding a const reference to the temporary vector keeps it alive for the loop.
    const auto& steps = id == 0 ? std::vector<Step>(std::begin(anyDetail), std::end(anyDetail))
                                : std::vector<Step>(std::begin(pinnedOnly), std::end(pinnedOnly));
    for (const Step& s : steps) {
      SCOPED_TRACE(s.what);
      // The fields are set before BeginFrame, so each Draw sees the new values in that same frame.
      game->DetailCard = s.detail ? &shown : nullptr;
      game->DetailPinned = s.pinned;
      BeginFrame();
      w->Draw();
      EXPECT_EQ(Shows(400 + 75, 154 + 95, kArcCard, 0), s.body);
      EXPECT_EQ(Shows(400 + 30, 154 + 40, kArcCharactor, 2), s.face);
      EXPECT_EQ(w->GetState(), s.stateAfter);
      // GetCard reports the card only in frames where the face was drawn, and null otherwise.
      EXPECT_EQ(w->GetCard(), s.face ? &shown : nullptr);
    }
  }
}

}  // namespace
