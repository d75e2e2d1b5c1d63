#pragma once
// A frame's drawing kept in order until the frame is needed, then carried out in bands of
// rows over a worker pool. Every band replays every command that reaches it, in order, so
// each pixel sees the same operations as when drawn at once, whatever the thread count.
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

  // Draws everything queued.
  void Finish();
  void FinishReading() override { Finish(); }

 private:
  enum class Kind : std::uint8_t { Fill, FillDepth, Triangle, Quad };
  struct Command {
    Kind kind = Kind::Fill;
    int state = 0;
    const Texture* texture = nullptr;
    ScreenVertex v[4];
    std::uint32_t colour = 0;
    float depth = 0;
    int top = 0, bottom = 0;  // rows the command can reach
  };

  void Add(Command& c, const PipelineState& state, const std::shared_ptr<Texture>& texture, int vertices);
  void Push(const Command& c);
  void RunBand(int band) const;
  void Release();

  WorkerPool pool_;
  bool always_;
  RasterTarget target_;
  std::vector<Command> commands_;
  std::vector<PipelineState> states_;
  std::vector<std::shared_ptr<Texture>> textures_;
  std::int64_t work_ = 0;  // pixels the commands may cover
};

}  // namespace plat
