#include "platform/render/draw_queue.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/render/span_kernels.h"

namespace plat {
namespace {

constexpr int kBandRows = 32;
// A frame drawn without ever being presented is carried out in pieces of this many commands.
constexpr std::size_t kMaxQueued = 1 << 14;
// Below this many pixels a frame the device was left to thread is drawn on the calling thread.
// The game's busiest screen, the match, queues about 2.6 million and one thread draws it in
// about a millisecond, while sharing it out costs more processor time than it saves wall
// time: the helpers are for frames that would run long.
constexpr std::int64_t kThreadedWork = std::int64_t{16} << 20;

int RowOf(float y, bool up) {
  if (!(std::fabs(y) <= kMaxScreenCoordinate)) return up ? 1 << 30 : -(1 << 30);
  return static_cast<int>(up ? std::ceil(y) : std::floor(y));
}

}  // namespace

DrawQueue::DrawQueue(int threads, bool always) : pool_(threads), always_(always) {}

DrawQueue::~DrawQueue() { Release(); }

void DrawQueue::Fill(std::uint32_t colour) {
  Command c;
  c.colour = colour;
  c.top = 0;
  c.bottom = target_.height - 1;
  work_ += static_cast<std::int64_t>(target_.width) * target_.height;
  Push(c);
}

void DrawQueue::FillDepth(float depth) {
  Command c;
  c.kind = Kind::FillDepth;
  c.depth = depth;
  c.top = 0;
  c.bottom = target_.height - 1;
  Push(c);
}

void DrawQueue::Push(const Command& c) {
  commands_.push_back(c);
  if (commands_.size() >= kMaxQueued) Finish();
}

void DrawQueue::Add(Command& c, const PipelineState& state, const std::shared_ptr<Texture>& texture,
                    int vertices) {
  if (states_.empty() || !(states_.back() == state)) states_.push_back(state);
  c.state = static_cast<int>(states_.size()) - 1;
  if (texture) {
    if (textures_.empty() || textures_.back() != texture) textures_.push_back(texture);
    TextureReader* other = texture->PendingReader();
    if (other && other != this) other->FinishReading();
    texture->SetPendingReader(this);
    c.texture = texture.get();
    c.version = texture->Version();
  }
  float top = c.v[0].y, bottom = c.v[0].y, left = c.v[0].x, right = c.v[0].x;
  for (int i = 1; i < vertices; ++i) {
    top = std::min(top, c.v[i].y);
    bottom = std::max(bottom, c.v[i].y);
    left = std::min(left, c.v[i].x);
    right = std::max(right, c.v[i].x);
  }
  c.top = std::max(0, RowOf(top, false));
  c.bottom = std::min(target_.height - 1, RowOf(bottom, true));
  const int l = std::max(0, RowOf(left, false)), r = std::min(target_.width - 1, RowOf(right, true));
  if (c.top > c.bottom || l > r) return;  // nothing on the screen
  work_ += static_cast<std::int64_t>(c.bottom - c.top + 1) * (r - l + 1);
  Push(c);
}

void DrawQueue::Triangle(const PipelineState& state, const std::shared_ptr<Texture>& texture,
                         const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c) {
  Command cmd;
  cmd.kind = Kind::Triangle;
  cmd.v[0] = a;
  cmd.v[1] = b;
  cmd.v[2] = c;
  Add(cmd, state, texture, 3);
}

void DrawQueue::Quad(const PipelineState& state, const std::shared_ptr<Texture>& texture,
                     const ScreenVertex* strip) {
  Command cmd;
  cmd.kind = Kind::Quad;
  std::copy_n(strip, 4, cmd.v);
  Add(cmd, state, texture, 4);
}

void DrawQueue::RunRows(int rowBegin, int rowEnd) const {
  RasterTarget t = target_;
  t.rowBegin = rowBegin;
  t.rowEnd = rowEnd;
  const std::size_t first = static_cast<std::size_t>(t.rowBegin) * t.width;
  const std::size_t count = static_cast<std::size_t>(t.rowEnd - t.rowBegin) * t.width;
  for (const Command& c : commands_) {
    if (c.bottom < t.rowBegin || c.top >= t.rowEnd) continue;
    switch (c.kind) {
      case Kind::Fill:
        if (t.clear)
          t.clear->Start(t.rowBegin, t.rowEnd, t.width, c.colour);
        else
          raster::FillPixels(t.pixels + first, count, c.colour);
        break;
      case Kind::FillDepth:
        if (t.depth) std::fill_n(t.depth + first, count, c.depth);
        break;
      case Kind::Triangle: DrawTriangle(t, states_[c.state], c.texture, c.v[0], c.v[1], c.v[2]); break;
      case Kind::Quad: DrawQuadStrip(t, states_[c.state], c.texture, c.v); break;
    }
  }
  if (t.clear) t.clear->Finish(t.pixels, t.width, t.rowBegin, t.rowEnd);
}

void DrawQueue::Draw() {
  if (commands_.empty()) return;
  // On one thread the frame goes whole: bands would set up again each primitive that spans them.
  if (pool_.Threads() == 1 || (!always_ && work_ < kThreadedWork)) {
    RunRows(0, target_.height);
    return;
  }
  const int bands = (target_.height + kBandRows - 1) / kBandRows;
  pool_.Run(bands, [this](int band) {
    RunRows(band * kBandRows, std::min(target_.height, (band + 1) * kBandRows));
  });
}

void DrawQueue::Finish() {
  if (!commands_.empty()) whole_ = false;
  Draw();
  Release();
}

bool DrawQueue::Same(const Command& a, const Command& b) {
  if (a.kind != b.kind) return false;
  switch (a.kind) {
    case Kind::Fill: return a.colour == b.colour;
    case Kind::FillDepth: return std::memcmp(&a.depth, &b.depth, sizeof a.depth) == 0;
    case Kind::Triangle:
    case Kind::Quad:
      // Bit for bit: the rasterizer gives the same pixels for the same bits.
      return a.state == b.state && a.version == b.version &&
             std::memcmp(a.v, b.v, sizeof(ScreenVertex) * (a.kind == Kind::Quad ? 4 : 3)) == 0;
  }
  return false;
}

bool DrawQueue::RepeatsKept() const {
  if (!whole_ || !keptValid_ || commands_.size() != kept_.size() || states_ != keptStates_) return false;
  for (std::size_t i = 0; i < commands_.size(); ++i)
    if (!Same(commands_[i], kept_[i])) return false;
  return true;
}

void DrawQueue::FinishFrame(bool keep) {
  Draw();
  keptValid_ = keep && whole_;
  if (keptValid_) {
    kept_.swap(commands_);
    keptStates_.swap(states_);
  }
  Release();
  whole_ = true;
}

void DrawQueue::DropFrame() {
  Release();
  whole_ = true;
}

void DrawQueue::Release() {
  commands_.clear();
  states_.clear();
  for (const auto& t : textures_)
    if (t->PendingReader() == this) t->SetPendingReader(nullptr);
  textures_.clear();
  work_ = 0;
}

}  // namespace plat
