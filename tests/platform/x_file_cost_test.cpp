// Files shaped to cost the X-file reader more than their size, at about a megabyte each:
// the reader's own counters of work and memory stay within a small multiple of the file's
// size, and where the reader keeps a record of the heap, what it really held stays within
// what it counted.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/xfile/x_file.h"
#include "tests/support/heap_watch.h"
#include "tests/support/x_file_builder.h"
#include "tests/support/x_hostile_shapes.h"
#include "tests/support/x_scene_shapes.h"

namespace {

using kvrtest::HeapWatch;
using kvrtest::XBytes;

const plat::xfile::TemplateSet& Standard() {
  static const plat::xfile::TemplateSet set = [] {
    plat::xfile::TemplateSet s;
    std::string error;
    EXPECT_TRUE(s.RegisterStandard(&error)) << error;
    return s;
  }();
  return set;
}

constexpr std::size_t kSize = 1u << 20;

// What the reader promises for a file of n bytes in any encoding: work and memory of at
// most 128 n (16 per byte read, each byte of a compressed file worth 8 unpacked) and a
// megabyte, besides the copy a compressed file unpacks to, of at most 16 n and a little.
constexpr std::uint64_t kPerByte = 128;
constexpr std::uint64_t kBase = 1u << 20;
constexpr std::uint64_t kUnpackPerByte = 16;
// Heap the reader does not count: its copy of the registered templates, zlib's state and
// the token being read.
constexpr std::int64_t kUncounted = 1 << 20;

struct Shape {
  const char* name;
  std::function<XBytes()> bytes;
  const char* reason;  // null: the file loads
  // Not 0: input that yields no token must still cost a step for each this many bytes.
  std::uint64_t bytesPerStep = 0;
};

void PrintTo(const Shape& s, std::ostream* os) { *os << s.name; }

class XFileCost : public testing::TestWithParam<Shape> {};

TEST_P(XFileCost, StaysWithinItsSize) {
  const Shape& shape = GetParam();
  const XBytes bytes = shape.bytes();
  const std::uint64_t n = bytes.size();
  ASSERT_GT(n, kSize * 3 / 4);
  ASSERT_LT(n, kSize * 5 / 4);
  plat::xfile::Document doc;
  plat::xfile::ReadCost cost;
  std::string error;
  bool loaded;
  std::int64_t peak;
  {
    HeapWatch heap;
    loaded = plat::xfile::Load(bytes, Standard(), &doc, &error, &cost);
    peak = heap.Peak();
  }
  if (shape.reason) {
    EXPECT_FALSE(loaded);
    EXPECT_NE(error.find(shape.reason), std::string::npos) << error;
  } else {
    EXPECT_TRUE(loaded) << error;
  }
  EXPECT_LE(cost.steps, kPerByte * n + kBase);
  if (shape.bytesPerStep) {
    EXPECT_GE(cost.steps, (n - 64) / shape.bytesPerStep);
  }
  EXPECT_LE(cost.unpacked, kUnpackPerByte * n + (64u << 10));
  EXPECT_LE(cost.held, kPerByte * n + kBase + cost.unpacked);
  if (HeapWatch::Available()) {
    EXPECT_LE(peak, static_cast<std::int64_t>(cost.held) + kUncounted);
  }
  RecordProperty("steps", std::to_string(cost.steps));
  RecordProperty("held", std::to_string(cost.held));
}

const XBytes& TextHeader() {
  static const XBytes h = kvrtest::XHeader("txt ");
  return h;
}

XBytes BinarySeparatorsPacked() {
  kvrtest::XBinary head;
  head.Name("Frame").Name("A").Open();
  const std::string open(head.Bytes().begin() + 16, head.Bytes().end());
  return kvrtest::XPackedRepeat(kvrtest::XHeader("bin "), open, std::string("\x14\x00", 2),
                                std::string("\x0B\x00", 2), kSize);
}

// The strings' count is a little under the pieces the packed file holds.
const char kPackedTextsHead[] =
    "template Texts { <5A5A0004-0000-0000-0000-000000000001> DWORD n; array STRING s[n]; }\n"
    "Texts { 20000000; ";

const Shape kShapes[] = {
    {"ArrayOf160000FixedSizesText", [] { return kvrtest::XManySizesText(160000, false, kSize); }, nullptr},
    {"ArrayOf160000SizesNamedByACountText", [] { return kvrtest::XManySizesText(160000, true, kSize); },
     nullptr},
    {"ArrayOf50000FixedSizesBinary", [] { return kvrtest::XManySizesBinary(50000, kSize); }, nullptr},
    {"SeparatorsPackedAHundredTimes",
     [] { return kvrtest::XPackedRepeat(TextHeader(), "Frame A {", ";", "}", kSize); },
     "unpacks to more than its size allows"},
    {"SpacesPackedAHundredTimes",
     [] { return kvrtest::XPackedRepeat(TextHeader(), "Frame A {", " ", "}", kSize); },
     "unpacks to more than its size allows"},
    {"BinarySeparatorsPackedAHundredTimes", BinarySeparatorsPacked, "unpacks to more than its size allows"},
    {"TemplateOf125000MembersText", [] { return kvrtest::XLongDeclaration("DWORD a;", "", "", kSize); },
     "more memory than its size allows"},
    {"RestrictionOf500000NamesText", [] { return kvrtest::XLongDeclaration("a,", "[", "a]", kSize); },
     "more memory than its size allows"},
    {"TemplateOfMembersPackedAHundredTimes",
     [] {
       return kvrtest::XPackedRepeat(TextHeader(), "template Long { <5A5A0003-0000-0000-0000-000000000001>",
                                     "DWORD a;", "}", kSize);
     },
     "unpacks to more than its size allows"},
    {"EmptyStringsText", [] { return kvrtest::XEmptyStringsText(kSize); }, nullptr},
    // 170,000 lists, a step each, and read without a call per list on the stack.
    {"EmptyListsBinary", [] { return kvrtest::XEmptyListsBinary(kSize); }, nullptr, 6},
    {"EmptyStringsPackedAHundredTimes",
     [] { return kvrtest::XPackedRepeat(TextHeader(), kPackedTextsHead, "\"\", ", ";}", kSize); },
     "unpacks to more than its size allows"},
};

// The file, the copy a packed one unpacks to and the document share one ceiling: a file
// whose document would pass what the ceiling leaves beside the others is refused while it
// is read, at the boundary to the byte, with the heap it held under the ceiling.
TEST(XFileCeiling, TheFileItsUnpackedCopyAndItsDocumentFitUnderItTogether) {
  // Empty frames each of its own name, which pack a few times over.
  std::string body;
  for (int i = 0; body.size() < (256u << 10); ++i)
    body += "Frame f" + std::to_string(i * 7919 % 100003) + "{}\n";
  const XBytes plain = kvrtest::XText(body);
  const XBytes packed = kvrtest::XCompress(plain);
  for (const XBytes* file : {&plain, &packed}) {
    SCOPED_TRACE(file == &plain ? "plain" : "packed");
    const std::uint64_t n = file->size();
    // So much memory a byte that only the ceiling binds.
    plat::xfile::MemoryRule rule{1024, 1u << 20};
    plat::xfile::Document doc;
    plat::xfile::ReadCost whole;
    std::string error;
    ASSERT_TRUE(plat::xfile::Load(*file, Standard(), &doc, &error, &whole, rule)) << error;
    // What the unpacked copy and the document held at most, beside the file.
    const std::uint64_t fits = n + whole.held;
    ASSERT_GT(whole.document, 4 * n);

    struct Row {
      std::uint64_t ceiling;
      const char* reason;  // null: read
    };
    std::vector<Row> rows = {
        {fits, nullptr},
        {fits - 1, "more memory than its size allows"},
        {n + whole.unpacked + whole.document / 2, "more memory than its size allows"},
        {n + whole.unpacked, "more memory than its size allows"},
        {n - 1, "file larger than the memory"},
    };
    if (whole.unpacked) {
      // The copy is refused before it is unpacked.
      rows.push_back({n + whole.unpacked - 1, "unpacks to more than its size allows"});
      rows.push_back({n, "unpacks to more than its size allows"});
    }
    for (const Row& r : rows) {
      SCOPED_TRACE(r.ceiling - n);
      rule.ceiling = r.ceiling;
      plat::xfile::ReadCost cost;
      bool loaded;
      std::int64_t peak;
      {
        HeapWatch heap;
        loaded = plat::xfile::Load(*file, Standard(), &doc, &error, &cost, rule);
        peak = heap.Peak();
      }
      EXPECT_EQ(loaded, r.reason == nullptr) << error;
      if (r.reason) {
        EXPECT_NE(error.find(r.reason), std::string::npos) << error;
        EXPECT_TRUE(doc.Objects().empty());
      }
      EXPECT_LE(cost.held, r.ceiling - std::min(n, r.ceiling));
      if (HeapWatch::Available()) {
        EXPECT_LE(peak, static_cast<std::int64_t>(r.ceiling - std::min(n, r.ceiling)) + kUncounted);
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Shapes, XFileCost, testing::ValuesIn(kShapes),
                         [](const testing::TestParamInfo<Shape>& row) {
                           return std::string(row.param.name);
                         });

}  // namespace
