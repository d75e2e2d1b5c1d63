// Writes the game's sound effects to <run folder>/wave and its music to <run folder>/midi.
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "tools/soundgen/effects.h"
#include "tools/soundgen/pieces.h"
#include "tools/soundgen/wave_file.h"

namespace {

bool MakeFolder(const std::string& path) {
  struct stat st {};
  return ::mkdir(path.c_str(), 0755) == 0 || (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode));
}

bool Write(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  out.close();
  const bool ok = !out.fail();
  if (!ok) std::remove(path.c_str());
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: soundgen <run folder>\n");
    return 2;
  }
  const std::string run = argv[1];
  const std::string wave = run + "/wave/";
  const std::string midi = run + "/midi/";
  if (!MakeFolder(run) || !MakeFolder(wave) || !MakeFolder(midi)) {
    std::fprintf(stderr, "soundgen: cannot make the folders under %s\n", run.c_str());
    return 1;
  }
  for (const soundgen::Effect& e : soundgen::Effects()) {
    if (!Write(wave + e.file, soundgen::WaveFile(e.make(), soundgen::kEffectRate))) {
      std::fprintf(stderr, "soundgen: cannot write %s%s\n", wave.c_str(), e.file);
      return 1;
    }
  }
  for (const soundgen::Piece& p : soundgen::Pieces()) {
    if (!Write(midi + p.file, p.make())) {
      std::fprintf(stderr, "soundgen: cannot write %s%s\n", midi.c_str(), p.file);
      return 1;
    }
  }
  return 0;
}
