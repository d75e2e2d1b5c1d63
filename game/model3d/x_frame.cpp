/*
 * Reads one frame object of an X-file scene into a tree of frames and meshes. It records the
 * parent and the name, takes its transform from a matrix child, and loads each nested frame or
 * mesh into a new object. That object joins the back of the shared frames or meshes list, and its
 * own Load runs with the same budget. The first error text from any nested load stops the walk and
 * goes back up unchanged.
 */
#include "game/model3d/x_frame.h"

#include <cstring>

#include "game/model3d/x_ids.h"
#include "game/model3d/x_load_budget.h"
#include "game/model3d/x_mesh_container.h"
#include "platform/xfile/x_file.h"

kvrCXFrame::kvrCXFrame() = default;

kvrCXFrame* kvrCXFrame::Make(const plat::xfile::DataObject& data, kvrCXLoadBudget& budget) {
  return budget.Frame(data) ? new kvrCXFrame : nullptr;
}

// Copies the raw bytes of 16 floats; any bytes past them are ignored.
void kvrCXFrame::LoadTransformMatrix(const plat::xfile::DataObject& data) {
  // A matrix object too short for 16 floats leaves the transform as it was.
  if (data.GetData().size() < sizeof transform_.m) return;
  std::memcpy(transform_.m, data.GetData().data(), sizeof transform_.m);
}

void kvrCXFrame::SetName(const char* name) { xids::CopyName(name_, name); }

// A null name never matches.
bool kvrCXFrame::NameEquals(const char* name) const { return name && std::strcmp(name_, name) == 0; }

const char* kvrCXFrame::Load(const plat::xfile::DataObject& data, kvrCXFrame* parent, kvrCXList* frames,
                             kvrCXList* meshes, plat::Device* device, std::uint32_t software,
                             kvrCXLoadBudget& budget) {
  parent_ = parent;
  SetName(data.GetName().c_str());
  for (const plat::xfile::Child& child : data.GetChildren()) {
    // Referenced children are skipped, so a reference to a frame makes no second copy.
    if (child.reference || !child.object) continue;
    const plat::xfile::DataObject& object = *child.object;
    if (object.GetType() == xids::FrameTransformMatrix()) {
      LoadTransformMatrix(object);
    } else if (object.GetType() == xids::Frame()) {
      auto* frame = Make(object, budget);
      if (!frame) return xids::kFileRefused;
      // Pushed before its own Load, so a parent always precedes its children in the list.
      frames->PushBack(frame);
      if (const char* error = frame->Load(object, this, frames, meshes, device, software, budget))
        return error;
    } else if (object.GetType() == xids::Mesh()) {
      auto* mesh = new kvrCXMeshContainer;
      meshes->PushBack(mesh);
      if (const char* error = mesh->Load(object, this, device, software, budget)) return error;
    }
  }
  return nullptr;
}
