// Writes the sample skinned model and its texture into <run folder>/model.
#include <cstdio>
#include <string>

#include "platform/files.h"
#include "tools/modelgen/sample_model.h"

// Makes the model folder below the given run folder and writes the sample model file and its
// bitmap texture into it, each through an atomic write. A wrong argument count returns 2; a folder
// or write failure returns 1. Because && stops early, the texture is written only after the model
// has been.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: modelgen <run folder>\n");
    return 2;
  }
  const std::string folder = std::string(argv[1]) + "/" + modelgen::kSampleFolder;
  if (!plat::GetFiles().MakeFolder(folder)) {
    std::fprintf(stderr, "modelgen: cannot make %s\n", folder.c_str());
    return 1;
  }
  const bool ok =
      plat::WriteFileAtomically(folder + "/" + modelgen::kSampleModelFile,
                                modelgen::BuildModelFile(modelgen::SampleModel())) &&
      plat::WriteFileAtomically(folder + "/" + modelgen::kSampleTextureFile, modelgen::SampleTextureBmp());
  if (!ok) {
    std::fprintf(stderr, "modelgen: cannot write into %s\n", folder.c_str());
    return 1;
  }
  return 0;
}
