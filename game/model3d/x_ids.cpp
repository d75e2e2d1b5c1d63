/*
 * Each template id is a Guid parsed on the first call from fixed text and kept in a function-local
 * static. Callers get the same object on every call.
 */
#include "game/model3d/x_ids.h"

#include <cstring>

namespace xids {

namespace {
plat::xfile::Guid Make(const char* text) {
  plat::xfile::Guid g;
  plat::xfile::Guid::Parse(text, &g);
  return g;
}
}  // namespace

const plat::xfile::Guid& Frame() {
  static const plat::xfile::Guid id = Make("3D82AB46-62DA-11CF-AB39-0020AF71E433");
  return id;
}
const plat::xfile::Guid& Mesh() {
  static const plat::xfile::Guid id = Make("3D82AB44-62DA-11CF-AB39-0020AF71E433");
  return id;
}
const plat::xfile::Guid& FrameTransformMatrix() {
  static const plat::xfile::Guid id = Make("F6F23F41-7686-11CF-8F52-0040333594A3");
  return id;
}
const plat::xfile::Guid& AnimationSet() {
  static const plat::xfile::Guid id = Make("3D82AB50-62DA-11CF-AB39-0020AF71E433");
  return id;
}
const plat::xfile::Guid& Animation() {
  static const plat::xfile::Guid id = Make("3D82AB4F-62DA-11CF-AB39-0020AF71E433");
  return id;
}
const plat::xfile::Guid& AnimationKey() {
  static const plat::xfile::Guid id = Make("10DD46A8-775B-11CF-8F52-0040333594A3");
  return id;
}

// Zero-fills first and copies at most 255 bytes, so the last byte stays 0. A 300-byte name keeps
// its first 255 bytes, and a null one leaves an empty name.
void CopyName(char (&to)[256], const char* from) {
  std::memset(to, 0, sizeof to);
  if (from) std::strncpy(to, from, sizeof to - 1);
}

}  // namespace xids
