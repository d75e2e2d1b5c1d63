#pragma once
// An X file read to be built into meshes and the scene around them: the document, read by
// the rule of the builds' allowance, and the one budget every build of the file shares.
#include <cstdint>
#include <span>
#include <string>

#include "platform/mesh/mesh.h"
#include "platform/xfile/x_file.h"

namespace plat {

struct FileBuild {
  xfile::Document document;
  xfile::ReadCost read;
  // Sized from the file and its read as the reader's allowance is (a packed file by what
  // it unpacked to, which the reader held to its worth), and carrying the file and the
  // document, which are held while the file is built.
  MeshBudget budget{0};
};

// False with the reader's reason when it refuses the bytes; `out.read` says what the read
// cost either way.
[[nodiscard]] bool ReadForBuild(std::span<const std::uint8_t> bytes, const xfile::TemplateSet& templates,
                                FileBuild& out, std::string* error);

}  // namespace plat
