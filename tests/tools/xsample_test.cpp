// The sample X-file scene made at build time: its text and binary forms read to the same
// objects and values.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/xfile/x_file.h"
#include "tests/support/x_file_shape.h"
#include "tools/xgen/sample_scene.h"
#include "tools/xgen/x_writer.h"

namespace {

using plat::xfile::Primitive;

kvrtest::XShape Read(const std::vector<std::uint8_t>& bytes) {
  plat::xfile::TemplateSet standard;
  std::string error;
  EXPECT_TRUE(standard.RegisterStandard(&error)) << error;
  plat::xfile::Document doc;
  EXPECT_TRUE(plat::xfile::Load(bytes, standard, &doc, &error)) << error;
  return kvrtest::Flatten(doc);
}

std::vector<std::uint8_t> FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

TEST(XSample, TextAndBinaryHoldTheSameScene) {
  const char* run = std::getenv("KVR_RUN_DIR");
  ASSERT_NE(run, nullptr);
  const auto text = FileBytes(std::string(run) + "/resource/mesh/xsample.x");
  const auto binary = FileBytes(std::string(run) + "/resource/mesh/xsample_bin.x");
  ASSERT_FALSE(text.empty());
  ASSERT_FALSE(binary.empty());
  const kvrtest::XShape textForm = Read(text);
  const kvrtest::XShape binaryForm = Read(binary);
  const std::vector<kvrtest::XValue>& textValues = textForm.values;
  const std::vector<kvrtest::XValue>& binaryValues = binaryForm.values;
  EXPECT_EQ(textForm.objects, binaryForm.objects);
  ASSERT_EQ(textValues.size(), binaryValues.size());
  // Floats written as text with six decimals come back within that rounding.
  for (std::size_t i = 0; i < textValues.size(); ++i) {
    if (textValues[i].type == Primitive::Float) {
      float a, b;
      std::memcpy(&a, textValues[i].bytes.data(), 4);
      std::memcpy(&b, binaryValues[i].bytes.data(), 4);
      EXPECT_NEAR(a, b, 1e-6) << "value " << i;
    } else {
      EXPECT_EQ(textValues[i], binaryValues[i]) << "value " << i;
    }
  }
  // The scene's parts are all there: four frames, the skinned mesh and four animations.
  const std::vector<std::string>& frames = textForm.objects;
  auto count = [&](const std::string& prefix) {
    return std::count_if(frames.begin(), frames.end(),
                         [&](const std::string& s) { return s.rfind(prefix, 0) == 0; });
  };
  EXPECT_EQ(count("Frame "), 4);
  EXPECT_EQ(count("Mesh Pole"), 1);
  EXPECT_EQ(count("SkinWeights"), 3);
  EXPECT_EQ(count("Animation "), 4);
  EXPECT_EQ(count("AnimationKey"), 5);
  // The files on disk are exactly what the writer makes now.
  xgen::XWriter again(false);
  xgen::WriteSampleScene(again);
  EXPECT_EQ(again.Bytes(), text);
  xgen::XWriter againBinary(true);
  xgen::WriteSampleScene(againBinary);
  EXPECT_EQ(againBinary.Bytes(), binary);
  // A binary string ends in one 16-bit separator token, and the next token follows it.
  const std::string name = xgen::kSampleTexture;
  const auto at = std::search(binary.begin(), binary.end(), name.begin(), name.end());
  ASSERT_NE(at, binary.end());
  const std::size_t end = static_cast<std::size_t>(at - binary.begin()) + name.size();
  ASSERT_LE(end + 4, binary.size());
  EXPECT_EQ(binary[end] | binary[end + 1] << 8, 20);
  EXPECT_NE(binary[end + 2] | binary[end + 3] << 8, 0);
}

}  // namespace
