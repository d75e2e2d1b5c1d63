// fuzz-deps: kvr_platform z
// Any bytes as an X file, plain or compressed, read as a scene reads it: the read either
// fails with a reason and an empty document, or every object's data and children can be
// walked and every mesh built against the budget a scene gives the file. Run it with
// -dict=fuzz/x_file_fuzz.dict for the format's keywords and tokens.
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "fuzz/seeds.h"
#include "platform/mesh/file_build.h"
#include "platform/mesh/mesh.h"
#include "platform/xfile/x_file.h"
#include "tests/support/x_file_builder.h"
#include "tests/support/x_hostile_shapes.h"
#include "tests/support/x_mesh_shapes.h"

namespace {

const char kSeedText[] = R"(
template Pair { <01234567-89AB-CDEF-0123-456789ABCDEF> WORD a; array SDWORD b[2]; STRING tag; [...] }
Pair P { 7; -1, 5; "one"; }
Frame Root { FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1;; }
  Mesh M { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;;
    MeshMaterialList { 1; 1; 0;; Material { 1;1;1;1;; 8; 0;0;0;; 0;0;0;; TextureFilename { "t.png"; } } }
    XSkinMeshHeader { 1; 1; 1; }
    SkinWeights { "Root"; 1; 0; 1.0; 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1;; } } }
AnimationSet S { Animation { { Root } AnimationKey { 2; 1; 0;3;0,0,0;;; } } }
)";

// Templates within templates and arrays of them, objects within objects, references by name
// and by id: the shapes whose cost grows fastest with their nesting.
const char kSeedNested[] = R"(
template Leaf { <00000000-0000-0000-0000-000000000001> DWORD n; array WORD w[n]; }
template Twig { <00000000-0000-0000-0000-000000000002> array Leaf l[2]; array Frame f[3]; }
template Bough { <00000000-0000-0000-0000-000000000003> DWORD k; array Twig t[k][2]; }
template Alias { <3D82AB46-62DA-11CF-AB39-0020AF71E433> [...] }
Bough B { <00000000-0000-0000-0000-0000000000B0> 1; 1;7;, 2;8,9;;, 0;;, 1;1;;;; }
Alias A { <00000000-0000-0000-0000-0000000000A0>
  Frame A1 { Frame A2 { Frame A3 { Frame A4 { { A } { <00000000-0000-0000-0000-0000000000B0> } } } } } }
Frame { { <00000000-0000-0000-0000-0000000000A0> } { A4 } { Nobody } }
)";

std::string AsString(const kvrtest::XBytes& b) { return std::string(b.begin(), b.end()); }

// Mesh objects go on through the mesh services, as a scene takes them: against the one
// allowance of the file.
void Mesh(const plat::xfile::DataObject& o, plat::MeshBudget& budget) {
  plat::SkinMesh skin;
  std::vector<plat::MaterialRecord> materials;
  std::string error;
  if (!plat::LoadSkinMesh(o, skin, materials, error, budget)) return;
  if (skin.original.FaceCount() * 3 != skin.original.Indices().size()) __builtin_trap();
  plat::Mesh blended;
  std::vector<plat::BoneCombination> combinations;
  // Refused or not, the conversion must stay within the file and its budget.
  if (!skin.bones.empty()) (void)plat::ConvertToIndexedBlended(skin, 4, blended, combinations, error, budget);
}

std::size_t Walk(const plat::xfile::DataObject& o, int depth, plat::MeshBudget& budget) {
  if (o.GetTemplate().name == "Mesh") Mesh(o, budget);
  std::size_t sum = o.GetData().size() + o.GetName().size();
  for (std::uint8_t b : o.GetData()) sum += b;
  if (depth > 100) return sum;
  for (const plat::xfile::Child& c : o.GetChildren()) {
    if (!c.object) {
      if (!c.reference) __builtin_trap();
      continue;
    }
    if (!c.reference) sum += Walk(*c.object, depth + 1, budget);
  }
  return sum;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  const kvrtest::XBytes text = kvrtest::XText(kSeedText);
  kvrtest::XBinary bin;
  bin.Name("Frame")
      .Name("A")
      .Open()
      .Name("Mesh")
      .Open()
      .Ints({1})
      .Floats({1, 2, 3})
      .Ints({0})
      .Close()
      .Close();
  // The same nesting in the binary encoding: a template of an array of templates, then
  // objects four deep.
  const std::uint8_t leaf[16] = {1};
  kvrtest::XBinary deep;
  deep.Code(31).Name("Leaf").Open().Guid(leaf).Code(41).Name("n").Code(20);
  deep.Code(52).Code(40).Name("w").Code(14).Name("n").Code(15).Code(20).Close();
  deep.Name("Frame").Name("D1").Open().Name("Frame").Name("D2").Open().Name("Leaf").Open().Ints({2, 5, 6});
  deep.Close().Name("Frame").Open().Open().Name("D1").Close().Close().Close().Close();
  const kvrtest::XBytes nested = kvrtest::XText(kSeedNested);
  std::vector<std::string> seeds = {AsString(text),
                                    AsString(bin.Bytes()),
                                    AsString(kvrtest::XCompress(text, 100)),
                                    AsString(kvrtest::XCompress(bin.Bytes(), 20)),
                                    AsString(nested),
                                    AsString(kvrtest::XCompress(nested, 64)),
                                    AsString(deep.Bytes())};
  // Shapes that once cost the reader far more than their size, small enough to mutate:
  // arrays of many sizes, long declarations, many empty strings and empty lists, a file
  // packed a hundred times.
  seeds.push_back(AsString(kvrtest::XManySizesText(2000, false, 16 << 10)));
  seeds.push_back(AsString(kvrtest::XManySizesText(2000, true, 16 << 10)));
  seeds.push_back(AsString(kvrtest::XManySizesBinary(1000, 16 << 10)));
  seeds.push_back(AsString(kvrtest::XLongDeclaration("DWORD a;", "", "", 16 << 10)));
  seeds.push_back(AsString(kvrtest::XLongDeclaration("a,", "[", "a]", 16 << 10)));
  seeds.push_back(AsString(kvrtest::XEmptyStringsText(16 << 10)));
  // A run of 16,000 empty lists, each of which yields no token.
  seeds.push_back(AsString(kvrtest::XEmptyListsBinary(96 << 10)));
  seeds.push_back(
      AsString(kvrtest::XPackedRepeat(kvrtest::XHeader("txt "), "Frame A {", ";", "}", 16 << 10)));
  // Meshes whose build once cost far more than their size: parts shared by reference at
  // every level, one position split into many weighted vertices, a bone combination a face.
  for (const std::string& mesh : {kvrtest::XSharedPartsMesh(40), kvrtest::XOnePositionManyVerticesMesh(200),
                                  kvrtest::XAlternatingBonesMesh(400)})
    seeds.push_back(AsString(kvrtest::XText(mesh)));
  for (std::string& sample : kvrfuzz::RunFilesEndingIn(".x")) kvrfuzz::AddSeed(seeds, std::move(sample));
  kvrfuzz::WriteSeeds(*argc, *argv, seeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const plat::xfile::TemplateSet standard = [] {
    plat::xfile::TemplateSet s;
    std::string error;
    if (!s.RegisterStandard(&error)) __builtin_trap();
    return s;
  }();
  // Read as a scene reads it: the document grows as the builds' allowance does, and that
  // allowance carries the file and the document while the meshes are built.
  plat::FileBuild file;
  std::string error;
  if (!plat::ReadForBuild({data, size}, standard, file, &error)) {
    if (error.empty() || !file.document.Objects().empty()) __builtin_trap();
    return 0;
  }
  volatile std::size_t sum = 0;
  for (const auto& o : file.document.Objects()) sum = sum + Walk(*o, 0, file.budget);
  return 0;
}
