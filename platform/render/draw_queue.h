#pragma once
// A frame's drawing kept in order until the frame is needed, then carried out in bands of
// rows over a worker pool. Every band replays every command that reaches it, in order, so
// each pixel sees the same operations as when drawn at once, whatever the thread count.
// The commands of the frame last carried out whole are kept, so that a frame that repeats
// them exactly can be told and need not be drawn again.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/render/pipeline_state.h"
#include "platform/render/rasterizer.h"
#include "platform/render/texture.h"
#include "platform/render/worker_pool.h"

namespace plat {

class DrawQueue final : public TextureReader {
 public:
  // `always`: use the threads for any frame; otherwise only once a frame has enough work.
  DrawQueue(int threads, bool always);
  ~DrawQueue();
  DrawQueue(const DrawQueue&) = delete;
  DrawQueue& operator=(const DrawQueue&) = delete;

  int Threads() const { return pool_.Threads(); }
  // Where the next Finish draws; the device's buffers swap on each present.
  void SetTarget(const RasterTarget& target) { target_ = target; }

  void Fill(std::uint32_t colour);
  void FillDepth(float depth);
  void Triangle(const PipelineState& state, const std::shared_ptr<Texture>& texture, const ScreenVertex& a,
                const ScreenVertex& b, const ScreenVertex& c);
  void Quad(const PipelineState& state, const std::shared_ptr<Texture>& texture, const ScreenVertex* strip);

  // Draws everything queued. Called before the frame is presented, the frame is no longer
  // drawn whole at its present.
  void Finish();
  void FinishReading() override { Finish(); }

  // At a present: whether the queue holds the whole frame and the frame is, command for
  // command, state for state and texture contents for texture contents, the one kept.
  bool RepeatsKept() const;
  // At a present: draws the rest of the frame; keeps its commands when `keep` (the frame's
  // pixels follow from them alone) and it was queued whole, else forgets the kept frame.
  void FinishFrame(bool keep);
  // At a present of a repeated frame: forgets its commands undrawn.
  void DropFrame();
  void ForgetKept() { keptValid_ = false; }

 private:
  enum class Kind : std::uint8_t { Fill, FillDepth, Triangle, Quad };
  struct Command {
    Kind kind = Kind::Fill;
    int state = 0;
    const Texture* texture = nullptr;
    std::uint64_t version = 0;  // of the texture's contents when queued; 0 without one
    ScreenVertex v[4];
    std::uint32_t colour = 0;
    float depth = 0;
    int top = 0, bottom = 0;  // rows the command can reach
  };

  void Add(Command& c, const PipelineState& state, const std::shared_ptr<Texture>& texture, int vertices);
  void Push(const Command& c);
  void RunRows(int rowBegin, int rowEnd) const;
  void Draw();
  void Release();
  static bool Same(const Command& a, const Command& b);

  WorkerPool pool_;
  bool always_;
  RasterTarget target_;
  std::vector<Command> commands_;
  std::vector<PipelineState> states_;
  std::vector<std::shared_ptr<Texture>> textures_;
  std::int64_t work_ = 0;  // pixels the commands may cover
  bool whole_ = true;      // nothing of the frame drawn yet

  std::vector<Command> kept_;
  std::vector<PipelineState> keptStates_;
  bool keptValid_ = false;
};

}  // namespace plat
