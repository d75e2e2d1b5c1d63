/*
 * Tests CResList, which reads a .tpk archive from a backslash path and turns each image into a
 * CResItem. Each item holds a texture created through the kvrCDirectGraphics holder. Items live
 * both in a CPtrTable of slots, fetched with GetItem, and in a chain kept in load order. The tests
 * cover bulk loading, lazy loading of emptied or failed slots, index clamping, releasing items,
 * and the message box and log line for a missing archive.
 */
#include "game/engine/res_list.h"

#include <gtest/gtest.h>

#include "platform/files.h"
#include "tests/engine/engine_env.h"
#include "tests/engine/image_builders.h"

namespace {

using Lines = std::vector<std::string>;

// SetUp gives the holder a 32 x 32 window and creates the resource folder. It then replaces the
// log, so LogLines sees only what the test itself writes.
struct ResListTest : kvrtest::EngineEnv {
  kvrCDirectGraphics holder;
  void SetUp() override {
    ASSERT_TRUE(holder.Initialize(MakeWindow(32, 32), 32, 32, true));
    ASSERT_TRUE(plat::GetFiles().MakeFolder("resource"));
    log.reset();
    log.emplace();
  }
  // Image n is (n + 1) x 2 and filled with the builder's pattern, so an item's width names its
  // index and its first texel equals PatternPixel(n, 0, 0).
  static void WriteArchive(const std::string& name, int images) {
    kvrtest::TpkBuilder b;
    for (int i = 0; i < images; ++i) b.Add(static_cast<std::uint32_t>(i + 1), 2);
    kvrtest::WriteFileBytes("resource/" + name, b.Bytes());
  }
};

TEST_F(ResListTest, LoadAllMakesEveryItemAndDropsTheDecodedImages) {
  WriteArchive("card.tpk", 5);
  CResList list("resource\\card.tpk");
  ASSERT_TRUE(list.LoadAll(&holder));
  // After LoadAll succeeds, the decoded images are gone (count 0, not loaded), but the table keeps
  // one slot per image.
  EXPECT_EQ(list.GetImageCount(), 0u);
  EXPECT_FALSE(list.IsLoaded());
  EXPECT_EQ(list.GetTable().Size(), 5u);
  // Items are chained in load order and each holds its image's texture.
  int n = 0;
  for (CResItem* item = list.GetFirstItem(); item; item = item->GetNext(), ++n) {
    EXPECT_EQ(item, list.GetItem(n));
    EXPECT_EQ(item->GetImageWidth(), n + 1);
    ASSERT_NE(item->GetTexture(), nullptr);
    EXPECT_EQ(item->GetTexture()->Texels()[0], kvrtest::PatternPixel(static_cast<std::uint32_t>(n), 0, 0));
  }
  EXPECT_EQ(n, 5);
  EXPECT_EQ(list.GetLastItem(), list.GetItem(4));
  // Past the end, and -1 taken as unsigned, both give the last image; the file is not read.
  kvrtest::WriteFileBytes("resource/card.tpk", "gone");
  EXPECT_EQ(list.GetItem(7), list.GetItem(4));
  // -1 read as unsigned is 0xFFFFFFFF, far past the table, so it clamps to slot 4 just as 7 does.
  EXPECT_EQ(list.GetItem(-1), list.GetItem(4));
  EXPECT_TRUE(boxes.shown.empty());
  EXPECT_TRUE(kvrtest::LogLines().empty());
}

TEST_F(ResListTest, MissingArchiveShowsItsBoxOnceAndThenGivesNothing) {
  CResList list("resource\\map.tpk");
  // LoadAll still reports success when the archive is missing, yet five fetches raise only one
  // box. The log line is the fixed text followed directly by the path.
  EXPECT_TRUE(list.LoadAll(&holder));
  EXPECT_EQ(list.GetFirstItem(), nullptr);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(list.GetItem(i % 2), nullptr);
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].text, "アーカイブのロードに失敗");
  EXPECT_EQ(boxes.shown[0].caption, "");
  EXPECT_EQ(boxes.shown[0].icon, plat::BoxIcon::None);
  EXPECT_EQ(boxes.shown[0].buttons, plat::BoxButtons::Ok);
  EXPECT_EQ(kvrtest::LogLines(), (Lines{"ERROR!! LoadArchive.resource\\map.tpk"}));
}

// An image with no pixels is a valid record: it becomes one clear texel and
// the other images of the archive are loaded as usual.
TEST_F(ResListTest, EmptyImagesGetAClearTexture) {
  // Each row holds the image size and the expected texture size: a side of 0 becomes 1, and other
  // sides round up to a power of two. So 0 x 5 gives 1 x 8, and 3 x 0 and 3 x 1 both give 4 x 1.
  struct Size {
    std::uint32_t w, h;
    std::int32_t textureW, textureH;
  } sizes[] = {{2, 2, 2, 2}, {0, 0, 1, 1}, {0, 5, 1, 8}, {3, 0, 4, 1}, {3, 1, 4, 1}};
  kvrtest::TpkBuilder b;
  for (const Size& s : sizes) b.Add(s.w, s.h);
  kvrtest::WriteFileBytes("resource/card.tpk", b.Bytes());
  CResList list("resource\\card.tpk");
  ASSERT_TRUE(list.LoadAll(&holder));
  EXPECT_TRUE(boxes.shown.empty());
  EXPECT_TRUE(kvrtest::LogLines().empty());
  for (std::size_t i = 0; i < std::size(sizes); ++i) {
    SCOPED_TRACE(i);
    CResItem* item = list.GetItem(static_cast<int>(i));
    ASSERT_NE(item, nullptr);
    ASSERT_NE(item->GetTexture(), nullptr);
    EXPECT_EQ(item->GetImageWidth(), static_cast<std::int32_t>(sizes[i].w));
    EXPECT_EQ(item->GetImageHeight(), static_cast<std::int32_t>(sizes[i].h));
    EXPECT_EQ(item->GetTextureWidth(), sizes[i].textureW);
    EXPECT_EQ(item->GetTextureHeight(), sizes[i].textureH);
    const std::uint32_t first = item->GetTexture()->Texels()[0];
    // A non-empty image starts with its pattern pixel; an empty one is a single clear texel of 0.
    EXPECT_EQ(first,
              sizes[i].w && sizes[i].h ? kvrtest::PatternPixel(static_cast<std::uint32_t>(i), 0, 0) : 0u);
  }
}

TEST_F(ResListTest, ItemsAreLoadedOnFirstFetchAfterAFailedTexture) {
  WriteArchive("sys.tpk", 4);
  CResList list("resource\\sys.tpk");
  // The fault counter lets two textures succeed, so the third fails; setting it to -1 later lets
  // the fourth be created.
  faults.texturesLeft = 2;
  EXPECT_FALSE(list.LoadAll(&holder));  // the third texture fails
  // After a failed LoadAll the archive is still held, unlike after success, so later fetches can
  // load from it.
  EXPECT_TRUE(list.IsLoaded());
  CResItem* third = list.GetItem(2);
  ASSERT_NE(third, nullptr);
  EXPECT_EQ(third->GetTexture(), nullptr);  // kept in its slot without a texture
  faults.texturesLeft = -1;
  CResItem* fourth = list.GetItem(3);  // loaded now from the archive still held
  ASSERT_NE(fourth, nullptr);
  EXPECT_NE(fourth->GetTexture(), nullptr);
  EXPECT_EQ(list.GetLastItem(), fourth);
  EXPECT_EQ(kvrtest::LogLines(), (Lines{"テクスチャの作成に失敗!", "!-ERROR-! CreateTextureFromTPK."}));
}

TEST_F(ResListTest, LoadItemStaysInsideTheTable) {
  WriteArchive("bg.tpk", 2);
  CResList list("resource\\bg.tpk");
  ASSERT_TRUE(list.LoadArchive(&holder));
  // LoadItem refuses 2 (one past a two-slot table) and -1 instead of clamping them as GetItem
  // does.
  EXPECT_FALSE(list.LoadItem(&holder, 2));
  EXPECT_FALSE(list.LoadItem(&holder, -1));
  // The archive grows on disk: the table keeps its first size and its slots.
  WriteArchive("bg.tpk", 6);
  // Reloading reads six images, but the table keeps its two slots: LoadItem(5) is refused, and
  // GetItem(5) clamps to slot 1.
  ASSERT_TRUE(list.LoadArchive(&holder));
  EXPECT_EQ(list.GetImageCount(), 6u);
  EXPECT_EQ(list.GetTable().Size(), 2u);
  EXPECT_FALSE(list.LoadItem(&holder, 5));
  EXPECT_TRUE(list.LoadItem(&holder, 1));
  EXPECT_EQ(list.GetItem(5), list.GetItem(1));
  // Slot 0 was never loaded explicitly; GetItem fills it, and width 1 shows that it holds image 0.
  EXPECT_EQ(list.GetItem(0)->GetImageWidth(), 1);  // loaded lazily
}

TEST_F(ResListTest, ReleaseTakesItemsOutOfTableAndChain) {
  WriteArchive("numbers.tpk", 3);
  CResList list("resource\\numbers.tpk");
  ASSERT_TRUE(list.LoadAll(&holder));
  CResItem* first = list.GetItem(0);
  CResItem* last = list.GetItem(2);
  // Releasing the middle item links its neighbours to each other; releasing the head then makes
  // the last item the first.
  list.Release(1);
  EXPECT_EQ(first->GetNext(), last);
  EXPECT_EQ(last->GetPrev(), first);
  list.Release(0);
  EXPECT_EQ(list.GetFirstItem(), last);
  list.Release(9);  // nothing there
  list.ReleaseAll();
  EXPECT_EQ(list.GetFirstItem(), nullptr);
  EXPECT_EQ(list.GetLastItem(), nullptr);
  // ReleaseAll empties the chain, but the table keeps its three slots for reloading.
  EXPECT_EQ(list.GetTable().Size(), 3u);
  // Emptied slots are filled again from the file on the next fetch.
  ASSERT_NE(list.GetItem(1), nullptr);
  // Width 2 shows that slot 1 was refilled with image 1 read from the file.
  EXPECT_EQ(list.GetItem(1)->GetImageWidth(), 2);
}

// Three out-of-range calls are counted: At(0) on the unallocated table, which returns a null slot,
// then At(3) and At(0xFFFFFFFF) on the three-slot table, which both clamp to slot 2. At(1) and
// At(2) are in range.
TEST(PtrTable, AtClampsAndAnEmptyTableYieldsANullSlot) {
  struct Counting : CPtrTable {
    int outOfRange = 0;
    void OnIndexOutOfRange() override { ++outOfRange; }
  } table;
  EXPECT_EQ(table.At(0), nullptr);
  ASSERT_TRUE(table.Alloc(3));
  table.Clear();
  CResItem item;
  // At returns a reference to the slot, so assigning to it stores the pointer in the table.
  table.At(2) = &item;
  EXPECT_EQ(table.At(3), &item);
  EXPECT_EQ(table.At(0xFFFFFFFF), &item);
  EXPECT_EQ(table.At(1), nullptr);
  EXPECT_EQ(table.outOfRange, 3);
}

}  // namespace
