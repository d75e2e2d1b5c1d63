// Writes the sample X-file scene into <run folder>/resource/mesh: the text and the binary
// form of one scene, and its cloth texture. Files whose bytes would not change are left alone.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/image/png_writer.h"
#include "tools/tool_files/tool_files.h"
#include "tools/xgen/sample_scene.h"
#include "tools/xgen/x_writer.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: xgen <run folder>\n");
    return 2;
  }
  const std::string run = argv[1];
  const std::string folder = run + "/resource/mesh/";
  if (!toolfiles::MakeFolders(folder)) {
    std::fprintf(stderr, "xgen: cannot make %s\n", folder.c_str());
    return 1;
  }
  xgen::XWriter text(false);
  xgen::WriteSampleScene(text);
  xgen::XWriter binary(true);
  xgen::WriteSampleScene(binary);
  const std::vector<std::uint32_t> texture = xgen::SampleTexture();
  std::vector<std::uint8_t> png;
  if (!plat::EncodePng(plat::PixelView{texture.data(), 32, 32, 32 * 4}, png)) {
    std::fprintf(stderr, "xgen: cannot encode the texture\n");
    return 1;
  }
  if (!toolfiles::WriteIfChanged(folder + "xsample.x", text.Bytes()) ||
      !toolfiles::WriteIfChanged(folder + "xsample_bin.x", binary.Bytes()) ||
      !toolfiles::WriteIfChanged(run + "/" + xgen::kSampleTexture, png)) {
    std::fprintf(stderr, "xgen: cannot write the sample scene into %s\n", folder.c_str());
    return 1;
  }
  return 0;
}
