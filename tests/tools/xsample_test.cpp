// The sample X-file scene made at build time: its text and binary forms read to the same
// objects and values.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/xfile/x_file.h"
#include "tools/xgen/sample_scene.h"
#include "tools/xgen/x_writer.h"

namespace {

using plat::xfile::DataObject;
using plat::xfile::Primitive;

struct Value {
  Primitive type;
  std::string text;  // strings by their text, numbers by their bytes
  bool operator==(const Value&) const = default;
};

// Every object depth first: its template, name, values and child shape.
void Flatten(const DataObject& o, std::vector<std::string>& shape, std::vector<Value>& values) {
  shape.push_back(o.GetTemplate().name + " " + o.GetName() + " " + std::to_string(o.GetChildren().size()));
  EXPECT_TRUE(plat::xfile::VisitValues(o, [&](Primitive p, const std::uint8_t* b) {
    if (p == Primitive::String) {
      const char* s;
      std::memcpy(&s, b, sizeof s);
      values.push_back({p, s});
    } else {
      values.push_back({p, std::string(reinterpret_cast<const char*>(b), plat::xfile::PrimitiveSize(p))});
    }
  })) << o.GetTemplate().name;
  for (const plat::xfile::Child& c : o.GetChildren()) {
    if (c.reference) {
      shape.push_back("-> " + (c.object ? c.object->GetName() : std::string("?")));
    } else {
      Flatten(*c.object, shape, values);
    }
  }
}

void Read(const std::vector<std::uint8_t>& bytes, std::vector<std::string>& shape,
          std::vector<Value>& values) {
  plat::xfile::TemplateSet standard;
  std::string error;
  ASSERT_TRUE(standard.RegisterStandard(&error)) << error;
  plat::xfile::Document doc;
  ASSERT_TRUE(plat::xfile::Load(bytes, standard, &doc, &error)) << error;
  for (const auto& o : doc.Objects()) Flatten(*o, shape, values);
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
  std::vector<std::string> textShape, binaryShape;
  std::vector<Value> textValues, binaryValues;
  Read(text, textShape, textValues);
  Read(binary, binaryShape, binaryValues);
  EXPECT_EQ(textShape, binaryShape);
  ASSERT_EQ(textValues.size(), binaryValues.size());
  // Floats written as text with six decimals come back within that rounding.
  for (std::size_t i = 0; i < textValues.size(); ++i) {
    if (textValues[i].type == Primitive::Float) {
      float a, b;
      std::memcpy(&a, textValues[i].text.data(), 4);
      std::memcpy(&b, binaryValues[i].text.data(), 4);
      EXPECT_NEAR(a, b, 1e-6) << "value " << i;
    } else {
      EXPECT_EQ(textValues[i], binaryValues[i]) << "value " << i;
    }
  }
  // The scene's parts are all there: four frames, the skinned mesh and four animations.
  const std::vector<std::string> frames(textShape.begin(), textShape.end());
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
}

}  // namespace
