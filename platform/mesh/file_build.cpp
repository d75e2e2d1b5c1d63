/*
 * Reads an X file into a document, then sizes the builds' shared budget from the read's worth and
 * charges it for the held bytes and document.
 */
#include "platform/mesh/file_build.h"

#include "platform/mesh/mesh_limits.h"

namespace plat {

bool ReadForBuild(std::span<const std::uint8_t> bytes, const xfile::TemplateSet& templates, FileBuild& out,
                  std::string* error) {
  out.budget = MeshBudget(0);
  if (!xfile::Load(bytes, templates, &out.document, error, &out.read, kFileReadMemory)) return false;
  out.budget = MeshBudget(out.read.Worth(bytes.size()));
  out.budget.Carry(bytes.size() + out.read.document);
  return true;
}

}  // namespace plat
