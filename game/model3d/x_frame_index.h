#pragma once
// The scene's frames by name, each name's frames in list order: what an animation's frame
// reference and a bone's frame are looked up in, instead of walking the whole list.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

class kvrCXAnimation;
class kvrCXFrame;
class kvrCXList;
class kvrCXObject;

class kvrCXFrameIndex {
 public:
  kvrCXFrameIndex() = default;
  kvrCXFrameIndex(const kvrCXFrameIndex&) = delete;
  kvrCXFrameIndex& operator=(const kvrCXFrameIndex&) = delete;

  // Takes in the frames that joined the back of `frames` since the last call. Frames leave
  // the list only with the scene; a list that has shrunk is indexed anew.
  void Update(const kvrCXList& frames);
  // The first frame in list order with this name, or null.
  kvrCXFrame* First(const char* name);
  // Every frame of this name indexed so far is to take the animation. A name's frames only
  // grow, so a later attachment covers all an earlier one did: only each name's last one
  // is kept until Apply hands it to its frames.
  void Attach(const char* name, kvrCXAnimation* animation);
  void Apply();

  // Entries visited: names compared, frames indexed and frames given an animation.
  std::uint64_t Visits() const { return visits_; }

  // A name's frames, as the index keeps them.
  struct Named {
    std::vector<kvrCXFrame*> frames;
    kvrCXAnimation* animation = nullptr;  // the last attachment not yet applied
    std::size_t covered = 0;              // how many of the frames it reaches
  };

 private:
  struct Less {
    using is_transparent = void;
    std::uint64_t* visits;
    bool operator()(std::string_view a, std::string_view b) const {
      ++*visits;
      return a < b;
    }
  };
  Named* Find(const char* name);

  std::uint64_t visits_ = 0;
  // Ordered, not hashed: a file cannot choose names that all land together.
  std::map<std::string, Named, Less> byName_{Less{&visits_}};
  std::vector<Named*> pending_;
  kvrCXObject* last_ = nullptr;  // the last frame indexed
  std::uint32_t indexed_ = 0;
};
