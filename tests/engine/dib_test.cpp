/*
 * Tests kvrCDib in two ways. Create builds one block in which the 40-byte header comes first, then
 * a 1024-byte palette only for 8 bits, then rows stored bottom-up and padded to four bytes;
 * unsupported depths or sizes leave the block empty. LoadBmp reads 24-bit and 8-bit files after
 * headers of 40, 108 or 124 bytes and refuses each malformed file, leaving no bits. BmpFixture
 * writes the builder's bytes to t.bmp before each load.
 */
#include "game/engine/dib.h"

#include <gtest/gtest.h>

#include "tests/engine/image_builders.h"
#include "tests/support/temp_folder.h"

namespace {

using kvrtest::BmpBuilder;

TEST(DibCreate, LayoutOfTheBlock) {
  kvrCDib dib;
  ASSERT_TRUE(dib.Create(3, 2, 24));
  EXPECT_EQ(dib.GetStride(), 12);  // 9 bytes of pixels padded to 12
  EXPECT_EQ(dib.GetBytesPerPixel(), 3);
  const BitmapInfoHeader* h = dib.GetHeader();
  EXPECT_EQ(h->size, 40u);
  EXPECT_EQ(h->width, 3);
  EXPECT_EQ(h->height, 2);
  EXPECT_EQ(h->planes, 1);
  EXPECT_EQ(h->bitCount, 24);
  EXPECT_EQ(h->compression, 0u);
  // The image size is the stride times the rows: 12 * 2 = 24.
  EXPECT_EQ(h->sizeImage, 24u);
  EXPECT_EQ(dib.GetBits(), reinterpret_cast<std::uint8_t*>(dib.GetHeader()) + 40);
  // Rows are bottom-up: the top row is the last in memory.
  EXPECT_EQ(dib.PixelAddress(0, 0), dib.GetBits() + 12);
  // Row 1 is the bottom row, so it is stored first at offset 0, and x = 2 adds 2 * 3 bytes.
  EXPECT_EQ(dib.PixelAddress(2, 1), dib.GetBits() + 6);

  ASSERT_TRUE(dib.Create(5, 1, 8));
  // Five one-byte pixels are padded to 8.
  EXPECT_EQ(dib.GetStride(), 8);
  // 256 palette entries of 4 bytes sit between the header and the pixels.
  EXPECT_EQ(dib.GetBits(), reinterpret_cast<std::uint8_t*>(dib.GetHeader()) + 40 + 1024);
  EXPECT_NE(dib.GetPalette(), nullptr);
}

// The rows cover depths other than 8 and 24, zero or negative sizes, and 70000 x 70000 x 24, whose
// 210000-byte rows make about 14.7e9 bytes, more than 32 bits can hold.
TEST(DibCreate, RefusesWhatNoBlockCanBeMadeFor) {
  struct Row {
    int w, h, bits;
  } rows[] = {{4, 4, 16}, {4, 4, 32}, {4, 4, 1},  {0, 4, 24},
              {4, 0, 24}, {-1, 4, 8}, {4, -4, 8}, {70000, 70000, 24}};
  for (const Row& r : rows) {
    kvrCDib dib;
    EXPECT_FALSE(dib.Create(r.w, r.h, r.bits)) << r.w << "x" << r.h << "x" << r.bits;
    // A failed Create must leave both the header and the bits null.
    EXPECT_EQ(dib.GetBits(), nullptr);
    EXPECT_EQ(dib.GetHeader(), nullptr);
  }
}

struct BmpFixture : ::testing::Test {
  kvrtest::TempFolder dir;
  kvrCDib dib;
  bool Load(const std::string& bytes) {
    kvrtest::WriteFileBytes("t.bmp", bytes);
    return dib.LoadBmp("t.bmp");
  }
};

TEST_F(BmpFixture, Reads24BitRowsBottomUpWithPadding) {
  BmpBuilder b;
  b.width = 3;
  b.height = 2;
  // Each channel differs by x and y. For example, x = 2, y = 1 gives 0x030201 * 3 + 0x101010 =
  // 0x191613, so a swapped row or channel shows.
  b.pixel = [](int x, int y) { return static_cast<std::uint32_t>(0x030201 * (x + 1) + 0x101010 * y); };
  ASSERT_TRUE(Load(b.Bytes()));
  EXPECT_EQ(dib.GetWidth(), 3);
  EXPECT_EQ(dib.GetBitCount(), 24);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) {
      const std::uint32_t want = b.pixel(x, y);
      const std::uint8_t* p = dib.PixelAddress(x, y);
      // The stored bytes run from the low byte of the builder's value upward.
      EXPECT_EQ(p[0], want & 0xFF);
      EXPECT_EQ(p[1], (want >> 8) & 0xFF);
      EXPECT_EQ(p[2], (want >> 16) & 0xFF);
    }
}

TEST_F(BmpFixture, Reads8BitPaletteAfterALargerHeader) {
  // The palette follows the header, so the loader must skip by the header's own size and not
  // assume 40 bytes.
  for (std::uint32_t headerSize : {40u, 108u, 124u}) {
    BmpBuilder b;
    b.bitCount = 8;
    b.width = 5;
    b.height = 3;
    b.headerSize = headerSize;
    b.palette = {0x000000, 0x102030, 0xFFFFFF};
    // The indexes cycle 0, 1, 2, so every palette entry is used.
    b.pixel = [](int x, int y) { return static_cast<std::uint32_t>((x + y) % 3); };
    ASSERT_TRUE(Load(b.Bytes())) << headerSize;
    EXPECT_EQ(dib.GetPalette()[1].red, 0x10);
    EXPECT_EQ(dib.GetPalette()[1].green, 0x20);
    EXPECT_EQ(dib.GetPalette()[1].blue, 0x30);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 5; ++x) EXPECT_EQ(*dib.PixelAddress(x, y), (x + y) % 3);
  }
}

TEST_F(BmpFixture, RefusesFilesItCannotRead) {
  struct Row {
    const char* name;
    std::string bytes;
  };
  std::vector<Row> rows;
  // Each case starts from a good 3 x 2 file and applies one change.
  const auto with = [](auto change) {
    BmpBuilder b;
    b.width = 3;
    b.height = 2;
    change(b);
    return b.Bytes();
  };
  std::string bad = with([](BmpBuilder&) {});
  bad[0] = 'B', bad[1] = 'A';
  rows.push_back({"not BM", bad});
  rows.push_back({"16 bits", with([](BmpBuilder& b) { b.bitCount = 16; })});
  rows.push_back({"32 bits", with([](BmpBuilder& b) { b.bitCount = 32; })});
  rows.push_back({"run-length compressed", with([](BmpBuilder& b) { b.compression = 1; })});
  rows.push_back({"core header", with([](BmpBuilder& b) { b.headerSize = 12; })});
  std::string pastEnd = with([](BmpBuilder&) {});
  // Offset 14 is the info header's size field, just after the 14-byte file header; this value puts
  // the header's end far past the file.
  kvrtest::SetU32(pastEnd, 14, 0x7FFFFFF0);
  rows.push_back({"header past the end", pastEnd});
  rows.push_back({"top-down", with([](BmpBuilder& b) { b.height = -2; })});
  rows.push_back({"no width", with([](BmpBuilder& b) { b.width = 0; })});
  rows.push_back({"short palette", with([](BmpBuilder& b) {
                    b.bitCount = 8;
                    b.colours = 16;
                  })});
  rows.push_back({"colour table on 24 bits", with([](BmpBuilder& b) { b.colours = 4; })});
  std::string huge = with([](BmpBuilder&) {});
  // Offsets 18 and 22 hold width and height; 0x7FFFFFFF each makes the pixel size overflow.
  kvrtest::SetU32(huge, 18, 0x7FFFFFFF);
  kvrtest::SetU32(huge, 22, 0x7FFFFFFF);
  rows.push_back({"size that overflows", huge});
  std::string large = with([](BmpBuilder&) {});
  // A valid 10000 x 10000 size, but the file holds only two rows.
  kvrtest::SetU32(large, 18, 10000);
  kvrtest::SetU32(large, 22, 10000);
  rows.push_back({"rows the file does not hold", large});
  const std::string whole = with([](BmpBuilder&) {});
  // Cuts fall inside the file header (13), inside the info header (30), one byte before the pixels
  // (53), and inside the last row's pixels (size - 4 removes the 3 padding bytes and one pixel
  // byte).
  for (std::size_t cut :
       {std::size_t{0}, std::size_t{13}, std::size_t{30}, std::size_t{53}, whole.size() - 4})
    rows.push_back({"cut short", whole.substr(0, cut)});
  const std::string whole8 = with([](BmpBuilder& b) { b.bitCount = 8; });
  // 1000 palette bytes are fewer than the 1024 that 256 entries need.
  rows.push_back({"palette cut short", whole8.substr(0, 54 + 1000)});

  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_FALSE(Load(r.bytes));
    EXPECT_EQ(dib.GetBits(), nullptr);
  }
  // The last row's padding may be missing: its pixels are all there.
  EXPECT_TRUE(Load(whole.substr(0, whole.size() - 3)));
  // A file that isn't there fails too.
  EXPECT_FALSE(dib.LoadBmp("missing.bmp"));
}

}  // namespace
