#include "platform/image/image_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/image/png_writer.h"
#include "tests/support/temp_folder.h"

namespace {

TEST(ImageFile, PngBecomesATextureOfItsSize) {
  kvrtest::TempFolder folder;
  const std::uint32_t pixels[6] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFF102030, 0xFFFFFFFF, 0xFF000000};
  std::vector<std::uint8_t> png;
  ASSERT_TRUE(plat::EncodePng(plat::PixelView{pixels, 3, 2, 12}, png));
  kvrtest::WriteFileBytes("tex.png", std::string(png.begin(), png.end()));
  std::string error;
  auto texture = plat::LoadTextureFile("tex.png", &error);
  ASSERT_NE(texture, nullptr) << error;
  ASSERT_EQ(texture->Width(), 3);
  ASSERT_EQ(texture->Height(), 2);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(texture->Texels()[i], pixels[i]) << i;
}

TEST(ImageFile, UnreadableFilesGiveNoTexture) {
  kvrtest::TempFolder folder;
  kvrtest::WriteFileBytes("junk.png", "\x89PNG\r\n\x1a\n not really");
  kvrtest::WriteFileBytes("empty.png", "");
  for (const char* name : {"missing.png", "junk.png", "empty.png"}) {
    std::string error;
    EXPECT_EQ(plat::LoadTextureFile(name, &error), nullptr) << name;
    EXPECT_FALSE(error.empty()) << name;
  }
}

}  // namespace
