/*
 * Keeps a process-wide map from resource number to icon group, filled by registration and read by
 * lookup, and chooses the image a window shows from a group.
 */
#include "platform/window/window_icon.h"

#include <map>

namespace plat {
namespace {

std::map<int, const IconGroup*>& Registry() {
  static std::map<int, const IconGroup*> icons;
  return icons;
}

}  // namespace

bool RegisterProgramIcon(int resource, const IconGroup* group) {
  // Registering a number again replaces the earlier group; the result is always true.
  Registry()[resource] = group;
  return true;
}

const IconGroup* FindProgramIcon(int resource) {
  auto it = Registry().find(resource);
  return it == Registry().end() ? nullptr : it->second;
}

const IconImage* LargestIconImage(const IconGroup* group) {
  if (!group) return nullptr;
  const IconImage* best = nullptr;
  for (int i = 0; i < group->count; ++i) {
    const IconImage& image = group->images[i];
    if (!image.pixels || image.width <= 0 || image.height <= 0) continue;
    // Area decides first; equal area and equal colours keep the earlier image.
    if (!best || image.width * image.height > best->width * best->height ||
        (image.width * image.height == best->width * best->height && image.colours > best->colours)) {
      best = &image;
    }
  }
  return best;
}

}  // namespace plat
