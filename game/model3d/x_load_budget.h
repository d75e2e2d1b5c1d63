#pragma once
// What loading one X-file scene may spend: one allowance for everything the scene makes
// and holds while it loads, sized from the file and the texture files it names, and each
// of those textures read once however many materials name it.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/mesh/mesh.h"
#include "platform/render/texture.h"

class kvrCXLoadBudget {
 public:
  explicit kvrCXLoadBudget(std::uint64_t fileWorth) : mesh(fileWorth) {}
  kvrCXLoadBudget(const kvrCXLoadBudget&) = delete;
  kvrCXLoadBudget& operator=(const kvrCXLoadBudget&) = delete;

  // Bytes an object the scene makes keeps; false, spending nothing, past the allowance.
  bool Keep(std::uint64_t bytes) { return mesh.Charge(1, bytes); }
  // The texture of the file of this name, read the first time any material names it; null
  // when it cannot be read, or when its file or its texels pass the allowance, which each
  // file's worth joins.
  std::shared_ptr<plat::Texture> Texture(const std::string& name);

  plat::MeshBudget mesh;

 private:
  // Each name once, read or not.
  std::map<std::string, std::shared_ptr<plat::Texture>, std::less<>> textures_;
};
