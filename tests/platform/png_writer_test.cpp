/*
 * Checks the PNG encoder by decoding its output here with zlib and comparing each channel with the
 * source view. It also checks that bad views are refused with the output emptied, that WritePng
 * writes the same bytes as EncodePng, that a libpng refusal prints one line on stderr, and that a
 * drawn scene saves as a readable picture. DecodeRgb is the test's own reader and does not share
 * code with the writer, so a round trip shows the stream is a valid 8-bit RGB PNG. Be32 serves
 * DecodeRgb for every big-endian length, CRC and header field.
 */
#include "platform/image/png_writer.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "platform/file_reader.h"
#include "platform/native_failure.h"
#include "platform/render/colour.h"
#include "platform/render/sprite.h"
#include "tests/platform/shots.h"
#include "tests/support/headless_device.h"
#include "tests/support/temp_folder.h"

namespace {

// Assembles four bytes most significant first, as PNG stores lengths, CRCs and sizes; e.g. bytes
// 00 00 01 2C give 300. The caller must have four readable bytes at p.
std::uint32_t Be32(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

// Reads back an 8-bit RGB PNG: checks every chunk's CRC, inflates the image data and
// undoes the row filters. Returns the rows as R, G, B bytes; empty on any fault.
std::vector<std::uint8_t> DecodeRgb(const std::vector<std::uint8_t>& png, int& width, int& height) {
  // The fixed eight-byte PNG signature; a stream that does not start with it is rejected before
  // any chunk is read.
  static const std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (png.size() < 8 || !std::equal(kSignature, kSignature + 8, png.begin())) return {};
  std::vector<std::uint8_t> packed;
  bool ended = false;
  // Each chunk is a 4-byte length, a 4-byte type, the data and a 4-byte CRC, hence 12 bytes of
  // framing. The loop stops at IEND or when fewer than 12 bytes remain, and it ignores bytes after
  // IEND.
  for (std::size_t at = 8; at + 12 <= png.size() && !ended;) {
    const std::uint32_t length = Be32(&png[at]);
    // Written as a subtraction so a huge length cannot wrap the sum; a length running past the
    // buffer rejects the whole stream.
    if (length > png.size() - at - 12) return {};
    const std::uint8_t* type = &png[at + 4];
    const std::uint8_t* data = type + 4;
    // The CRC covers the type and the data but not the length, so it starts at type and spans
    // length + 4 bytes.
    if (crc32(0, type, length + 4) != Be32(data + length)) return {};
    const std::string name(type, type + 4);
    if (name == "IHDR") {
      width = static_cast<int>(Be32(data));
      height = static_cast<int>(Be32(data + 4));
      // Accepts only bit depth 8, colour type 2 (truecolour without alpha) and no interlacing,
      // read from IHDR offsets 8, 9 and 12.
      if (data[8] != 8 || data[9] != 2 || data[12] != 0) return {};
    } else if (name == "IDAT") {
      // IDAT chunks are concatenated, because the zlib stream may be split across several of them.
      packed.insert(packed.end(), data, data + length);
    } else if (name == "IEND") {
      ended = true;
    }
    at += 12 + length;
  }
  // A stream without IEND, or whose IHDR gave a non-positive size, is a fault; width and height
  // keep whatever IHDR wrote.
  if (!ended || width < 1 || height < 1) return {};
  const std::size_t stride = static_cast<std::size_t>(width) * 3;
  // Each row inflates to one filter-type byte followed by width * 3 bytes; e.g. width 37 gives 112
  // bytes per row, 560 for five rows.
  std::vector<std::uint8_t> raw((stride + 1) * height);
  uLongf rawSize = raw.size();
  // The inflated size must match exactly. A shorter image stream fails, and so does any zlib
  // error, including a buffer too small for the data.
  if (uncompress(raw.data(), &rawSize, packed.data(), packed.size()) != Z_OK || rawSize != raw.size())
    return {};
  std::vector<std::uint8_t> rgb(stride * height);
  for (int y = 0; y < height; ++y) {
    const std::uint8_t filter = raw[y * (stride + 1)];
    const std::uint8_t* in = &raw[y * (stride + 1) + 1];
    std::uint8_t* out = &rgb[y * stride];
    // Filters predict from the already decoded row above and the pixel to the left, so they read
    // from out; the first row has no row above and predicts with zeros.
    const std::uint8_t* up = y > 0 ? out - stride : nullptr;
    for (std::size_t i = 0; i < stride; ++i) {
      // a, b and c are the same channel in the left, upper and upper-left pixels, 3 bytes back for
      // RGB, and zero where they fall outside the image.
      const int a = i >= 3 ? out[i - 3] : 0, b = up ? up[i] : 0, c = up && i >= 3 ? up[i - 3] : 0;
      int predictor = 0;
      switch (filter) {
        case 0: break;
        case 1: predictor = a; break;
        case 2: predictor = b; break;
        // Average filter: the integer half of left plus up; e.g. a=200, b=101 predicts 150.
        case 3: predictor = (a + b) / 2; break;
        case 4: {
          // Paeth filter: picks whichever of a, b and c is nearest to a + b - c, preferring a,
          // then b, on ties. E.g. a=10, b=20, c=15 gives p=15 and distances 5, 5 and 0, so it
          // picks c.
          const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
          predictor = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
          break;
        }
        // Filter types above 4 are invalid and reject the image.
        default: return {};
      }
      // Decoding adds the predictor modulo 256, and the uint8_t cast does the wrap; e.g. 250 + 10
      // becomes 4.
      out[i] = static_cast<std::uint8_t>(in[i] + predictor);
    }
  }
  return rgb;
}

TEST(PngWriter, RoundTripsThePixelsAsRgb) {
  // The pitch is in bytes: 40 pixels of 4 bytes each, so each row ends in three pixels the encoder
  // must skip.
  const int w = 37, h = 5, pitch = 40 * 4;  // rows padded beyond the width
  // Only the first 37 pixels of each row are set below; the three padding pixels keep this fill.
  std::vector<std::uint32_t> pixels(40 * h, 0xDEADBEEF);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      pixels[y * 40 + x] = plat::Argb(x * 7 % 256, x * 5, y * 50, (x * y * 3) & 0xFF);
  const plat::PixelView view{pixels.data(), w, h, pitch};
  std::vector<std::uint8_t> png;
  ASSERT_TRUE(plat::EncodePng(view, png));
  int dw = 0, dh = 0;
  const std::vector<std::uint8_t> rgb = DecodeRgb(png, dw, dh);
  ASSERT_EQ(dw, w);
  ASSERT_EQ(dh, h);
  // Three bytes per pixel: the decoded image holds no alpha byte.
  ASSERT_EQ(rgb.size(), static_cast<std::size_t>(w * h * 3));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Expectations are read through the view's own At, so they follow the same pitch the encoder
      // must honour.
      const std::uint32_t p = view.At(x, y);
      const std::uint8_t* got = &rgb[(y * w + x) * 3];
      ASSERT_EQ(got[0], plat::RedOf(p)) << x << "," << y;
      ASSERT_EQ(got[1], plat::GreenOf(p)) << x << "," << y;
      ASSERT_EQ(got[2], plat::BlueOf(p)) << x << "," << y;
    }
}

TEST(PngWriter, RefusesEmptyOrShortViewsAndWritesFiles) {
  std::vector<std::uint32_t> pixels(16, 0xFF00FF00);
  std::vector<std::uint8_t> png{1, 2, 3};
  // A null pixel pointer is refused, and the output, seeded with three bytes, is cleared.
  EXPECT_FALSE(plat::EncodePng({nullptr, 4, 4, 16}, png));
  EXPECT_TRUE(png.empty());
  // A zero width is refused.
  EXPECT_FALSE(plat::EncodePng({pixels.data(), 0, 4, 16}, png));
  // A 12-byte pitch is shorter than 4 pixels of 4 bytes, so the rows would overlap; it is refused.
  EXPECT_FALSE(plat::EncodePng({pixels.data(), 4, 4, 12}, png));
  // The same pixels with a 16-byte pitch encode, giving the bytes the written file must equal.
  ASSERT_TRUE(plat::EncodePng({pixels.data(), 4, 4, 16}, png));

  // TempFolder makes the current folder a scratch folder, so the relative file names below land
  // there.
  kvrtest::TempFolder dir;
  ASSERT_TRUE(plat::WritePng("shot.png", {pixels.data(), 4, 4, 16}));
  const std::string file = kvrtest::ReadFileBytes("shot.png");
  EXPECT_EQ(file, std::string(png.begin(), png.end()));
  EXPECT_FALSE(plat::WritePng("missing\\shot.png", {pixels.data(), 4, 4, 16}));
}

// A picture libpng refuses (wider than it writes a row) says once which call failed, with
// libpng's reason and the warning that explains it; the output is left empty.
TEST(PngWriter, ARefusalSaysLibpngsReasonOnce) {
  // Clears the record of failures already reported, so the first refusal here is printed whatever
  // ran before.
  plat::ForgetReportedFailures();
  // A single row this wide is enough for libpng to refuse it, so only one row of about 4 MB is
  // allocated.
  constexpr int kWide = 1000001;
  const std::vector<std::uint32_t> row(kWide, 0xFF000000);
  std::vector<std::uint8_t> png{1, 2, 3};
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(plat::EncodePng({row.data(), kWide, 1, kWide * 4}, png));
  EXPECT_TRUE(png.empty());
  // The identical second refusal must add nothing to stderr, which the newline count checks.
  EXPECT_FALSE(plat::EncodePng({row.data(), kWide, 1, kWide * 4}, png));
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(said.starts_with("png_set_IHDR failed: ")) << said;
  EXPECT_NE(said.find("width"), std::string::npos) << said;
  // Exactly one line: the reason and warning come together on one line, and the repeat prints
  // nothing.
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
}

// A frame of the kinds of drawing the game does, written into the build for a person to look at.
TEST(PngWriter, WritesATestSceneToLookAt) {
  // A 320 by 240 device with no window; its presented frame is the picture saved below.
  kvrtest::HeadlessDevice dev(320, 240);
  plat::Device& d = *dev;
  ASSERT_TRUE(d.BeginScene());
  EXPECT_TRUE(d.Clear(plat::kClearTarget, 0, 1));
  // Sets the alpha-blending states the quads draw with; the glow section changes the blend factors
  // and restores them afterwards.
  plat::SetBlendedQuadStates(d);
  // Background: vertex colours from dark blue to dark green.
  d.SetTexture(nullptr);
  // Each vertex is x, y, z, rhw, colour, u, v. With no texture bound, the strip's colour comes
  // only from these four corners.
  const plat::ScreenVertex bg[4] = {{0, 0, 0, 1, 0xFF101848, 0, 0},
                                    {320, 0, 0, 1, 0xFF103060, 0, 0},
                                    {0, 240, 0, 1, 0xFF184018, 0, 0},
                                    {320, 240, 0, 1, 0xFF306020, 0, 0}};
  EXPECT_TRUE(d.DrawScreenPrimitives(plat::PrimitiveType::TriangleStrip, 2, bg));
  // A checker repeated by wrap addressing.
  d.SetTexture(kvrtest::MakeTexture(
      d, 8, 8, [](int x, int y) { return (x < 4) == (y < 4) ? 0xFFE0E0E0u : 0xFF404040u; }));
  kvrtest::DrawQuad(d, 10, 10, 96, 64, 0xFFFFFFFF, 4, 4);
  // A card: a 100 x 60 image in a 128 x 64 surface, rounded corners transparent, at three alphas.
  auto card = kvrtest::MakeTexture(d, 128, 64, [](int x, int y) -> std::uint32_t {
    // Outside the 100 by 60 image the card is zero, fully transparent.
    if (x >= 100 || y >= 60) return 0;
    // dx and dy measure how far a texel lies outside the inner rectangle 8..91 by 8..51, zero
    // inside it. A squared distance over 64 is cut away, rounding the corners; e.g. texel 0,0 has
    // dx=dy=8, and 128 > 64, so it is transparent.
    const int dx = std::max({0, 8 - x, x - 91}), dy = std::max({0, 8 - y, y - 51});
    if (dx * dx + dy * dy > 64) return 0;
    // A three-texel border in one solid colour, with a gradient inside it.
    const bool border = x < 3 || x > 96 || y < 3 || y > 56;
    return border ? 0xFFF0C040u : plat::Argb(255, 160 - y, 40 + x, 90);
  });
  d.SetTexture(card);
  for (int i = 0; i < 3; ++i)
    kvrtest::DrawQuad(d, 120.0f + i * 60, 20.0f + i * 20, 128, 64, (255 - i * 90) * 0x01010101u);
  // Half-scale copy.
  kvrtest::DrawQuad(d, 20, 100, 64, 32, 0xFFFFFFFF);
  // Additive glows: with one/one only the colour counts, so it fades itself.
  auto glow = kvrtest::MakeTexture(d, 32, 32, [](int x, int y) {
    // r is the distance from the centre of the 32 by 32 texture in units of its half-width. k
    // falls as (1 - r) squared to zero at the edge; e.g. r=0.5 gives k=0.25 and red 63.
    const double r = std::hypot(x - 15.5, y - 15.5) / 16;
    const double k = r >= 1 ? 0 : (1 - r) * (1 - r);
    return plat::Argb(255, static_cast<std::uint32_t>(255 * k), static_cast<std::uint32_t>(200 * k),
                      static_cast<std::uint32_t>(80 * k));
  });
  d.SetTexture(glow);
  // One/one adds source to target, so the 0xB0 alpha does not weigh the result, and dark texels
  // add nothing.
  d.SetSourceBlend(plat::BlendFactor::One);
  d.SetTargetBlend(plat::BlendFactor::One);
  for (int i = 0; i < 5; ++i) kvrtest::DrawQuad(d, 40.0f + i * 22, 150.0f + (i % 2) * 12, 64, 64, 0xB0B0B0B0);
  // Back to source-alpha blending for the sprite.
  d.SetSourceBlend(plat::BlendFactor::SourceAlpha);
  d.SetTargetBlend(plat::BlendFactor::InverseSourceAlpha);
  // A turned sprite.
  auto sprite = plat::Sprite::Create(d);
  plat::SpriteDraw turn;
  // Only the 100 by 60 image part of the card is drawn, turned by 0.4 about its centre 50,30 and
  // placed at 200,150.
  turn.source = plat::TexelRect{0, 0, 100, 60};
  turn.centre = {50, 30};
  turn.rotation = 0.4f;
  turn.translation = {200, 150};
  EXPECT_TRUE(sprite->Draw(card, turn));
  ASSERT_TRUE(d.EndScene());
  ASSERT_TRUE(d.Present());

  // After saving, the file is read back and decoded to show it is a whole, valid PNG of the full
  // frame.
  const std::string shot = kvrtest::PlatformShot("render_scene.png");
  ASSERT_TRUE(plat::WritePng(shot, d.PresentedFrame()));
  std::vector<std::uint8_t> png;
  // The read is limited to 16 MiB, well above a 320 by 240 picture.
  ASSERT_TRUE(plat::ReadWholeFile(shot, 16u << 20, png));
  int w = 0, h = 0;
  EXPECT_EQ(DecodeRgb(png, w, h).size(), 320u * 240u * 3u);
}

}  // namespace
