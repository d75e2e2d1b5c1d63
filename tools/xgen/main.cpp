// Writes the sample X-file scene into <run folder>/resource/mesh: the text and the binary
// form of one scene, and its cloth texture. Files whose bytes would not change are left alone.
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/image/png_writer.h"
#include "tools/xgen/sample_scene.h"
#include "tools/xgen/x_writer.h"

namespace {

bool MakeFolder(const std::string& path) {
  struct stat st {};
  return ::mkdir(path.c_str(), 0755) == 0 || (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode));
}

bool WriteIfChanged(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
    std::vector<std::uint8_t> old;
    std::uint8_t chunk[4096];
    std::size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) old.insert(old.end(), chunk, chunk + n);
    std::fclose(f);
    if (old == bytes) return true;
  }
  const std::string temp = path + ".tmp";
  std::FILE* f = std::fopen(temp.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  ok = std::fclose(f) == 0 && ok;
  ok = ok && std::rename(temp.c_str(), path.c_str()) == 0;
  if (!ok) std::remove(temp.c_str());
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: xgen <run folder>\n");
    return 2;
  }
  const std::string run = argv[1];
  const std::string folder = run + "/resource/mesh/";
  if (!MakeFolder(run) || !MakeFolder(run + "/resource") || !MakeFolder(folder)) {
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
  if (!WriteIfChanged(folder + "xsample.x", text.Bytes()) ||
      !WriteIfChanged(folder + "xsample_bin.x", binary.Bytes()) ||
      !WriteIfChanged(run + "/" + xgen::kSampleTexture, png)) {
    std::fprintf(stderr, "xgen: cannot write the sample scene into %s\n", folder.c_str());
    return 1;
  }
  return 0;
}
