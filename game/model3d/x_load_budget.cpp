#include "game/model3d/x_load_budget.h"

#include "platform/image/image_file.h"

namespace {

// A node of the names' map, beside its name.
constexpr std::uint64_t kNameEntry = 96;

}  // namespace

std::shared_ptr<plat::Texture> kvrCXLoadBudget::Texture(const std::string& name) {
  if (!mesh.Charge(name.size(), 0)) return nullptr;
  if (const auto it = textures_.find(name); it != textures_.end()) return it->second;
  if (!Keep(kNameEntry + name.size())) return nullptr;
  std::shared_ptr<plat::Texture>& texture = textures_[name];
  // The file is held while it is decoded, so it must fit what is left before its worth
  // is known; its texels then count against the allowance its worth has joined.
  const plat::MeshCost& cost = mesh.cost;
  plat::ImageFile file;
  if (!file.Read(name, cost.AllowedBytes() - std::min(cost.bytes, cost.AllowedBytes()), nullptr))
    return nullptr;
  mesh.Allow(file.Worth());
  // The texels and each row's span of ink.
  const std::uint64_t kept = file.TextureBytes() + 4ull * static_cast<std::uint64_t>(file.Height());
  if (!mesh.Charge(file.TextureBytes() / 4, kept)) return nullptr;
  if (!mesh.Hold(0, file.FileBytes() + file.DecodingBytes())) {
    mesh.GiveBack(kept);
    return nullptr;
  }
  texture = file.Decode(nullptr);
  if (!texture) mesh.GiveBack(kept);
  return texture;
}
