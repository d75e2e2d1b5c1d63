/*
 * Checks the X-file reader. One scene in text, binary and compressed encodings must load into
 * identical objects, and declared templates, ids and references must resolve. Each standard
 * template must load undeclared, and malformed or oversized files must be refused with their
 * reason and an empty document. Files are built with XText, XBinary and XCompress and loaded
 * against a lazily built standard TemplateSet. Results are read as typed values at byte offsets in
 * each object's packed data through At. Repeat and NumberedTemplates generate large inputs whose
 * sizes and counts can be worked out exactly.
 */
#include "platform/xfile/x_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/x_file_builder.h"
#include "tests/support/x_file_shape.h"

namespace {

using kvrtest::XBytes;
using plat::xfile::DataObject;
using plat::xfile::Document;
using plat::xfile::TemplateSet;

// The set is built once, on first call, and shared by every test; a registration failure is
// reported in whichever test asks first.
const TemplateSet& Standard() {
  static const TemplateSet set = [] {
    TemplateSet s;
    std::string error;
    EXPECT_TRUE(s.RegisterStandard(&error)) << error;
    return s;
  }();
  return set;
}

// Loads with the standard templates only, with no cost record and no memory rule.
bool LoadBytes(const XBytes& bytes, Document* doc, std::string* error) {
  return plat::xfile::Load(bytes, Standard(), doc, error);
}

// memcpy is needed because members are packed without alignment padding: Pair's SDWORD array, for
// example, starts at offset 2.
template <class T>
T At(const DataObject& o, std::size_t offset) {
  T v;
  EXPECT_LE(offset + sizeof(T), o.GetData().size());
  std::memcpy(&v, o.GetData().data() + offset, sizeof(T));
  return v;
}

// One frame holding a triangle mesh with a texture name, an animation set pointing at the
// frame by reference.
const char kTriangleText[] = R"(
// a comment
Frame Root {
  FrameTransformMatrix { 1.0,0.0,0.0,0.0, 0.0,1.0,0.0,0.0, 0.0,0.0,1.0,0.0, 2.5,0.0,-1.0,1.0;; }
  Mesh Tri {
    3;
    0.0;0.0;0.0;, 1.0;0.0;0.0;, 0.0;1.0;0.0;;
    1;
    3;0,1,2;;
    MeshMaterialList { 1; 1; 0;; Material { 1.0;0.5;0.25;1.0;; 8.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;;
      TextureFilename { "skin.png"; } } }
  }
}
AnimationSet Walk { Animation { { Root } AnimationKey { 2; 2; 0;3;0.0,0.0,0.0;;, 10;3;1.0,2.0,3.0;;; } } }
)";

// `empty`: empty lists of both kinds between the values, which read as nothing.
void WriteTriangleBinary(kvrtest::XBinary& b, bool empty = false) {
  // This writes the binary twin of kTriangleText, token for token. With `empty`, zero-length float
  // and integer lists are inserted between values; they must add nothing, so CheckTriangle's
  // offsets still hold.
  b.Name("Frame").Name("Root").Open();
  if (empty) b.Floats({}).Ints({});
  b.Name("FrameTransformMatrix").Open().Floats({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 2.5, 0, -1, 1}).Close();
  b.Name("Mesh").Name("Tri").Open().Ints({3});
  if (empty) b.Ints({}).Floats({}).Floats({});
  b.Floats({0, 0, 0, 1, 0, 0, 0, 1, 0});
  if (empty) b.Ints({});
  b.Ints({1, 3, 0, 1, 2});
  b.Name("MeshMaterialList").Open().Ints({1, 1, 0});
  b.Name("Material").Open().Floats({1.0, 0.5, 0.25, 1.0, 8.0, 0, 0, 0, 0, 0, 0});
  b.Name("TextureFilename").Open().String("skin.png").Close();
  // Closes Material, MeshMaterialList, Mesh and Root, in that order.
  b.Close().Close().Close().Close();
  b.Name("AnimationSet").Name("Walk").Open().Name("Animation").Open();
  // A bare name between Open and Close is the binary form of the reference { Root }.
  b.Open().Name("Root").Close();
  // Key type 2 and 2 keys, then time 0 with 3 values and time 10 with 3 values.
  b.Name("AnimationKey").Open().Ints({2, 2, 0, 3}).Floats({0, 0, 0}).Ints({10, 3}).Floats({1, 2, 3}).Close();
  // Closes Animation, then AnimationSet.
  b.Close().Close();
}

// Everything the readers of meshes and animations rely on, the same for every encoding.
void CheckTriangle(const Document& doc) {
  ASSERT_EQ(doc.Objects().size(), 2u);
  const DataObject& root = *doc.Objects()[0];
  EXPECT_EQ(root.GetTemplate().name, "Frame");
  EXPECT_EQ(root.GetName(), "Root");
  ASSERT_EQ(root.GetChildren().size(), 2u);
  // The matrix is 16 packed floats, so byte 48 is element 12 (2.5) and byte 56 is element 14 (-1).
  const DataObject& matrix = *root.GetChildren()[0].object;
  ASSERT_EQ(matrix.GetData().size(), 64u);
  EXPECT_FLOAT_EQ(At<float>(matrix, 48), 2.5f);
  EXPECT_FLOAT_EQ(At<float>(matrix, 56), -1.0f);
  const DataObject& mesh = *root.GetChildren()[1].object;
  EXPECT_EQ(mesh.GetName(), "Tri");
  // nVertices, 3 vectors, nFaces, one face of 3 indices.
  ASSERT_EQ(mesh.GetData().size(), 4u + 36 + 4 + 16);
  EXPECT_EQ(At<std::uint32_t>(mesh, 0), 3u);
  // The second vector's x sits at byte 16, after 4 bytes of count and 12 bytes of first vector.
  EXPECT_FLOAT_EQ(At<float>(mesh, 4 + 12), 1.0f);
  EXPECT_EQ(At<std::uint32_t>(mesh, 40), 1u);
  EXPECT_EQ(At<std::uint32_t>(mesh, 44), 3u);
  // The face holds count 3 at byte 44, then indices at bytes 48, 52 and 56.
  EXPECT_EQ(At<std::uint32_t>(mesh, 56), 2u);
  const DataObject& list = *mesh.GetChildren().at(0).object;
  const DataObject& material = *list.GetChildren().at(0).object;
  // Material data opens with the RGBA face colour, so byte 4 is green and byte 16 is the power.
  EXPECT_FLOAT_EQ(At<float>(material, 4), 0.5f);
  EXPECT_FLOAT_EQ(At<float>(material, 16), 8.0f);
  const DataObject& texture = *material.GetChildren().at(0).object;
  // A STRING member is stored as a pointer to its characters, not inline.
  EXPECT_STREQ(At<const char*>(texture, 0), "skin.png");
  const DataObject& walk = *doc.Objects()[1];
  const DataObject& anim = *walk.GetChildren().at(0).object;
  ASSERT_EQ(anim.GetChildren().size(), 2u);
  EXPECT_TRUE(anim.GetChildren()[0].reference);
  // The reference child points at the very object that is the top-level Root.
  EXPECT_EQ(anim.GetChildren()[0].object, &root);
  const DataObject& key = *anim.GetChildren()[1].object;
  EXPECT_EQ(key.GetTemplate().name, "AnimationKey");
  // keyType, nKeys, then per key: time, nValues, values.
  ASSERT_EQ(key.GetData().size(), 8u + 2 * (8 + 12));
  // Each key takes 4 bytes of time, 4 of count and 12 of values, or 20 bytes in all. The second
  // key's time is therefore at byte 28 and its third value at 28 + 8 + 8 = 44.
  EXPECT_EQ(At<std::uint32_t>(key, 8 + 20), 10u);
  EXPECT_FLOAT_EQ(At<float>(key, 8 + 20 + 8 + 8), 3.0f);
}

// All eight encodings must pass CheckTriangle. XText's second argument selects 64-bit floats, as
// XBinary(true) does. XCompress's second argument sets the block size, so small blocks spread the
// data across many block boundaries.
TEST(XFile, EveryEncodingReadsTheSameObjects) {
  kvrtest::XBinary bin32;
  WriteTriangleBinary(bin32);
  kvrtest::XBinary bin64(true);
  WriteTriangleBinary(bin64);
  kvrtest::XBinary withEmpty;
  WriteTriangleBinary(withEmpty, true);
  const XBytes text = kvrtest::XText(kTriangleText);
  struct Row {
    const char* name;
    XBytes bytes;
  } rows[] = {
      {"text", text},
      {"text with 64-bit floats", kvrtest::XText(kTriangleText, "0064")},
      {"binary", bin32.Bytes()},
      {"binary with 64-bit floats", bin64.Bytes()},
      {"binary with empty lists between the values", withEmpty.Bytes()},
      {"compressed text", kvrtest::XCompress(text)},
      {"compressed text in small blocks", kvrtest::XCompress(text, 64)},
      {"compressed binary in small blocks", kvrtest::XCompress(bin32.Bytes(), 50)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Document doc;
    std::string error;
    ASSERT_TRUE(LoadBytes(row.bytes, &doc, &error)) << error;
    CheckTriangle(doc);
  }
}

// A skinned mesh with a texture name, its bones named by strings, and a list of strings
// separated by commas in a template the file declares.
const char kSkinText[] = R"(
template Names { <0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9> DWORD n; array STRING names[n]; }
Frame Root {
  Frame Bone { FrameTransformMatrix { 1.0,0.0,0.0,0.0, 0.0,1.0,0.0,0.0, 0.0,0.0,1.0,0.0, 0.0,2.0,0.0,1.0;; } }
  Mesh Skin {
    3; 0.0;0.0;0.0;, 1.0;0.0;0.0;, 0.0;1.0;0.0;;
    1; 3;0,1,2;;
    MeshMaterialList { 1; 1; 0;;
      Material Cloth { 1.0;1.0;1.0;1.0;; 8.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; TextureFilename { "maps\cloth.tga"; } } }
    XSkinMeshHeader { 2; 2; 2; }
    SkinWeights { "Root"; 2; 0, 1; 1.0, 0.5; 1.0,0.0,0.0,0.0, 0.0,1.0,0.0,0.0, 0.0,0.0,1.0,0.0, 0.0,0.0,0.0,1.0;; }
    SkinWeights { "Bone"; 2; 1, 2; 0.5, 1.0; 1.0,0.0,0.0,0.0, 0.0,1.0,0.0,0.0, 0.0,0.0,1.0,0.0, 0.0,-2.0,0.0,1.0;; }
  }
}
Names Parts { 3; "head", "arm", "leg"; }
)";

// The same file in the binary encoding's tokens; `string` writes each string with its
// terminator.
void WriteSkinBinary(kvrtest::XBinary& b,
                     kvrtest::XBinary& (*string)(kvrtest::XBinary&, std::string_view, std::uint16_t)) {
  using namespace kvrtest::xcode;
  // The sixteen id bytes written for the Names template declaration.
  const std::uint8_t names[16] = {0x3D, 0x2C, 0x1B, 0x0A, 0x5F, 0x4E, 0x71, 0x60,
                                  0x82, 0x93, 0xA4, 0xB5, 0xC6, 0xD7, 0xE8, 0xF9};
  // The binary form of the declaration DWORD n; array STRING names[n];.
  b.Code(kTemplate).Name("Names").Open().Guid(names);
  b.Code(kDword).Name("n").Code(kSemicolon);
  b.Code(kArray).Code(kStringType).Name("names").Code(kOBracket).Name("n").Code(kCBracket).Code(kSemicolon);
  b.Close();
  b.Name("Frame").Name("Root").Open();
  b.Name("Frame").Name("Bone").Open();
  b.Name("FrameTransformMatrix").Open().Floats({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 2, 0, 1}).Close();
  b.Close();
  b.Name("Mesh").Name("Skin").Open().Ints({3}).Floats({0, 0, 0, 1, 0, 0, 0, 1, 0}).Ints({1, 3, 0, 1, 2});
  b.Name("MeshMaterialList").Open().Ints({1, 1, 0});
  b.Name("Material").Name("Cloth").Open().Floats({1, 1, 1, 1, 8, 0, 0, 0, 0, 0, 0});
  // The string is written inside TextureFilename before the object is closed.
  string(b.Name("TextureFilename").Open(), "maps\\cloth.tga", kSemicolon).Close();
  b.Close().Close();
  b.Name("XSkinMeshHeader").Open().Ints({2, 2, 2}).Close();
  // A bone name, then 2 weights over vertices 0 and 1, then the weights and a 16-float offset
  // matrix.
  string(b.Name("SkinWeights").Open(), "Root", kSemicolon).Ints({2, 0, 1});
  b.Floats({1.0, 0.5, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}).Close();
  string(b.Name("SkinWeights").Open(), "Bone", kSemicolon).Ints({2, 1, 2});
  b.Floats({0.5, 1.0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -2, 0, 1}).Close();
  b.Close().Close();
  // Three strings separated by commas and ended by a semicolon, as in the text form.
  b.Name("Names").Name("Parts").Open().Ints({3});
  string(b, "head", kComma);
  string(b, "arm", kComma);
  string(b, "leg", kSemicolon);
  b.Close();
}

// The text form is the reference. Flatten turns it into 11 objects: Root, Bone, its matrix, Skin,
// the material list, Material, TextureFilename, XSkinMeshHeader, two SkinWeights and Parts. Every
// other encoding must flatten to the same objects and values.
TEST(XFile, BinaryStringsTexturesAndSkinsReadAsTheirTextForm) {
  Document textDoc;
  std::string error;
  ASSERT_TRUE(LoadBytes(kvrtest::XText(kSkinText), &textDoc, &error)) << error;
  const kvrtest::XShape expected = kvrtest::Flatten(textDoc);
  ASSERT_EQ(expected.objects.size(), 11u);
  EXPECT_EQ(expected.values.back().bytes, "leg");

  kvrtest::XBinary tokens;
  WriteSkinBinary(tokens,
                  [](kvrtest::XBinary& b, std::string_view s, std::uint16_t end) -> kvrtest::XBinary& {
                    return b.String(s, end);
                  });
  // Files whose writers took the terminator for a 32-bit value read the same.
  kvrtest::XBinary wide;
  // Writes a string token with a 32-bit length, the raw characters and a 32-bit terminator word.
  WriteSkinBinary(wide, [](kvrtest::XBinary& b, std::string_view s, std::uint16_t end) -> kvrtest::XBinary& {
    return b.Code(kvrtest::xcode::kString).Word32(static_cast<std::uint32_t>(s.size())).Raw(s).Word32(end);
  });
  const struct Row {
    const char* name;
    XBytes bytes;
  } rows[] = {
      {"binary", tokens.Bytes()},
      {"compressed binary", kvrtest::XCompress(tokens.Bytes())},
      {"compressed binary in small blocks", kvrtest::XCompress(tokens.Bytes(), 40)},
      {"compressed text", kvrtest::XCompress(kvrtest::XText(kSkinText), 100)},
      {"binary with 32-bit string terminators", wide.Bytes()},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Document doc;
    ASSERT_TRUE(LoadBytes(row.bytes, &doc, &error)) << error;
    const kvrtest::XShape got = kvrtest::Flatten(doc);
    EXPECT_EQ(got.objects, expected.objects);
    EXPECT_EQ(got.values, expected.values);
  }
}

// Pair packs 2 bytes, then 8, then a string pointer at offset 10, with no padding between them.
// The [...] leaves the template open, so the unnamed second Pair may hold a child: here a
// reference by id that must resolve to First.
TEST(XFile, DeclaredTemplatesAndReferencesById) {
  const XBytes file = kvrtest::XText(R"(
template Pair { <01234567-89AB-CDEF-0123-456789ABCDEF> WORD a; array SDWORD b[2]; STRING tag; [...] }
Pair First { <11111111-2222-3333-4444-555555555555> 7; -1, 5; "one"; }
Pair { 1; 2, 3; "two"; { <11111111-2222-3333-4444-555555555555> } }
)");
  Document doc;
  std::string error;
  ASSERT_TRUE(LoadBytes(file, &doc, &error)) << error;
  ASSERT_EQ(doc.Objects().size(), 2u);
  const DataObject& first = *doc.Objects()[0];
  EXPECT_EQ(first.GetType().ToString(), "01234567-89AB-CDEF-0123-456789ABCDEF");
  ASSERT_EQ(first.GetData().size(), 2u + 8 + sizeof(const char*));
  EXPECT_EQ(At<std::uint16_t>(first, 0), 7u);
  EXPECT_EQ(At<std::int32_t>(first, 2), -1);
  EXPECT_STREQ(At<const char*>(first, 10), "one");
  const DataObject& second = *doc.Objects()[1];
  ASSERT_EQ(second.GetChildren().size(), 1u);
  EXPECT_EQ(second.GetChildren()[0].object, &first);
}

// Bone and Frame are both declared with Frame's standard id, and Placement with
// FrameTransformMatrix's, so all three resolve to the standard templates and Find returns one
// template for both names. Byte 52 is matrix element 13, the 3 in the last row.
TEST(XFile, AStandardTemplateDeclaredUnderAnotherNameIsTheStandardOne) {
  const XBytes file = kvrtest::XText(R"(
template Bone { <3D82AB46-62DA-11CF-AB39-0020AF71E433> [...] }
template Frame { <3D82AB46-62DA-11CF-AB39-0020AF71E433> [...] }
template Placement { <F6F23F41-7686-11CF-8F52-0040333594A3> Matrix4x4 frameMatrix; }
Bone Root { Placement { 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,3,0,1;; } Frame Child {} }
)");
  Document doc;
  std::string error;
  ASSERT_TRUE(LoadBytes(file, &doc, &error)) << error;
  ASSERT_EQ(doc.Objects().size(), 1u);
  const DataObject& root = *doc.Objects()[0];
  EXPECT_EQ(&root.GetTemplate(), doc.Templates().Find("Frame"));
  EXPECT_EQ(root.GetType().ToString(), "3D82AB46-62DA-11CF-AB39-0020AF71E433");
  ASSERT_EQ(root.GetChildren().size(), 2u);
  const DataObject& matrix = *root.GetChildren()[0].object;
  EXPECT_EQ(matrix.GetTemplate().name, "FrameTransformMatrix");
  EXPECT_FLOAT_EQ(At<float>(matrix, 52), 3.0f);
  EXPECT_EQ(doc.Templates().Find("Bone"), doc.Templates().Find("Frame"));

  // A name that already means another template cannot be given to a second one.
  EXPECT_FALSE(LoadBytes(kvrtest::XText("template Mesh { <3D82AB46-62DA-11CF-AB39-0020AF71E433> [...] }"),
                         &doc, &error));
  EXPECT_NE(error.find("template Mesh declared twice with different ids"), std::string::npos) << error;
}

// A minimal instance of each standard template must load undeclared, keep its standard name and
// id, and let VisitValues walk all of its values and return true.
TEST(XFile, EveryStandardTemplateReadsUndeclared) {
  // An instance of each, by its name, and the id the format gives it.
  const struct Row {
    const char* name;
    const char* id;
    const char* object;
  } rows[] = {
      {"Header", "3D82AB43-62DA-11CF-AB39-0020AF71E433", "Header { 1; 0; 1; }"},
      {"MeshFaceWraps", "4885AE62-78E8-11CF-8F52-0040333594A3", "MeshFaceWraps { 1; 1;0;; }"},
      {"MeshVertexColors", "1630B821-7842-11CF-8F52-0040333594A3",
       "MeshVertexColors { 1; 0;1.0;0.5;0.0;1.0;;; }"},
      {"AnimationOptions", "E2BF56C0-840F-11CF-8F52-0040333594A3", "AnimationOptions { 1; 0; }"},
      {"MaterialWrap", "4885AE60-78E8-11CF-8F52-0040333594A3", "MaterialWrap { 1; 0; }"},
      {"InlineData", "3A23EEA0-94B1-11D0-AB39-0020AF71E433", "InlineData {}"},
      {"Url", "3A23EEA1-94B1-11D0-AB39-0020AF71E433", R"(Url { 2; "a.x", "b.x"; })"},
      {"ProgressiveMesh", "8A63C360-997D-11D0-941C-0080C80CFA7B", R"(ProgressiveMesh { Url { 1; "m.x"; } })"},
      {"Guid", "A42790E0-7810-11CF-8F52-0040333594A3", "Guid { 1; 2; 3; 4,5,6,7,8,9,10,11; }"},
      {"StringProperty", "7F0F21E0-BFE1-11D1-82C0-00A0C9697271", R"(StringProperty { "key"; "value"; })"},
      {"PropertyBag", "7F0F21E1-BFE1-11D1-82C0-00A0C9697271",
       R"(PropertyBag { StringProperty { "k"; "v"; } })"},
      {"ExternalVisual", "98116AA0-BDBA-11D1-82C0-00A0C9697271",
       "ExternalVisual { 1; 2; 3; 0,0,0,0,0,0,0,0;; }"},
      {"RightHanded", "7F5D5EA0-D53A-11D1-82C0-00A0C9697271", "RightHanded { 1; }"},
      {"VertexDuplicationIndices", "B8D65549-D7C9-4995-89CF-53A9A8B031E3",
       "VertexDuplicationIndices { 3; 2; 0, 1, 0; }"},
      {"FaceAdjacency", "A64C844A-E282-4756-8B80-250CDE04398C", "FaceAdjacency { 3; 1, 2, 0; }"},
      {"PMAttributeRange", "917E0427-C61E-4A14-9C64-AFE65F9E9844", "PMAttributeRange { 0; 1; 2; 0; 3; 4; }"},
      {"PMVSplitRecord", "574CCC14-F0B3-4333-822D-93E8A8A08E4C", "PMVSplitRecord { 1; 2; 3; }"},
      {"PMInfo", "B6C3E656-EC8B-4B92-9B62-681659522947",
       "PMInfo { 1; 0;1;2;0;3;4;; 6; 3; 4; 1; 1;2;3;; 2; 7, 8; }"},
      {"Patch", "A3EB5D44-FC22-429D-9AFB-3221CB9719A6", "Patch { 4; 0, 1, 2, 3; }"},
      {"PatchMesh", "D02C95CC-EDBA-4305-9B5D-1820D7704BBF",
       "PatchMesh { 4; 0;0;0;, 1;0;0;, 0;1;0;, 1;1;0;; 1; 4;0,1,2,3;; }"},
      {"PatchMesh9", "B9EC94E1-B9A6-4251-BA18-94893F02C0EA",
       "PatchMesh9 { 1; 3; 0; 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; }"},
      {"AnimTicksPerSecond", "9E415A43-7BA6-4A73-8743-B73D47E88476", "AnimTicksPerSecond { 4800; }"},
      {"VertexElement", "F752461C-1E23-48F6-B9F8-8350850F336F", "VertexElement { 2; 0; 3; 0; }"},
      {"DeclData", "BF22E553-292C-4781-9FEA-62BD554BDD93", "DeclData { 1; 2;0;3;0;; 3; 1, 2, 3; }"},
      {"FVFData", "B6E70A0E-8EF9-4E83-94AD-ECC8B0C04897", "FVFData { 258; 2; 1, 2; }"},
      {"EffectInstance", "E331F7E4-0559-4CC2-8E99-1CEC1657928F",
       R"(EffectInstance { "skin.fx"; EffectParamFloats { "Diffuse"; 4; 1.0, 1.0, 1.0, 1.0; }
          EffectParamString { "Texture"; "skin.png"; } EffectParamDWord { "Passes"; 2; } })"},
      {"EffectFloats", "F1CFE2B3-0DE3-4E28-AFA1-155A750A282D", "EffectFloats { 2; 0.5, 0.25; }"},
      {"EffectString", "D55B097E-BDB6-4C52-B03D-6051C89D0E42", R"(EffectString { "text"; })"},
      {"EffectDWord", "622C0ED0-956E-4DA9-908A-2AF94F3CE716", "EffectDWord { 7; }"},
      {"EffectParamFloats", "3014B9A0-62F5-478C-9B86-E4AC9F4E418B", R"(EffectParamFloats { "p"; 1; 2.0; })"},
      {"EffectParamString", "1DBC4C88-94C1-46EE-9076-2C28818C9481", R"(EffectParamString { "p"; "v"; })"},
      {"EffectParamDWord", "E13963BC-AE51-4C5D-B00F-CFA3A9D97CE5", R"(EffectParamDWord { "p"; 3; })"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Document doc;
    std::string error;
    ASSERT_TRUE(LoadBytes(kvrtest::XText(row.object), &doc, &error)) << error;
    ASSERT_EQ(doc.Objects().size(), 1u);
    const DataObject& o = *doc.Objects()[0];
    EXPECT_EQ(o.GetTemplate().name, row.name);
    EXPECT_EQ(o.GetType().ToString(), row.id);
    EXPECT_TRUE(plat::xfile::VisitValues(o, [](plat::xfile::Primitive, const std::uint8_t*) {}));
  }
}

// Each row must fail, leave the document empty and give a non-empty error that contains its
// reason. The bad-block row's empty reason matches any message, so that row checks only the
// failure.
TEST(XFile, MalformedFilesAreRefusedWithTheirReason) {
  // A float list token claims 1000 values and nothing follows it.
  XBytes truncatedList =
      kvrtest::XBinary().Name("Vector").Open().Code(kvrtest::xcode::kFloatList).Word32(1000).Bytes();
  XBytes badBlock = kvrtest::XCompress(kvrtest::XText(kTriangleText));
  // Flips bits in one byte in the middle of the compressed file.
  badBlock[badBlock.size() / 2] ^= 0x55;
  XBytes badSignature = kvrtest::XCompress(kvrtest::XText(kTriangleText));
  // Overwrites the byte at offset 24 of the compressed file, which must be reported as a bad
  // compressed block.
  badSignature[24] = 'X';
  XBytes shortCompressed = kvrtest::XCompress(kvrtest::XText(kTriangleText));
  // Drops the last three bytes of the compressed file.
  shortCompressed.resize(shortCompressed.size() - 3);
  struct Row {
    const char* name;
    XBytes bytes;
    const char* reason;
  } rows[] = {
      {"truncated header", XBytes{'x', 'o', 'f', ' ', '0'}, "shorter than its header"},
      {"wrong magic", kvrtest::XText("Frame {}"), "not an X file"},
      {"unknown version", {}, "version"},
      {"unknown float size", kvrtest::XText("", "0016"), "float size"},
      {"unknown format", {}, "format"},
      {"more vertices than the file holds", kvrtest::XText("Mesh { 100000; 0;0;0;; 0;; }"),
       "longer than the file"},
      {"too few values", kvrtest::XText("Mesh { 2; 0;0;0;; 0;; }"), "expected"},
      {"unknown template", kvrtest::XText("Frame A { Gadget {} }"), "unknown template Gadget"},
      {"unterminated object", kvrtest::XText("Frame A { Frame B {"), "unterminated"},
      {"unterminated string", kvrtest::XText("TextureFilename { \"abc"), "unterminated string"},
      {"binary list past the end", truncatedList, "list longer than the file"},
      {"binary string ended by another token",
       kvrtest::XBinary().Name("TextureFilename").Open().String("a.png", 10).Close().Bytes(),
       "string not ended by a comma or semicolon"},
      {"binary string cut before its terminator",
       kvrtest::XBinary()
           .Name("TextureFilename")
           .Open()
           .Code(kvrtest::xcode::kString)
           .Word32(5)
           .Raw("a.png")
           .Bytes(),
       "truncated string"},
      {"bad compressed block", badBlock, ""},
      {"block without its signature", badSignature, "bad compressed block"},
      {"compressed file cut short", shortCompressed, "bad compressed block"},
      {"template member of unknown type",
       kvrtest::XText("template T { <01234567-89AB-CDEF-0123-456789ABCDEF> Gizmo g; }"),
       "unknown template Gizmo"},
      {"array size naming no member",
       kvrtest::XText("template T { <01234567-89AB-CDEF-0123-456789ABCDEF> array DWORD v[n]; }\nT { 1; }"),
       "names no earlier member"},
  };
  // These rows are patched after construction: the magic's first byte becomes 'y', the four
  // version bytes at offset 4 become 0402, and the four format bytes at offset 8 become 'wav '.
  rows[1].bytes[0] = 'y';
  rows[2].bytes = kvrtest::XText("");
  std::memcpy(rows[2].bytes.data() + 4, "0402", 4);
  rows[4].bytes = kvrtest::XText("");
  std::memcpy(rows[4].bytes.data() + 8, "wav ", 4);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Document doc;
    std::string error;
    EXPECT_FALSE(LoadBytes(row.bytes, &doc, &error));
    EXPECT_NE(error.find(row.reason), std::string::npos) << error;
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(doc.Objects().empty());
  }
}

// The unknown name Nobody stays as a reference child with a null object and is listed in
// Unresolved. { A } inside B resolves to the enclosing A, even though A is still open when the
// reference is read.
TEST(XFile, AReferenceToNothingIsKeptForTheReaderToSkip) {
  Document doc;
  std::string error;
  ASSERT_TRUE(LoadBytes(kvrtest::XText("Frame A { { Nobody } Frame B { { A } } }"), &doc, &error)) << error;
  const DataObject& a = *doc.Objects()[0];
  ASSERT_EQ(a.GetChildren().size(), 2u);
  EXPECT_TRUE(a.GetChildren()[0].reference);
  EXPECT_EQ(a.GetChildren()[0].object, nullptr);
  EXPECT_EQ(a.GetChildren()[1].object->GetChildren()[0].object, &a);
  EXPECT_EQ(doc.Unresolved(), std::vector<std::string>{"Nobody"});
}

// 5000 Frame openings with no closers must be refused for depth, not for the missing braces.
TEST(XFile, DeepNestingIsRefusedNotFollowed) {
  std::string body;
  for (int i = 0; i < 5000; ++i) body += "Frame {";
  Document doc;
  std::string error;
  EXPECT_FALSE(LoadBytes(kvrtest::XText(body), &doc, &error));
  EXPECT_NE(error.find("nested too deeply"), std::string::npos) << error;
}

// `piece` written until the text is `size` bytes long, by doubling.
std::string Repeat(std::string piece, std::size_t size) {
  // Doubles while a doubled string still fits, then appends a prefix to reach exactly size bytes,
  // so the tail may end mid-piece. For "ab" and 7: 2 grows to 4 (8 would pass 7), giving "abab" +
  // "aba".
  std::string s = std::move(piece);
  while (s.size() * 2 <= size) s += s;
  return s + s.substr(0, size - s.size());
}

std::string NumberedTemplates(int count) {
  std::string s;
  char line[80];
  for (int i = 0; i < count; ++i) {
    // T<i> gets i in hex as the id's first field, so T1999 has 000007CF.
    std::snprintf(line, sizeof line, "template T%d{<%08X-0000-0000-0000-000000000000>}", i, i);
    s += line;
  }
  return s;
}

// Files made to hang the reader or run it out of memory: each is read in time and memory
// in proportion to its size, and either loads or is refused with the reason.
TEST(XFile, HostileFilesLoadOrAreRefusedInProportionToTheirSize) {
  // 7-byte pieces repeated to 39,320,400 bytes give exactly 5,617,200 empty frames. The compressed
  // row's blocks of 7 * 4681 = 32,767 bytes each hold a whole number of pieces.
  const std::string emptyFrames = Repeat("Frame{}", 39320400);
  // 47-byte pieces repeated to 1,310,360 bytes give exactly 27,880 frames, the count the text row
  // expects. Each frame refers to an id that no object in the file declares.
  const std::string guidRefs = Repeat("Frame{{<00000000-0000-0000-0000-000000000001>}}", 1310360);
  // Every instance of W walks a thousand arrays that a zero count leaves empty.
  std::string manyArrays = "template W { <0BADF00D-0000-0000-0000-000000000001> DWORD n;";
  for (int i = 0; i < 1000; ++i) manyArrays += " array DWORD a" + std::to_string(i) + "[n];";
  // 20,000 instances of W, each with 1000 empty arrays, make 20 million array visits from a small
  // file, and the reader must refuse them as work.
  manyArrays += " }\n" + Repeat("W{0;}", 100000);
  const struct Row {
    const char* name;
    std::function<XBytes()> bytes;  // made when the row is read: some are tens of megabytes
    const char* reason;             // null: the file loads
    std::size_t objects;
  } rows[] = {
      {"arrays of a template without members nested five deep",
       [] {
         // One E declares 200^5 nested elements of a template without members, and the file must
         // still load as a single object.
         return kvrtest::XText(R"(
template A{<00000000-0000-0000-0000-000000000001>array Frame f[200];}
template B{<00000000-0000-0000-0000-000000000002>array A f[200];}
template C{<00000000-0000-0000-0000-000000000003>array B f[200];}
template D{<00000000-0000-0000-0000-000000000004>array C f[200];}
template E{<00000000-0000-0000-0000-000000000005>array D f[200];}
E x{}
)");
       },
       nullptr, 1},
      {"5.6 million empty objects, compressed",
       [&] { return kvrtest::XCompress(kvrtest::XText(emptyFrames), 7 * 4681); },
       "unpacks to more than its size allows", 0},
      {"5.6 million empty objects as text", [&] { return kvrtest::XText(emptyFrames); },
       "more memory than its size allows", 0},
      {"a reference by id in every object, compressed",
       [&] { return kvrtest::XCompress(kvrtest::XText(guidRefs)); }, "unpacks to more than its size allows",
       0},
      {"a reference by id in every object as text", [&] { return kvrtest::XText(guidRefs); }, nullptr, 27880},
      {"25,000 templates, compressed",
       [] { return kvrtest::XCompress(kvrtest::XText(NumberedTemplates(25000))); }, nullptr, 0},
      {"many arrays sized by a zero count", [&] { return kvrtest::XText(manyArrays); },
       "more work than its size allows", 0},
      {"a compressed header claiming 3 GB",
       [] {
         XBytes claim = kvrtest::XCompress(kvrtest::XText("Frame{}"));
         const std::uint32_t threeGigabytes = 3u << 30;
         // Overwrites the four bytes at offset 16 with 3 << 30, and the reader must refuse the
         // file with its unpack reason.
         std::memcpy(claim.data() + 16, &threeGigabytes, 4);
         return claim;
       },
       "unpacks to more than its size allows", 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Document doc;
    std::string error;
    const bool loaded = LoadBytes(row.bytes(), &doc, &error);
    if (!row.reason) {
      ASSERT_TRUE(loaded) << error;
    } else {
      EXPECT_FALSE(loaded);
      EXPECT_NE(error.find(row.reason), std::string::npos) << error;
    }
    // A refused file leaves no objects, so every refusing row expects 0.
    EXPECT_EQ(doc.Objects().size(), row.objects);
  }
}

TEST(XFile, ReferencesAndTemplatesByTheThousandResolve) {
  // Each object names the one before it by id, and the first names the last.
  std::string body;
  char object[128];
  const int count = 20000;
  // F_i has id i and refers to id (i + 19999) % 20000, so F0 names F19999, which comes later in
  // the file. That forward reference must resolve too.
  for (int i = 0; i < count; ++i) {
    std::snprintf(object, sizeof object,
                  "Frame F%d { <%08X-0000-0000-0000-000000000000> { <%08X-0000-0000-0000-000000000000> } }\n",
                  i, i, (i + count - 1) % count);
    body += object;
  }
  Document doc;
  std::string error;
  ASSERT_TRUE(LoadBytes(kvrtest::XText(body), &doc, &error)) << error;
  ASSERT_EQ(doc.Objects().size(), static_cast<std::size_t>(count));
  EXPECT_TRUE(doc.Unresolved().empty());
  for (int i : {0, 1, count / 2, count - 1}) {
    SCOPED_TRACE(i);
    const DataObject& o = *doc.Objects()[static_cast<std::size_t>(i)];
    ASSERT_EQ(o.GetChildren().size(), 1u);
    EXPECT_EQ(o.GetChildren()[0].object,
              doc.Objects()[static_cast<std::size_t>((i + count - 1) % count)].get());
  }

  // Loading into the same document a file of 2000 declarations must add exactly 2000 templates to
  // the standard count, each found by name and by id.
  ASSERT_TRUE(LoadBytes(kvrtest::XText(NumberedTemplates(2000)), &doc, &error)) << error;
  EXPECT_EQ(doc.Templates().Size(), Standard().Size() + 2000);
  const plat::xfile::Template* last = doc.Templates().Find("T1999");
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->id.ToString(), "000007CF-0000-0000-0000-000000000000");
  EXPECT_EQ(doc.Templates().Find(last->id), last);
}

// The document is loaded against a copy of the standard set, and the copy is destroyed before the
// templates are used. The document's templates, including Mesh's link to Vector, must point into
// the document's own set.
TEST(XFile, TemplateSetCopiesStandOnTheirOwn) {
  Document doc;
  {
    TemplateSet local = Standard();
    std::string error;
    ASSERT_TRUE(plat::xfile::Load(kvrtest::XText("Mesh { 1; 1;2;3;; 0;; }"), local, &doc, &error)) << error;
  }
  // The document's templates outlive the set they were copied from.
  const plat::xfile::Template* mesh = doc.Templates().Find("Mesh");
  ASSERT_NE(mesh, nullptr);
  EXPECT_EQ(mesh->members[1].templ, doc.Templates().Find("Vector"));
}

}  // namespace
