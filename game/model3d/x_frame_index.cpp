/*
 * Indexes frames by name in steps. Update adds the frames appended since the last call, Attach
 * records each name's latest animation and queues the name, and Apply gives the queued animations
 * to their frames. Update must run before Attach, or new names are not found.
 */
#include "game/model3d/x_frame_index.h"

#include "game/model3d/x_frame.h"
#include "game/model3d/x_object.h"

void kvrCXFrameIndex::Update(const kvrCXList& frames) {
  // A shorter list may no longer hold last_, so indexing restarts from the front.
  if (frames.GetCount() < indexed_) {
    byName_.clear();
    pending_.clear();
    last_ = nullptr;
    indexed_ = 0;
  }
  for (kvrCXObject* o = last_ ? last_->GetNext() : frames.GetFirst(); o; o = o->GetNext()) {
    auto* frame = static_cast<kvrCXFrame*>(o);
    ++visits_;
    auto it = byName_.find(std::string_view(frame->GetName()));
    // Frames sharing a name go into one entry in list order.
    if (it == byName_.end()) it = byName_.emplace(frame->GetName(), Named{}).first;
    it->second.frames.push_back(frame);
    last_ = o;
    ++indexed_;
  }
}

kvrCXFrameIndex::Named* kvrCXFrameIndex::Find(const char* name) {
  if (!name) return nullptr;
  const auto it = byName_.find(std::string_view(name));
  return it == byName_.end() ? nullptr : &it->second;
}

kvrCXFrame* kvrCXFrameIndex::First(const char* name) {
  Named* named = Find(name);
  return named ? named->frames.front() : nullptr;
}

void kvrCXFrameIndex::Attach(const char* name, kvrCXAnimation* animation) {
  Named* named = Find(name);
  if (!named || !animation) return;
  // Queued only while no animation is pending, so each name is in pending_ at most once per Apply.
  if (!named->animation) pending_.push_back(named);
  named->animation = animation;
  // Frames of this name indexed later do not get this animation.
  named->covered = named->frames.size();
}

void kvrCXFrameIndex::Apply() {
  for (Named* named : pending_) {
    for (std::size_t k = 0; k < named->covered; ++k) named->frames[k]->SetAnimation(named->animation);
    visits_ += named->covered;
    named->animation = nullptr;
    named->covered = 0;
  }
  pending_.clear();
}
