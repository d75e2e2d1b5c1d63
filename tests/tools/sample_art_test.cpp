// The generated image archives, read back through the game's own reader, against
// where the widgets, screens and popups draw each image.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "game/engine/res_list.h"
#include "game/engine/tpk_archive.h"
#include "platform/files.h"
#include "platform/window/window_icon.h"
#include "tests/engine/engine_env.h"
#include "tests/engine/image_builders.h"
#include "tests/tools/sample_set.h"
#include "tools/artgen/tpk_writer.h"

namespace {

namespace fs = std::filesystem;

// Archive names the tests load from resource/<name>.tpk: from the build's run folder, from a fresh
// generator run, or through the game's resource list. A name missing here is never read or
// compared by any test.
const char* const kArchives[] = {"card",      "map",       "charactor",   "mapcharactor", "bg",
                                 "castle",    "mapcastle", "resbox",      "sys",          "numbers",
                                 "deckmake2", "bat_ef",    "phase_effect"};

// A run of images as the game draws them: archive, first index, how many, size, and
// whether they are drawn by adding their colour.
struct Drawn {
  // Must be one of kArchives, because the size test looks up its reader by this name in a map that
  // is filled only from that list.
  const char* archive;
  // The run covers the images first to first+count-1. For example, first 4 and count 6 covers
  // images 4 to 9. Indices that fall between rows, such as card image 3 or map image 4, get no
  // size or cover check here.
  int first, count;
  // Every image in the run must have exactly this width and height.
  int width, height;
  // For additive runs the test requires a black border all round and skips the transparency and
  // cover checks.
  bool additive = false;
  // How it covers its rectangle: a sprite on clear ground, a full tile, or a panel
  // whose top rows stay clear for what is drawn under it.
  enum Cover { kSprite, kFull, kOpenTop } cover = kSprite;
  // Label for the scoped trace, so a failure names the widget and not only the index.
  const char* what;
};

// Rows may share an archive, and their order does not matter. Each row is checked against the
// archive on its own, and the archive must hold at least first+count images.
const Drawn kDrawn[] = {
    {.archive = "card", .first = 0, .count = 3, .width = 80, .height = 90, .what = "frame, hover, back"},
    {.archive = "card", .first = 4, .count = 6, .width = 12, .height = 12, .what = "element pips"},
    {.archive = "card", .first = 10, .count = 2, .width = 14, .height = 16, .what = "hold and death icons"},
    {.archive = "map", .first = 0, .count = 4, .width = 150, .height = 80, .what = "tile, lands, hover"},
    {.archive = "map", .first = 5, .count = 3, .width = 150, .height = 80, .what = "range and move marks"},
    {.archive = "map", .first = 8, .count = 2, .width = 130, .height = 112, .what = "side markers"},
    {.archive = "map", .first = 10, .count = 1, .width = 150, .height = 80, .what = "unit plate"},
    {.archive = "charactor", .first = 0, .count = 29, .width = 80, .height = 90, .what = "portraits"},
    {.archive = "mapcharactor", .first = 0, .count = 58, .width = 150, .height = 100, .what = "board pieces"},
    {.archive = "castle", .first = 0, .count = 8, .width = 80, .height = 90, .what = "castle portraits"},
    {.archive = "mapcastle", .first = 0, .count = 8, .width = 150, .height = 100, .what = "castle pieces"},
    {.archive = "bg",
     .first = 0,
     .count = 2,
     .width = 400,
     .height = 128,
     .cover = Drawn::kOpenTop,
     .what = "bottom panels"},
    {.archive = "resbox", .first = 0, .count = 1, .width = 512, .height = 40, .what = "first status bar"},
    {.archive = "resbox", .first = 1, .count = 1, .width = 160, .height = 40, .what = "first end cap"},
    {.archive = "resbox", .first = 2, .count = 1, .width = 512, .height = 40, .what = "second status bar"},
    {.archive = "resbox", .first = 3, .count = 1, .width = 160, .height = 40, .what = "second end cap"},
    {.archive = "resbox", .first = 4, .count = 2, .width = 16, .height = 22, .what = "mana value frames"},
    {.archive = "resbox", .first = 6, .count = 7, .width = 128, .height = 28, .what = "text and stat bars"},
    {.archive = "resbox", .first = 13, .count = 1, .width = 360, .height = 88, .what = "description panel"},
    {.archive = "resbox", .first = 14, .count = 3, .width = 22, .height = 12, .what = "land bar"},
    {.archive = "resbox", .first = 17, .count = 1, .width = 44, .height = 28, .what = "uses box"},
    {.archive = "sys", .first = 0, .count = 2, .width = 64, .height = 44, .what = "end-step button"},
    {.archive = "sys",
     .first = 7,
     .count = 2,
     .width = 3,
     .height = 10,
     .cover = Drawn::kFull,
     .what = "gauge"},
    {.archive = "sys", .first = 9, .count = 4, .width = 240, .height = 48, .what = "turn steps"},
    {.archive = "sys", .first = 13, .count = 2, .width = 120, .height = 28, .what = "acting side"},
    {.archive = "sys", .first = 15, .count = 2, .width = 192, .height = 60, .what = "rules modes"},
    {.archive = "sys", .first = 17, .count = 1, .width = 22, .height = 22, .what = "rules check"},
    {.archive = "sys", .first = 18, .count = 1, .width = 8, .height = 20, .what = "land tick"},
    {.archive = "sys", .first = 19, .count = 3, .width = 36, .height = 40, .what = "action order"},
    {.archive = "numbers", .first = 0, .count = 11, .width = 10, .height = 14, .what = "face digits, minus"},
    {.archive = "numbers",
     .first = 21,
     .count = 20,
     .width = 20,
     .height = 28,
     .additive = true,
     .what = "damage and healing digits"},
    {.archive = "numbers",
     .first = 42,
     .count = 7,
     .width = 128,
     .height = 40,
     .additive = true,
     .what = "result icons"},
    {.archive = "deckmake2", .first = 0, .count = 1, .width = 158, .height = 19, .what = "list row"},
    {.archive = "deckmake2", .first = 1, .count = 1, .width = 30, .height = 19, .what = "count box"},
    {.archive = "deckmake2", .first = 2, .count = 1, .width = 160, .height = 24, .what = "row hover"},
    {.archive = "deckmake2", .first = 3, .count = 5, .width = 160, .height = 40, .what = "back, OK, tabs"},
    {.archive = "deckmake2", .first = 10, .count = 4, .width = 120, .height = 26, .what = "page buttons"},
    {.archive = "deckmake2", .first = 14, .count = 1, .width = 408, .height = 396, .what = "detail frame"},
    {.archive = "deckmake2", .first = 15, .count = 1, .width = 176, .height = 432, .what = "deck list panel"},
    {.archive = "deckmake2", .first = 16, .count = 1, .width = 208, .height = 422, .what = "pool list panel"},
    {.archive = "deckmake2",
     .first = 17,
     .count = 1,
     .width = 128,
     .height = 128,
     .cover = Drawn::kFull,
     .what = "background tile"},
    {.archive = "deckmake2", .first = 18, .count = 6, .width = 53, .height = 28, .what = "range grid"},
    {.archive = "deckmake2", .first = 24, .count = 1, .width = 160, .height = 40, .what = "button hover"},
    {.archive = "deckmake2", .first = 25, .count = 1, .width = 40, .height = 44, .what = "deck counter"},
    {.archive = "deckmake2", .first = 26, .count = 24, .width = 34, .height = 26, .what = "sort and filter"},
    {.archive = "deckmake2", .first = 50, .count = 1, .width = 36, .height = 26, .what = "small hover"},
    {.archive = "deckmake2", .first = 51, .count = 2, .width = 34, .height = 26, .what = "save and load"},
    {.archive = "bat_ef",
     .first = 0,
     .count = 16,
     .width = 96,
     .height = 80,
     .additive = true,
     .what = "battle effects"},
    {.archive = "phase_effect",
     .first = 0,
     .count = 3,
     .width = 480,
     .height = 100,
     .additive = true,
     .what = "match banners"},
    {.archive = "phase_effect",
     .first = 4,
     .count = 5,
     .width = 480,
     .height = 100,
     .additive = true,
     .what = "step banners"},
};

// The build's generated archives sit under this folder's resource subfolder. The first run of the
// generator test must reproduce them byte for byte.
std::string RunFolder() { return kvrtest::EnvFolder("KVR_RUN_DIR"); }
// Source art the generator reads. Tests copy it before editing it, so the shipped sources are
// never changed.
std::string ArtFolder() { return kvrtest::EnvFolder("KVR_SOURCE_DIR") + "/tools/artgen/art"; }

// Pixels are stored row by row, so (x, y) is at y*width+x. For example, in a 480-wide image, (2,
// 1) is pixel 482. The casts keep the product in size_t. The top byte is alpha, as the shifts by
// 24 elsewhere read it.
std::uint32_t At(const TpkImage& image, int x, int y) {
  return image.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) +
                      static_cast<std::size_t>(x)];
}

// Reads one generated archive with the game's reader.
struct ReadArchive {
  TpkArchive archive;
  // Uses EXPECT and not ASSERT, so a file that fails to load is reported and the caller still
  // runs. The caller's image-count checks then stop on the empty archive.
  explicit ReadArchive(const std::string& name) {
    EXPECT_TRUE(archive.ReadTpkFile(RunFolder() + "/resource/" + name + ".tpk")) << name;
  }
};

// Checks each drawn run against kDrawn: its size, that it is not blank, that no colour hides under
// zero alpha, and the edge rules for its blend mode or cover kind.
TEST(SampleArt, EveryDrawnImageHasItsSizeAndBlendState) {
  // Each archive is read once up front and shared by every row that names it.
  std::map<std::string, std::unique_ptr<ReadArchive>> read;
  for (const char* name : kArchives) read[name] = std::make_unique<ReadArchive>(name);
  for (const Drawn& row : kDrawn) {
    SCOPED_TRACE(std::string(row.archive) + " " + row.what);
    TpkArchive& archive = read[row.archive]->archive;
    // Guards GetImage below. For example, the result icons need 42+7 = 49 images in numbers.
    ASSERT_GE(archive.GetImageCount(), static_cast<std::uint32_t>(row.first + row.count));
    for (int i = row.first; i < row.first + row.count; ++i) {
      SCOPED_TRACE("image " + std::to_string(i));
      const TpkImage& image = *archive.GetImage(static_cast<std::uint32_t>(i));
      ASSERT_EQ(image.width, row.width);
      ASSERT_EQ(image.height, row.height);
      // clear counts pixels with alpha 0. lit counts pixels with any non-zero RGB, whatever their
      // alpha.
      int clear = 0, lit = 0;
      for (int n = 0; n < image.count; ++n) {
        const std::uint32_t p = image.pixels[static_cast<std::size_t>(n)];
        // Nothing hides colour under full transparency.
        if ((p >> 24) == 0) {
          // A fully transparent pixel must be 0 in all four bytes.
          ASSERT_EQ(p, 0u) << "pixel " << n;
          ++clear;
        }
        if ((p & 0xFFFFFF) != 0) ++lit;
      }
      // More than 2% of pixels must carry colour. For an 80x90 portrait that is 7200/50 = 144, so
      // at least 145 lit pixels.
      EXPECT_GT(lit, image.count / 50) << "an image with next to nothing in it";
      if (row.additive) {
        // Added to the screen: black all round its edge, so it shows no box.
        for (int x = 0; x < image.width; ++x) {
          // Only RGB is tested here. Alpha on the border may be anything, since additive drawing
          // adds colour and black adds nothing.
          EXPECT_EQ(At(image, x, 0) & 0xFFFFFF, 0u);
          EXPECT_EQ(At(image, x, image.height - 1) & 0xFFFFFF, 0u);
        }
        for (int y = 0; y < image.height; ++y) {
          EXPECT_EQ(At(image, 0, y) & 0xFFFFFF, 0u);
          EXPECT_EQ(At(image, image.width - 1, y) & 0xFFFFFF, 0u);
        }
      } else if (row.cover == Drawn::kSprite) {
        EXPECT_GT(clear, 0);
        for (const auto& [x, y] :
             {std::pair{0, 0}, std::pair{image.width - 1, 0}, std::pair{0, image.height - 1},
              std::pair{image.width - 1, image.height - 1}}) {
          EXPECT_LE(At(image, x, y) >> 24, 8u) << "corner " << x << "," << y;
        }
      } else if (row.cover == Drawn::kFull) {
        // A tile or gauge is drawn edge to edge, so any pixel with alpha 0 would show what lies
        // beneath.
        EXPECT_EQ(clear, 0) << "a full tile with holes";
      } else {
        // The first status bar's numbers are written across these rows.
        for (int n = 0; n < 16 * image.width; ++n) ASSERT_EQ(image.pixels[static_cast<std::size_t>(n)], 0u);
        // kOpenTop panels: the top 16 full rows must be zero, which for a 400-wide panel is 6400
        // pixels. The bottom-left corner must be fully opaque, showing the panel's body starts
        // below.
        EXPECT_EQ(At(image, 0, image.height - 1) >> 24, 0xFFu);
      }
    }
  }
}

// The markers of the acting unit and of the cells the player may pick pulse from clear
// to 2/3 opacity, and both the colour and the cover scale with the pulse: only large,
// opaque, outlined shapes show through most of it. They are drawn 10 px right of their
// cell and 50 px above it; part of them must lie on the cell itself (a cell of the far row
// has only the background above it), and none on the unit's values in its plate.
TEST(SampleArt, TheMarkersAreBoldAndLieOnTheirCell) {
  ReadArchive read("map");
  // Index 0 is the cell tile, and indices 8 and 9 are the two markers, so at least 10 images are
  // needed.
  ASSERT_GE(read.archive.GetImageCount(), 10u);
  // The tile's alpha decides which marker pixels lie on the cell: only tile pixels with alpha 128
  // or more count.
  const TpkImage& tile = *read.archive.GetImage(0);
  constexpr int kDx = 10, kDy = -50;              // the marker's corner in the cell's image
  constexpr double kCentreX = 75, kCentreY = 40;  // the cell's centre in its image
  for (std::uint32_t i : {8u, 9u}) {
    SCOPED_TRACE("marker " + std::to_string(i));
    const TpkImage& marker = *read.archive.GetImage(i);
    // Only pixels with non-zero alpha are counted. soft pixels are partly transparent, and only
    // opaque pixels go on to the colour, cell and distance checks.
    int opaque = 0, soft = 0, dark = 0, bright = 0, onCell = 0, onValues = 0;
    long red = 0, blue = 0;
    double nearest = 1e9;
    for (int y = 0; y < marker.height; ++y) {
      for (int x = 0; x < marker.width; ++x) {
        const std::uint32_t p = At(marker, x, y);
        const std::uint32_t a = p >> 24;
        if (a == 0) continue;
        // Maps a marker pixel into the cell image. For example, marker (40, 60) becomes (50, 10),
        // which can fall outside the tile's bounds.
        const int tx = x + kDx, ty = y + kDy;
        // The values area is x 48..112 and y 43..66, inclusive, in cell coordinates. Soft pixels
        // count here too, since they are tested before the opacity split.
        if (tx >= 48 && tx <= 112 && ty >= 43 && ty <= 66) ++onValues;
        if (a < 255) {
          ++soft;
          continue;
        }
        ++opaque;
        const int r = static_cast<int>((p >> 16) & 0xFF), g = static_cast<int>((p >> 8) & 0xFF),
                  b = static_cast<int>(p & 0xFF);
        // Dark means every channel is 50 or below. These pixels form the outline that shows on
        // light tiles.
        if (std::max({r, g, b}) <= 50) ++dark;
        // Integer luma weighted 3:6:1. For example, (200, 180, 100) gives (600+1080+100)/10 = 178,
        // which counts as bright. Only bright pixels add to the red and blue sums used for the
        // side colour.
        if ((3 * r + 6 * g + b) / 10 >= 170) {
          ++bright;
          red += r;
          blue += b;
        }
        // Out-of-bounds positions are skipped before At is called, so the tile is never read
        // outside its pixels.
        if (tx >= 0 && tx < tile.width && ty >= 0 && ty < tile.height && (At(tile, tx, ty) >> 24) >= 128)
          ++onCell;
        // Distance from the pixel's centre to the cell centre (75, 40). The minimum over all
        // opaque pixels must be at most 25.
        nearest = std::min(nearest, std::hypot(tx + 0.5 - kCentreX, ty + 0.5 - kCentreY));
      }
    }
    // With 1200 opaque pixels, the checks below need at most 600 soft, at least 120 dark and at
    // least 240 bright pixels.
    EXPECT_GE(opaque, 1200) << "too small to see at a low pulse";
    EXPECT_LE(soft, opaque / 2) << "soft edges and shadows fade out first";
    EXPECT_GE(dark * 10, opaque) << "no dark outline against the light tiles";
    EXPECT_GE(bright * 5, opaque) << "no light body against the dark ground";
    EXPECT_GE(onCell, 400) << "the marker floats above its cell";
    EXPECT_LE(nearest, 25) << "nothing reaches into the cell";
    EXPECT_EQ(onValues, 0) << "the marker covers a unit's values";
    // Image 8 marks the second player's turn, 9 the first's: red and blue.
    EXPECT_EQ(red > blue, i == 8);
  }
}

// Every image in every archive, including indices that kDrawn skips, must lie between 1 and
// kMaxSide on each side.
TEST(SampleArt, ArchivesStayWithinTheReadersLimits) {
  for (const char* name : kArchives) {
    SCOPED_TRACE(name);
    ReadArchive read(name);
    ASSERT_GT(read.archive.GetImageCount(), 0u);
    for (std::uint32_t i = 0; i < read.archive.GetImageCount(); ++i) {
      const TpkImage& image = *read.archive.GetImage(i);
      EXPECT_GE(image.width, 1);
      EXPECT_LE(image.width, TpkArchive::kMaxSide);
      EXPECT_GE(image.height, 1);
      EXPECT_LE(image.height, TpkArchive::kMaxSide);
      // The other tests walk count pixels and index by width, so count must equal width times
      // height.
      EXPECT_EQ(image.count, image.width * image.height);
    }
  }
}

TEST(SampleArt, EveryCardOfTheSetHasItsPicturesAndNoneIsLeftOver) {
  const cardgen::CardSet set = kvrtest::SampleSet();
  std::set<int> characters, castles;
  // Servants and rulers share the character picture numbers. The set drops repeats, so a picture
  // used by several cards counts once.
  for (const auto& s : set.servants) characters.insert(s.card.GetImageNo());
  for (const auto& r : set.rulers) characters.insert(r.card.GetImageNo());
  for (const auto& c : set.castles) castles.insert(c.card.GetImageNo());
  ASSERT_FALSE(characters.empty());
  ASSERT_FALSE(castles.empty());
  // Picture numbers count from 1 without a gap, so the archives hold exactly them.
  EXPECT_EQ(*characters.begin(), 1);
  EXPECT_EQ(*characters.rbegin(), static_cast<int>(characters.size()));
  EXPECT_EQ(*castles.begin(), 1);
  EXPECT_EQ(*castles.rbegin(), static_cast<int>(castles.size()));
  // Reads the archive afresh for each call and keeps only its image count.
  const auto count = [](const char* name) { return ReadArchive(name).archive.GetImageCount(); };
  EXPECT_EQ(count("charactor"), characters.size());
  // Two board images per character, matching the 58 board pieces for 29 portraits in kDrawn.
  EXPECT_EQ(count("mapcharactor"), 2 * characters.size());
  EXPECT_EQ(count("castle"), castles.size());
  EXPECT_EQ(count("mapcastle"), castles.size());
}

// Compares raw pixel sequences only, so two images with the same pixels and a different shape
// still count as repeats.
TEST(SampleArt, CardPicturesAreDistinct) {
  for (const char* name : {"charactor", "mapcharactor", "castle", "mapcastle"}) {
    SCOPED_TRACE(name);
    ReadArchive read(name);
    std::set<std::vector<std::uint32_t>> seen;
    for (std::uint32_t i = 0; i < read.archive.GetImageCount(); ++i) {
      const TpkImage& image = *read.archive.GetImage(i);
      // Copies the count pixels into a vector so it can serve as a set key.
      std::vector<std::uint32_t> pixels(image.pixels.get(), image.pixels.get() + image.count);
      EXPECT_TRUE(seen.insert(std::move(pixels)).second) << "image " << i << " repeats an earlier one";
    }
  }
}

struct ArchiveLoad : kvrtest::EngineEnv {};

// Loads every archive through the game's resource list and requires a texture for every item. No
// message box and no log line may appear.
TEST_F(ArchiveLoad, EveryArchiveLoadsThroughTheResourceListWithoutBoxOrLogError) {
  // LoadAll takes this holder to make textures, so it needs a window and must be initialised
  // first.
  kvrCDirectGraphics holder;
  ASSERT_TRUE(holder.Initialize(MakeWindow(32, 32), 32, 32, true));
  // The resource list is given a relative path, so the archives are copied into a resource folder
  // made here.
  ASSERT_TRUE(plat::GetFiles().MakeFolder("resource"));
  log.reset();
  // Starts a fresh log, so the check at the end sees only what is written from here on.
  log.emplace();
  for (const char* name : kArchives) {
    const std::string file = std::string("resource/") + name + ".tpk";
    kvrtest::WriteFileBytes(file, kvrtest::ReadFileBytes(RunFolder() + "/" + file));
    // Named with a backslash, as the game names its resources, while the copy above uses a forward
    // slash.
    CResList list(std::string("resource\\") + name + ".tpk");
    ASSERT_TRUE(list.LoadAll(&holder)) << name;
    ASSERT_GT(list.GetTable().Size(), 0u) << name;
    for (std::uint32_t i = 0; i < list.GetTable().Size(); ++i) {
      CResItem* item = list.GetItem(static_cast<std::int32_t>(i));
      ASSERT_NE(item, nullptr);
      EXPECT_NE(item->GetTexture(), nullptr) << name << " " << i;
    }
  }
  // Any message box or log line during the loads fails the test, even if every texture was made.
  EXPECT_TRUE(boxes.shown.empty());
  EXPECT_TRUE(kvrtest::LogLines().empty());
}

TEST(SampleArt, TheWriterLaysArchivesOutAsTheReadersTestsBuildThem) {
  // The builder the reader's tests use fills the reserved fields with noise; the
  // writer leaves them zero. Otherwise the bytes are the same.
  kvrtest::TpkBuilder b;
  // Two images with 2 and 3 pixels. The first mixes a partly transparent pixel with an opaque
  // black one.
  b.Add(2, 1, {0x40302010u, 0xFF000000u}).Add(1, 3, {1, 2, 3});
  std::string expected = b.Bytes();
  // Clears the reserved bytes that the builder fills with noise, so the two byte strings can be
  // compared directly.
  for (std::size_t at : {1, 2, 3, 8, 9, 10, 11}) expected[at] = '\0';
  std::vector<artgen::Image> images(2);
  images[0] = {2, 1, {0x40302010u, 0xFF000000u}};
  images[1] = {1, 3, {1, 2, 3}};
  EXPECT_EQ(artgen::TpkBytes(images), expected);
}

// Icon group 5 must hold three images in the order and sizes below.
TEST(SampleArt, TheProgramIconHasItsThreeImages) {
  const plat::IconGroup* icon = plat::FindProgramIcon(5);
  ASSERT_NE(icon, nullptr);
  ASSERT_EQ(icon->count, 3);
  struct Expect {
    int size, colours;
  };
  // Per index: 32 px with 256 colours, 16 px with 16 colours, 32 px with 16 colours.
  const Expect expect[] = {{32, 256}, {16, 16}, {32, 16}};
  for (int i = 0; i < 3; ++i) {
    const plat::IconImage& image = icon->images[i];
    SCOPED_TRACE(i);
    EXPECT_EQ(image.width, expect[i].size);
    EXPECT_EQ(image.height, expect[i].size);
    EXPECT_EQ(image.colours, expect[i].colours);
    std::set<std::uint32_t> colours;
    int opaque = 0;
    for (int n = 0; n < image.width * image.height; ++n) {
      const std::uint32_t p = image.pixels[n];
      // Icons allow only fully clear or fully opaque pixels. Clear pixels must also be all zero.
      ASSERT_TRUE((p >> 24) == 0 || (p >> 24) == 0xFF);
      if (p >> 24) {
        ++opaque;
        colours.insert(p);
      } else {
        EXPECT_EQ(p, 0u);
      }
    }
    // The distinct opaque colours must fit the image's stated palette.
    EXPECT_LE(colours.size(), static_cast<std::size_t>(expect[i].colours));
    // More than a third of the pixels must be opaque. For a 32x32 image that means at least 342.
    EXPECT_GT(opaque, image.width * image.height / 3);
  }
  // Of the two 32 px images, the largest chosen must be the 256-colour one at index 0.
  EXPECT_EQ(plat::LargestIconImage(icon), &icon->images[0]);
}

// Runs the generator on an art folder into a run folder.
int RunArtgen(const std::string& art, const std::string& run) {
  // KVR_ARTGEN is the generator's path. Both folders are quoted. All output goes to artgen.out in
  // the working folder, and the return value is what std::system gives back, where 0 means
  // success.
  const std::string command =
      std::string("\"") + KVR_ARTGEN + "\" \"" + art + "\" \"" + run + "\" >artgen.out 2>&1";
  return std::system(command.c_str());
}

// Bytes of each archive under run/resource, keyed by archive name, ready for whole-map comparison.
std::map<std::string, std::string> Archives(const std::string& run) {
  std::map<std::string, std::string> out;
  for (const char* name : kArchives) {
    out[name] = kvrtest::ReadFileBytes(run + "/resource/" + name + ".tpk");
  }
  return out;
}

struct ArtGenerator : ::testing::Test {
  // Kept for each test's lifetime. The tests write relative paths such as first, art, changed and
  // artgen.out.
  kvrtest::TempFolder dir;
};

TEST_F(ArtGenerator, DrawsTheSameBytesEveryTimeAndRedrawsOnlyWhatASourceChangeTouches) {
  // A failed run prints the generator's output with the failure.
  ASSERT_EQ(RunArtgen(ArtFolder(), "first"), 0) << kvrtest::ReadFileBytes("artgen.out");
  const auto first = Archives("first");
  // A fresh run must give exactly the archives the build wrote.
  EXPECT_EQ(first, Archives(RunFolder())) << "the build's archives differ from a fresh run";
  // A second run over the same folder rewrites nothing.
  const auto stamp = fs::last_write_time("first/resource/card.tpk");
  ASSERT_EQ(RunArtgen(ArtFolder(), "first"), 0);
  EXPECT_EQ(kvrtest::ReadFileBytes("artgen.out"), "");
  EXPECT_EQ(fs::last_write_time("first/resource/card.tpk"), stamp);

  // Replaces the first match of from with to in file. touched lists the archives whose bytes must
  // then differ from the first run, and every other archive must stay equal.
  struct Change {
    const char* file;
    const char* from;
    const char* to;
    std::set<std::string> touched;
  };
  const Change changes[] = {
      {"map/plate.svg", "rx=\"4\"", "rx=\"9\"", {"map"}},
      {"unit/parts/dragon.svg",
       "<circle cx=\"84\" cy=\"31\" r=\"2\"",
       "<circle cx=\"84\" cy=\"31\" r=\"3\"",
       {"charactor", "mapcharactor"}},
      {"ui/key_button.svg",
       "rx=\"4\" fill=\"url(#keyFill)\"",
       "rx=\"2\" fill=\"url(#keyFill)\"",
       {"deckmake2"}},
  };
  for (const Change& c : changes) {
    SCOPED_TRACE(c.file);
    // A fresh copy for each change, so earlier edits do not pile up.
    fs::remove_all("art");
    fs::copy(ArtFolder(), "art", fs::copy_options::recursive);
    std::string text = kvrtest::ReadFileBytes(std::string("art/") + c.file);
    const std::size_t at = text.find(c.from);
    ASSERT_NE(at, std::string::npos);
    text.replace(at, std::strlen(c.from), c.to);
    kvrtest::WriteFileBytes(std::string("art/") + c.file, text);
    // Emptied for each change, so every run draws into a clean folder.
    fs::remove_all("changed");
    ASSERT_EQ(RunArtgen("art", "changed"), 0) << kvrtest::ReadFileBytes("artgen.out");
    const auto changed = Archives("changed");
    for (const char* name : kArchives) {
      // Two-way check: an archive differs exactly when it is listed as touched. Over-redrawing
      // fails, and so does missing a change.
      EXPECT_EQ(changed.at(name) != first.at(name), c.touched.count(name) == 1) << name;
    }
  }
}

// Appends a placeholder with an unknown name to one source. The run must fail, name the
// placeholder in its output, and leave no card archive behind.
TEST_F(ArtGenerator, ABrokenSourceStopsWithAMessageAndWritesNothing) {
  fs::copy(ArtFolder(), "art", fs::copy_options::recursive);
  std::string text = kvrtest::ReadFileBytes("art/card/pip.svg");
  text += "{{no_such_colour}}";
  kvrtest::WriteFileBytes("art/card/pip.svg", text);
  EXPECT_NE(RunArtgen("art", "out"), 0);
  EXPECT_NE(kvrtest::ReadFileBytes("artgen.out").find("no_such_colour"), std::string::npos);
  EXPECT_FALSE(fs::exists("out/resource/card.tpk"));
}

}  // namespace
