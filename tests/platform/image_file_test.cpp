#include "platform/image/image_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "platform/image/png_writer.h"
#include "platform/native_failure.h"
#include "tests/support/stderr_lines.h"
#include "tests/support/temp_folder.h"
#include "tests/support/tga_builder.h"

namespace {

// Red, green / blue, white: top row first, A8R8G8B8.
const std::vector<std::uint32_t> kFour = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};
// The same with a half-transparent white, for the formats that keep alpha.
const std::vector<std::uint32_t> kFourAlpha = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0x80FFFFFF};
// Four red, then blue and green twice: runs and single pixels for the packed forms.
const std::vector<std::uint32_t> kRuns = {0xFFFF0000, 0xFFFF0000, 0xFFFF0000, 0xFFFF0000,
                                          0xFF0000FF, 0xFF00FF00, 0xFF0000FF, 0xFF00FF00};

void Put16(std::string& out, unsigned v, bool big = false) {
  for (int i = 0; i < 2; ++i) out.push_back(static_cast<char>((v >> (big ? 8 - 8 * i : 8 * i)) & 0xFF));
}
void Put32(std::string& out, unsigned v, bool big = false) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (big ? 24 - 8 * i : 8 * i)) & 0xFF));
}
char Byte(std::uint32_t argb, int shift) { return static_cast<char>((argb >> shift) & 0xFF); }

std::string Png(const std::vector<std::uint32_t>& pixels, int w, int h) {
  std::vector<std::uint8_t> png;
  EXPECT_TRUE(plat::EncodePng(plat::PixelView{pixels.data(), w, h, w * 4}, png));
  return {png.begin(), png.end()};
}

// 24 bits per pixel, bottom row first, rows padded to four bytes.
std::string Bmp(const std::vector<std::uint32_t>& pixels, int w, int h) {
  const int pitch = (w * 3 + 3) & ~3;
  std::string out = "BM";
  Put32(out, static_cast<unsigned>(54 + pitch * h));
  Put32(out, 0);
  Put32(out, 54);
  for (unsigned v : {40u, static_cast<unsigned>(w), static_cast<unsigned>(h)}) Put32(out, v);
  Put16(out, 1);
  Put16(out, 24);
  for (unsigned v : {0u, static_cast<unsigned>(pitch * h), 2835u, 2835u, 0u, 0u}) Put32(out, v);
  for (int y = h - 1; y >= 0; --y) {
    for (int x = 0; x < w; ++x) {
      for (int shift : {0, 8, 16}) out.push_back(Byte(pixels[static_cast<std::size_t>(y * w + x)], shift));
    }
    out.append(static_cast<std::size_t>(pitch - w * 3), '\0');
  }
  return out;
}

std::string Ppm(const std::vector<std::uint32_t>& pixels, int w, int h) {
  std::string out = "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
  for (std::uint32_t p : pixels) {
    for (int shift : {16, 8, 0}) out.push_back(Byte(p, shift));
  }
  return out;
}

// One character per colour, named by its index.
std::string Xpm(const std::vector<std::uint32_t>& pixels, int w, int h) {
  std::vector<std::uint32_t> colours;
  std::string rows;
  for (int y = 0; y < h; ++y) {
    rows += ",\n\"";
    for (int x = 0; x < w; ++x) {
      const std::uint32_t p = pixels[static_cast<std::size_t>(y * w + x)];
      auto at = std::find(colours.begin(), colours.end(), p);
      if (at == colours.end()) at = colours.insert(colours.end(), p);
      rows += static_cast<char>('a' + (at - colours.begin()));
    }
    rows += "\"";
  }
  std::string out = "/* XPM */\nstatic char *image[] = {\n\"" + std::to_string(w) + " " + std::to_string(h) +
                    " " + std::to_string(colours.size()) + " 1\"";
  for (std::size_t i = 0; i < colours.size(); ++i) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "%06X", colours[i] & 0xFFFFFF);
    out += ",\n\"" + std::string(1, static_cast<char>('a' + i)) + " c #" + hex + "\"";
  }
  return out + rows + "\n};\n";
}

// Every pixel as a whole RGBA chunk.
std::string Qoi(const std::vector<std::uint32_t>& pixels, int w, int h) {
  std::string out = "qoif";
  Put32(out, static_cast<unsigned>(w), true);
  Put32(out, static_cast<unsigned>(h), true);
  out += '\x04';
  out += '\0';
  for (std::uint32_t p : pixels) {
    out += '\xFF';
    for (int shift : {16, 8, 0, 24}) out.push_back(Byte(p, shift));
  }
  out.append(7, '\0');
  return out + '\x01';
}

// Uncompressed RGB, one strip, little-endian.
std::string Tiff(const std::vector<std::uint32_t>& pixels, int w, int h) {
  struct Entry {
    unsigned tag, type, count, value;
  };
  const unsigned entries = 10, bitsAt = 8 + 2 + 12 * entries + 4, dataAt = bitsAt + 6;
  const Entry table[] = {{256, 3, 1, static_cast<unsigned>(w)},
                         {257, 3, 1, static_cast<unsigned>(h)},
                         {258, 3, 3, bitsAt},
                         {259, 3, 1, 1},
                         {262, 3, 1, 2},
                         {273, 4, 1, dataAt},
                         {277, 3, 1, 3},
                         {278, 3, 1, static_cast<unsigned>(h)},
                         {279, 4, 1, static_cast<unsigned>(w * h * 3)},
                         {284, 3, 1, 1}};
  std::string out = "II";
  Put16(out, 42);
  Put32(out, 8);
  Put16(out, entries);
  for (const Entry& e : table) {
    Put16(out, e.tag);
    Put16(out, e.type);
    Put32(out, e.count);
    Put32(out, e.value);
  }
  Put32(out, 0);
  for (int i = 0; i < 3; ++i) Put16(out, 8);
  for (std::uint32_t p : pixels) {
    for (int shift : {16, 8, 0}) out.push_back(Byte(p, shift));
  }
  return out;
}

// A palette of the image's colours and LZW codes that clear the table before each pixel,
// so that every code stays three bits wide.
std::string Gif(const std::vector<std::uint32_t>& pixels, int w, int h) {
  std::vector<std::uint32_t> palette;
  std::vector<unsigned> indices;
  for (std::uint32_t p : pixels) {
    auto at = std::find(palette.begin(), palette.end(), p);
    if (at == palette.end()) at = palette.insert(palette.end(), p);
    indices.push_back(static_cast<unsigned>(at - palette.begin()));
  }
  palette.resize(4);  // two-bit colours
  std::string out = "GIF89a";
  Put16(out, static_cast<unsigned>(w));
  Put16(out, static_cast<unsigned>(h));
  out += '\xF1';  // a global table of four colours
  out += std::string("\0\0", 2);
  for (std::uint32_t p : palette) {
    for (int shift : {16, 8, 0}) out.push_back(Byte(p, shift));
  }
  out += ',';
  for (unsigned v : {0u, 0u, static_cast<unsigned>(w), static_cast<unsigned>(h)}) Put16(out, v);
  out += '\0';
  out += '\x02';  // the smallest code size
  std::vector<unsigned> codes;
  for (unsigned i : indices) {
    codes.push_back(4);  // clear
    codes.push_back(i);
  }
  codes.push_back(5);  // end
  std::string data;
  unsigned bits = 0, held = 0;
  for (unsigned c : codes) {
    held |= c << bits;
    bits += 3;
    while (bits >= 8) {
      data.push_back(static_cast<char>(held & 0xFF));
      held >>= 8;
      bits -= 8;
    }
  }
  if (bits) data.push_back(static_cast<char>(held));
  out.push_back(static_cast<char>(data.size()));
  out += data;
  out += '\0';
  return out + ';';
}

// Eight-bit indices packed by runs, the palette after the image.
std::string Pcx(const std::vector<std::uint32_t>& pixels, int w, int h) {
  std::vector<std::uint32_t> palette;
  std::string out(128, '\0');
  out[0] = '\x0A';
  out[1] = 5;
  out[2] = 1;
  out[3] = 8;
  auto set16 = [&](std::size_t at, unsigned v) {
    out[at] = static_cast<char>(v & 0xFF);
    out[at + 1] = static_cast<char>(v >> 8);
  };
  set16(8, static_cast<unsigned>(w - 1));
  set16(10, static_cast<unsigned>(h - 1));
  out[65] = 1;
  const unsigned pitch = static_cast<unsigned>(w + 1) & ~1u;
  set16(66, pitch);
  set16(68, 1);
  for (int y = 0; y < h; ++y) {
    for (unsigned x = 0; x < pitch; ++x) {
      unsigned index = 0;
      if (x < static_cast<unsigned>(w)) {
        const std::uint32_t p = pixels[static_cast<std::size_t>(y * w) + x];
        auto at = std::find(palette.begin(), palette.end(), p);
        if (at == palette.end()) at = palette.insert(palette.end(), p);
        index = static_cast<unsigned>(at - palette.begin());
      }
      out += '\xC1';  // a run of one, which any index may use
      out.push_back(static_cast<char>(index));
    }
  }
  out += '\x0C';
  palette.resize(256);
  for (std::uint32_t p : palette) {
    for (int shift : {16, 8, 0}) out.push_back(Byte(p, shift));
  }
  return out;
}

// One square of one colour per pixel.
std::string Svg(const std::vector<std::uint32_t>& pixels, int w, int h) {
  std::string out = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(w) +
                    "\" height=\"" + std::to_string(h) + "\">";
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      char fill[8];
      std::snprintf(fill, sizeof fill, "%06X", pixels[static_cast<std::size_t>(y * w + x)] & 0xFFFFFF);
      out += "<rect x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) +
             "\" width=\"1\" height=\"1\" fill=\"#" + fill + "\"/>";
    }
  }
  return out + "</svg>";
}

// A baseline JPEG of one grey: one 8x8 block whose only coefficient is its DC term, with
// one-symbol code tables and a quantiser of 1. Grey 200 is 8 x (200 - 128) = 576, ten bits.
// The pixels asked for are taken to be that grey.
std::string GreyJpeg(const std::vector<std::uint32_t>&, int w, int h) {
  std::string out = "\xFF\xD8";
  out += std::string("\xFF\xDB\x00\x43\x00", 5) + std::string(64, '\x01');
  out += std::string("\xFF\xC0\x00\x0B\x08", 5);
  Put16(out, static_cast<unsigned>(h), true);
  Put16(out, static_cast<unsigned>(w), true);
  out += std::string("\x01\x01\x11\x00", 4);
  for (const char table : {'\x00', '\x10'}) {
    out += std::string("\xFF\xC4\x00\x14", 4) + table + '\x01' + std::string(15, '\0');
    out += table == 0 ? '\x0A' : '\0';  // DC: size class 10; AC: end of block
  }
  out += std::string("\xFF\xDA\x00\x08\x01\x01\x00\x00\x3F\x00", 10);
  // Code 0, the ten bits 1001000000, code 0 for the end of the block, padded with ones.
  out += std::string("\x48\x0F", 2);
  return out + "\xFF\xD9";
}

// TGA files of the given layout.
auto Tga(kvrtest::TgaSpec layout) {
  return [layout](const std::vector<std::uint32_t>& pixels, int w, int h) {
    kvrtest::TgaSpec s = layout;
    s.width = w;
    s.height = h;
    s.pixels = pixels;
    return kvrtest::TgaBytes(s);
  };
}

// The file read with its size told, then decoded: a texture, or null with the reason.
std::shared_ptr<plat::Texture> ReadAndDecode(const char* name, std::string* error) {
  plat::ImageFile file;
  if (!file.Read(name, 1u << 20, error)) return nullptr;
  return file.Decode(error);
}

TEST(ImageFile, EveryKindThatTellsItsSizeBecomesATexture) {
  kvrtest::TempFolder folder;
  struct Row {
    const char* file;
    int width, height;
    std::vector<std::uint32_t> pixels;
    std::function<std::string(const std::vector<std::uint32_t>&, int, int)> build;
    int tolerance = 0;  // per channel, for the formats that resample or round
  } rows[] = {
      {"a.png", 2, 2, kFour, Png},
      {"a.bmp", 2, 2, kFour, Bmp},
      {"bottom-up.tga", 2, 2, kFour, Tga({})},
      {"top-down-alpha.tga", 2, 2, kFourAlpha, Tga({.bits = 32, .topDown = true})},
      {"packed.tga", 4, 2, kRuns, Tga({.runLength = true})},
      {"mapped.tga", 4, 2, kRuns, Tga({.mapped = true})},
      {"MAPPED_PACKED.TGA", 4, 2, kRuns, Tga({.runLength = true, .mapped = true})},
      {"png-named.tga", 2, 2, kFour, Png},  // a signature wins over the extension
      {"a.jpg", 2, 2, std::vector<std::uint32_t>(4, 0xFFC8C8C8), GreyJpeg},
      {"a.jpeg", 8, 8, std::vector<std::uint32_t>(64, 0xFFC8C8C8), GreyJpeg},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.file);
    kvrtest::WriteFileBytes(r.file, r.build(r.pixels, r.width, r.height));
    std::string error;
    auto texture = ReadAndDecode(r.file, &error);
    ASSERT_NE(texture, nullptr) << error;
    ASSERT_EQ(texture->Width(), r.width);
    ASSERT_EQ(texture->Height(), r.height);
    for (std::size_t i = 0; i < r.pixels.size(); ++i) {
      const std::uint32_t got = texture->Texels()[i], want = r.pixels[i];
      for (int shift = 0; shift < 32; shift += 8) {
        const int g = static_cast<int>((got >> shift) & 0xFF), w = static_cast<int>((want >> shift) & 0xFF);
        EXPECT_LE(std::abs(g - w), r.tolerance)
            << "texel " << i << std::hex << " got " << got << " want " << want;
      }
    }
  }
}

// The kinds whose size is not told before their pixels are refused unread.
TEST(ImageFile, OtherKindsAreRefused) {
  kvrtest::TempFolder folder;
  const struct {
    const char* file;
    std::function<std::string(const std::vector<std::uint32_t>&, int, int)> build;
  } rows[] = {{"a.gif", Gif}, {"a.pcx", Pcx},  {"a.ppm", Ppm}, {"a.xpm", Xpm},
              {"a.qoi", Qoi}, {"a.tif", Tiff}, {"a.svg", Svg}};
  for (const auto& r : rows) {
    kvrtest::WriteFileBytes(r.file, r.build(kFour, 2, 2));
    std::string error;
    plat::ImageFile file;
    EXPECT_FALSE(file.Read(r.file, 1u << 20, &error)) << r.file;
    EXPECT_EQ(error, "an image whose size is not told before its pixels") << r.file;
  }
}

TEST(ImageFile, PngBecomesATextureOfItsSize) {
  kvrtest::TempFolder folder;
  const std::uint32_t pixels[6] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFF102030, 0xFFFFFFFF, 0xFF000000};
  std::vector<std::uint8_t> png;
  ASSERT_TRUE(plat::EncodePng(plat::PixelView{pixels, 3, 2, 12}, png));
  kvrtest::WriteFileBytes("tex.png", std::string(png.begin(), png.end()));
  std::string error;
  auto texture = ReadAndDecode("tex.png", &error);
  ASSERT_NE(texture, nullptr) << error;
  ASSERT_EQ(texture->Width(), 3);
  ASSERT_EQ(texture->Height(), 2);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(texture->Texels()[i], pixels[i]) << i;
}

TEST(ImageFile, UnreadableFilesGiveNoTexture) {
  kvrtest::TempFolder folder;
  kvrtest::WriteFileBytes("junk.png", "\x89PNG\r\n\x1a\n not really");
  kvrtest::WriteFileBytes("empty.png", "");
  // A few bytes of runs that claim a picture no texture can hold are not unpacked.
  kvrtest::WriteFileBytes(
      "huge.tga",
      kvrtest::TgaBytes(
          {.pixels = {0xFFFF0000}, .runLength = true, .headerWidth = 60000, .headerHeight = 60000}));
  kvrtest::WriteFileBytes("short.tga", kvrtest::TgaBytes({.pixels = {0xFFFF0000}}).substr(0, 12));
  kvrtest::WriteFileBytes("long.png", Png(kFour, 2, 2));
  const struct {
    const char* name;
    std::uint64_t maxBytes;
  } rows[] = {{"missing.png", 1u << 20}, {"junk.png", 1u << 20},  {"empty.png", 1u << 20},
              {"huge.tga", 1u << 20},    {"short.tga", 1u << 20}, {"long.png", 8}};
  for (const auto& r : rows) {
    std::string error;
    plat::ImageFile file;
    EXPECT_FALSE(file.Read(r.name, r.maxBytes, &error) && file.Decode(&error)) << r.name;
    EXPECT_FALSE(error.empty()) << r.name;
  }
  // A file longer than allowed is not held.
  plat::ImageFile file;
  EXPECT_FALSE(file.Read("long.png", 8, nullptr));
  EXPECT_EQ(file.FileBytes(), 0u);
}

// Files whose header passes but whose pixels the library cannot decode: its reason is the
// error, and is told on standard error once for each file with the call that refused it.
TEST(ImageFile, ALibraryRefusalIsToldOncePerFile) {
  plat::ForgetReportedFailures();
  kvrtest::TempFolder folder;
  const struct {
    const char* file;
    std::string bytes;
    const char* call;
  } rows[] = {
      {"cut.png", Png(kFour, 2, 2).substr(0, 40), "IMG_LoadPNG_RW"},
      {"cut.bmp", Bmp(kFour, 2, 2).substr(0, 54), "IMG_LoadBMP_RW"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.file);
    kvrtest::WriteFileBytes(r.file, r.bytes);
    plat::ImageFile file;
    std::string error;
    ASSERT_TRUE(file.Read(r.file, 1u << 20, &error)) << error;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(file.Decode(&error), nullptr);
    std::string again;
    EXPECT_EQ(file.Decode(&again), nullptr);
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(again, error);
    EXPECT_EQ(kvrtest::StderrLines(said),
              std::vector<std::string>{std::string(r.call) + "(\"" + r.file + "\") failed: " + error})
        << said;
  }
}

}  // namespace
