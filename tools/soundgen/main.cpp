// Writes the game's sound effects to <run folder>/wave and its music to <run folder>/midi;
// a file whose bytes would not change is left alone.
#include <cstdio>
#include <string>
#include <vector>

#include "tools/soundgen/effects.h"
#include "tools/soundgen/pieces.h"
#include "tools/soundgen/wave_file.h"
#include "tools/tool_files/tool_files.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: soundgen <run folder>\n");
    return 2;
  }
  const std::string run = argv[1];
  const std::string wave = run + "/wave/";
  const std::string midi = run + "/midi/";
  if (!toolfiles::MakeFolders(wave) || !toolfiles::MakeFolders(midi)) {
    std::fprintf(stderr, "soundgen: cannot make the folders under %s\n", run.c_str());
    return 1;
  }
  for (const soundgen::Effect& e : soundgen::Effects()) {
    if (!toolfiles::WriteIfChanged(wave + e.file, soundgen::WaveFile(e.make(), soundgen::kEffectRate))) {
      std::fprintf(stderr, "soundgen: cannot write %s%s\n", wave.c_str(), e.file);
      return 1;
    }
  }
  for (const soundgen::Piece& p : soundgen::Pieces()) {
    if (!toolfiles::WriteIfChanged(midi + p.file, p.make())) {
      std::fprintf(stderr, "soundgen: cannot write %s%s\n", midi.c_str(), p.file);
      return 1;
    }
  }
  return 0;
}
