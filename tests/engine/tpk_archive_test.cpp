/*
 * Tests reading a tpk archive from a file into a list of TpkImage records, each with a width,
 * height, pixel count and 32-bit pixels. A read either loads every image, or fails and leaves the
 * archive cleared, even when a good archive was loaded before it. The fixture writes bytes built
 * by TpkBuilder to a.tpk in a temporary folder and reads them back. TpkImage's own setters, and
 * its conversion from a 24-bit kvrCDib, are tested separately.
 */
#include "game/engine/tpk_archive.h"

#include <gtest/gtest.h>

#include "game/engine/dib.h"
#include "tests/engine/image_builders.h"
#include "tests/support/temp_folder.h"

namespace {

using kvrtest::TpkBuilder;

struct TpkFixture : ::testing::Test {
  kvrtest::TempFolder dir;
  TpkArchive archive;
  // Overwrites a.tpk on each call, so every row reads its own bytes into the same archive object.
  bool Read(const std::string& bytes) {
    kvrtest::WriteFileBytes("a.tpk", bytes);
    return archive.ReadTpkFile("a.tpk");
  }
};

TEST_F(TpkFixture, ReadsEveryImageWithItsPixelsUnchanged) {
  TpkBuilder b;
  // Three images: a 1 x 1 with a given pixel, a 3 x 2 pattern, and the largest allowed size, 512 x
  // 512.
  b.Add(1, 1, {0x40302010}).Add(3, 2).Add(512, 512);
  ASSERT_TRUE(Read(b.Bytes()));
  EXPECT_TRUE(archive.IsLoaded());
  ASSERT_EQ(archive.GetImageCount(), 3u);
  // Bytes 10 20 30 40 in the file: alpha 0x40, red 0x30, green 0x20, blue 0x10.
  EXPECT_EQ(archive.GetImage(0)->pixels[0], 0x40302010u);
  const TpkImage* small = archive.GetImage(1);
  EXPECT_EQ(small->width, 3);
  EXPECT_EQ(small->height, 2);
  EXPECT_EQ(small->count, 6);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(small->pixels[y * 3 + x], kvrtest::PatternPixel(1, x, y));
  const TpkImage* big = archive.GetImage(2);
  // 512 x 512 = 262144 pixels, and the last index, 262143, is pixel (511, 511).
  EXPECT_EQ(big->count, 262144);
  EXPECT_EQ(big->pixels[262143], kvrtest::PatternPixel(2, 511, 511));
  // An index past the image count gives null.
  EXPECT_EQ(archive.GetImage(3), nullptr);
  archive.Clear();
  EXPECT_EQ(archive.GetImageCount(), 0u);
  EXPECT_FALSE(archive.IsLoaded());
}

TEST_F(TpkFixture, TrailingBytesAreNotRead) {
  TpkBuilder b;
  b.Add(2, 2);
  // Reading stops after the counted records, so extra bytes after them do not fail the read.
  EXPECT_TRUE(Read(b.Bytes() + "anything after the last record"));
}

TEST_F(TpkFixture, MalformedArchivesAreRefusedAndLeaveItCleared) {
  const auto base = [] {
    TpkBuilder b;
    b.Add(4, 3).Add(2, 2);
    return b;
  };
  struct Row {
    const char* name;
    std::string bytes;
  };
  std::vector<Row> rows;
  {
    auto b = base();
    b.version = 2;
    rows.push_back({"version 2", b.Bytes()});
  }
  {
    auto b = base();
    b.imageCount = 0;
    rows.push_back({"no images", b.Bytes()});
  }
  {
    auto b = base();
    b.images[1].tag = 0x87;
    rows.push_back({"second tag 0x87", b.Bytes()});
  }
  // Sides 0 and 513 lie just outside 1..512, and 0x80000000 lies far above it. The count and
  // pixels are set so that count and pixels agree, leaving the side as the fault.
  for (std::uint32_t side : {0u, 513u, 0x80000000u}) {
    auto b = base();
    b.images[0].width = side;
    b.images[0].count = 3;
    b.images[0].pixels.assign(3, 1);
    rows.push_back({"width out of range", b.Bytes()});
    b = base();
    b.images[1].height = side;
    b.images[1].count = 2;
    b.images[1].pixels.assign(2, 1);
    rows.push_back({"height out of range", b.Bytes()});
  }
  {
    auto b = base();
    // Image 0 is 4 x 3 = 12 pixels, so counts of 11 and 13 are refused. 262145 is one past 512 x
    // 512, with only 4 pixels behind it.
    b.images[0].count = 11;
    b.images[0].pixels.assign(11, 1);
    rows.push_back({"pixel count below width x height", b.Bytes()});
    b.images[0].count = 13;
    b.images[0].pixels.assign(13, 1);
    rows.push_back({"pixel count above width x height", b.Bytes()});
    b.images[0].count = 262145;
    b.images[0].pixels.assign(4, 1);
    rows.push_back({"pixel count beyond the scratch buffer", b.Bytes()});
    // 65536 x 65536 wraps to 0 in 32 bits: the count must still be refused.
    b = base();
    b.images[0].width = b.images[0].height = 65536;
    b.images[0].count = 0;
    b.images[0].pixels.assign(1, 1);
    rows.push_back({"width x height wraps", b.Bytes()});
  }
  {
    auto b = base();
    // A count of 3 with only two records runs out of bytes, as does 0xFFFFFFFF.
    b.imageCount = 3;
    rows.push_back({"fewer records than counted", b.Bytes()});
    b.imageCount = 0xFFFFFFFF;
    rows.push_back({"count the file cannot hold", b.Bytes()});
  }
  const std::string whole = base().Bytes();
  // Cut points range from an empty file to one byte short of the whole archive.
  for (std::size_t cut : {std::size_t{0}, std::size_t{5}, std::size_t{11}, std::size_t{12}, std::size_t{20},
                          std::size_t{27}, std::size_t{28}, whole.size() - 1}) {
    rows.push_back({"cut short", whole.substr(0, cut)});
  }
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    ASSERT_TRUE(Read(whole));  // a good read first, so a failure must clear it
    EXPECT_FALSE(Read(r.bytes));
    EXPECT_FALSE(archive.IsLoaded());
    EXPECT_EQ(archive.GetImageCount(), 0u);
    EXPECT_EQ(archive.GetImage(0), nullptr);
  }
}

// Each limit of a record header alone: the version, the image count, the tag, the
// pixel count (width x height) and the pixels themselves are all as they should be.
TEST_F(TpkFixture, EachSideLimitOfARecordHoldsAlone) {
  struct Row {
    const char* name;
    std::uint32_t width, height;
    bool read;
  };
  // 513 x 511 and 511 x 513 both hold fewer pixels than 512 x 512. Their refusal shows that each
  // side is limited to 512 on its own, not only the product.
  const Row rows[] = {
      {"512 wide, 1 tall", 512, 1, true},
      {"513 wide, 1 tall", 513, 1, false},
      {"513 wide, 511 tall: fewer pixels than 512 x 512", 513, 511, false},
      {"1 wide, 512 tall", 1, 512, true},
      {"1 wide, 513 tall", 1, 513, false},
      {"511 wide, 513 tall: fewer pixels than 512 x 512", 511, 513, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    TpkBuilder b;
    b.Add(2, 2).Add(r.width, r.height);
    // Image 0 is a valid 2 x 2, so a failure comes from image 1 alone and must still clear the
    // archive.
    EXPECT_EQ(Read(b.Bytes()), r.read);
    EXPECT_EQ(archive.IsLoaded(), r.read);
    EXPECT_EQ(archive.GetImageCount(), r.read ? 2u : 0u);
    if (r.read) {
      // The stored count equals width x height, for example 512 for 512 x 1.
      EXPECT_EQ(archive.GetImage(1)->count, static_cast<std::int32_t>(r.width * r.height));
    }
  }
}

// A path where no file exists fails the read.
TEST_F(TpkFixture, MissingFileFails) { EXPECT_FALSE(archive.ReadTpkFile("resource\\none.tpk")); }

// CopyFrom gives b the same width and pixel values. SetPixels fails on null pixels, leaving pixels
// null even after an earlier successful set, and it fails on a negative count.
TEST(TpkImageTest, SetPixelsAndCopy) {
  TpkImage a;
  const std::uint32_t px[] = {1, 2, 3, 4, 5, 6};
  ASSERT_TRUE(a.SetPixels(px, 3, 2, 6));
  TpkImage b;
  ASSERT_TRUE(b.CopyFrom(a));
  EXPECT_EQ(b.width, 3);
  EXPECT_EQ(b.pixels[5], 6u);
  EXPECT_FALSE(b.SetPixels(nullptr, 1, 1, 1));
  EXPECT_EQ(b.pixels, nullptr);
  EXPECT_FALSE(b.SetPixels(px, 1, 1, -1));
}

// The key matches with the first byte lowest: bytes 11 22 33 match 0xFF332211, and that pixel
// becomes 0. The output puts the first byte highest: bytes 44 55 66 become 0x80445566 with alpha
// 0x80. An 8-bit bitmap is refused.
TEST(TpkImageTest, FromDibKeysOutAndPutsTheFirstByteHighest) {
  kvrCDib dib;
  ASSERT_TRUE(dib.Create(2, 1, 24));
  std::uint8_t* p = dib.PixelAddress(0, 0);
  p[0] = 0x11, p[1] = 0x22, p[2] = 0x33;  // the key: red 0x11, green 0x22, blue 0x33
  p[3] = 0x44, p[4] = 0x55, p[5] = 0x66;
  TpkImage img;
  ASSERT_TRUE(img.FromDib(dib, 0xFF332211, 0x80));
  EXPECT_EQ(img.count, 2);
  EXPECT_EQ(img.pixels[0], 0u);
  EXPECT_EQ(img.pixels[1], 0x80445566u);
  kvrCDib eight;
  ASSERT_TRUE(eight.Create(2, 2, 8));
  EXPECT_FALSE(img.FromDib(eight, 0, 255));
}

}  // namespace
