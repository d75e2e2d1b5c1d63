/*
 * Implements the graphics adapter and the frame side of the software device. The adapter builds a
 * device with two colour arrays, an optional depth array and a DrawQueue aimed at the back array.
 * Clear and every draw pass through BeginBackBuffer and BeforeDraw, which start the frame and hold
 * back the depth clear until a depth-tested triangle arrives. Present either finishes the queue
 * and the pending clear, swaps the back and front arrays and re-aims the queue, or, for a frame
 * the queue keeps as a repeat, drops the frame and marks the back buffer as behind. The frame
 * flags record whether the frame's pixels follow from its commands alone, and Present resets them.
 */
#include "platform/render/device.h"

#include <algorithm>
#include <new>
#include <thread>

#include "platform/render/draw_queue.h"
#include "platform/render/graphics_faults.h"
#include "platform/render/span_kernels.h"

namespace plat {

namespace {
// Each call looks the GraphicsFaults up again through its ServiceSlot, so a change to them takes
// effect on the next call.
GraphicsFaults& Faults() { return ServiceSlot<GraphicsFaults>::Get(); }

// Full alpha byte and zero colour bytes: both colour arrays start as opaque black.
constexpr std::uint32_t kOpaque = 0xFF000000u;
}  // namespace

// A w of zero is divided as if it were 1. Example: the viewport 0,0,640,480 with z in 0..1 maps
// clip (0, 0, 0.5, 1) to (320, 240, 0.5). Clip x -1 goes to the left edge and clip y 1 goes to the
// top row, because y is flipped.
Vector3 Viewport::ToScreen(const Vector4& clip) const {
  const float inv = clip.w != 0 ? 1.0f / clip.w : 1.0f;
  return {static_cast<float>(x) + (1.0f + clip.x * inv) * 0.5f * static_cast<float>(width),
          static_cast<float>(y) + (1.0f - clip.y * inv) * 0.5f * static_cast<float>(height),
          minZ + clip.z * inv * (maxZ - minZ)};
}

std::unique_ptr<GraphicsAdapter> GraphicsAdapter::Open() {
  if (Faults().refuseOpen) return nullptr;
  return std::unique_ptr<GraphicsAdapter>(new (std::nothrow) GraphicsAdapter);
}

bool GraphicsAdapter::DisplayFormat(PixelFormat& out) const {
  if (Faults().refuseDisplayMode) return false;
  out = PixelFormat::X8R8G8B8;
  return true;
}

std::shared_ptr<Device> GraphicsAdapter::CreateDevice(const DeviceSettings& settings) const {
  const GraphicsFaults& faults = Faults();
  if ((settings.processing == VertexProcessing::Mixed && faults.refuseMixedProcessing) ||
      (settings.processing == VertexProcessing::Software && faults.refuseSoftwareProcessing))
    return nullptr;
  if (settings.width < 1 || settings.height < 1 || settings.width > Device::kMaxSize ||
      settings.height > Device::kMaxSize || settings.format != PixelFormat::X8R8G8B8 || !settings.target)
    return nullptr;
  // Held in a unique_ptr so that every early return below frees what was built so far; it converts
  // to the returned shared_ptr, which enable_shared_from_this needs.
  std::unique_ptr<Device> d(new (std::nothrow) Device);
  if (!d) return nullptr;
  // Computed in size_t: 4096 by 4096 is 16777216 pixels.
  const auto count = static_cast<std::size_t>(settings.width) * static_cast<std::size_t>(settings.height);
  d->back_.reset(new (std::nothrow) std::uint32_t[count]);
  d->front_.reset(new (std::nothrow) std::uint32_t[count]);
  if (!d->back_ || !d->front_) return nullptr;
  std::fill_n(d->back_.get(), count, kOpaque);
  std::fill_n(d->front_.get(), count, kOpaque);
  if (settings.depthBuffer) {
    d->depth_.reset(new (std::nothrow) float[count]);
    if (!d->depth_) return nullptr;
    // 1 is the far end of the viewport's 0..1 depth range.
    std::fill_n(d->depth_.get(), count, 1.0f);
  }
  d->width_ = settings.width;
  d->height_ = settings.height;
  d->processing_ = settings.processing;
  d->target_ = settings.target;
  // Depth testing starts switched on only when a depth buffer was asked for.
  d->state_.depthTest = settings.depthBuffer;
  d->clear_.Resize(settings.height);
  d->drawRepeats_ = settings.drawRepeats;
  if (!d->MakeQueue(settings.workerThreads)) return nullptr;
  return d;
}

Device::~Device() = default;

bool Device::MakeQueue(int threads) {
  // Chosen freely, the threads leave a core or two to the rest of the program.
  const bool chosen = threads <= 0;
  // Example: 12 hardware threads give 6, clamped to 4; 2 give 1; an unknown count of 0 also gives
  // 1. A count given by the caller is capped at 16, and the queue is told whether the count was
  // given.
  const int n = chosen ? std::clamp(static_cast<int>(std::thread::hardware_concurrency()) / 2, 1, 4)
                       : std::min(threads, 16);
  queue_.reset(new (std::nothrow) DrawQueue(n, !chosen));
  if (!queue_) return false;
  // The queue draws into the current back array; Present does this again after each swap, because
  // Target takes back_'s pointer.
  queue_->SetTarget(Target());
  return true;
}

int Device::WorkerThreads() const { return queue_->Threads(); }

bool Device::SetWorkerThreads(int threads) {
  if (inScene_) return false;
  // Everything queued so far is drawn by the old queue before that queue is replaced.
  queue_->Finish();
  if (frameBegun_) frameOwnPixels_ = false;  // the new queue sees only the rest of the frame
  return MakeQueue(threads);
}

PixelView Device::BackBuffer() const {
  // Until a frame begins, a back buffer left behind by an undrawn repeat is first brought up to
  // the shown frame.
  if (!frameBegun_) RestoreBackBuffer();
  queue_->Finish();
  // Queued triangles are drawn first, then the back buffer's pending clear is finished over rows 0
  // to height.
  clear_.Finish(back_.get(), width_, 0, height_);
  return View(back_.get());
}

bool Device::BeginScene() {
  if (inScene_) return false;
  inScene_ = true;
  return true;
}

bool Device::EndScene() {
  if (!inScene_) return false;
  inScene_ = false;
  return true;
}

bool Device::Clear(unsigned flags, std::uint32_t colour, float depth) {
  // Flags outside the two known ones, or no flags at all, are refused: 4 or 0 give false, 3 clears
  // both.
  if (flags == 0 || (flags & ~unsigned{kClearTarget | kClearDepth}) != 0) return false;
  if ((flags & kClearDepth) && !depth_) return false;
  if (flags & kClearTarget) {
    // A target clear covers the whole back buffer, so it can begin the frame without restoring the
    // old contents.
    BeginBackBuffer(true);
    queue_->Fill(colour);
  }
  if (flags & kClearDepth) {
    // Only recorded here; BeforeDraw writes it when a depth-tested triangle arrives, and a later
    // depth clear in the same frame replaces the value.
    depthClearPending_ = true;
    depthClearValue_ = depth;
  }
  return true;
}

bool Device::Present() {
  if (inScene_) return false;
  // A frame that never touched the back buffer shows it as it is.
  if (!frameBegun_) RestoreBackBuffer();
  // Only a frame that has begun and kept its own pixels can count as a repeat.
  const bool ownPixels = frameBegun_ && frameOwnPixels_;
  frameBegun_ = false;
  frameOwnPixels_ = true;
  frameDepthCleared_ = false;
  // The repeat path: the queue drops the frame undrawn, so the back buffer keeps an older frame
  // and front_ stays as it is. front_ is presented again only when the target reports that it lost
  // the frame.
  if (ownPixels && !drawRepeats_ && queue_->RepeatsKept()) {
    queue_->DropFrame();
    backBehind_ = true;
    if (!target_->LostFrame()) return true;
  } else {
    // Otherwise the frame is drawn and its pending clear is finished before the swap.
    queue_->FinishFrame(ownPixels);
    clear_.Finish(back_.get(), width_, 0, height_);
    std::swap(back_, front_);
    queue_->SetTarget(Target());
  }
  // The row pitch is width * 4 bytes, one 32-bit pixel per column.
  const bool shown = target_->Present(front_.get(), width_, height_, width_ * 4);
  if (!shown) queue_->ForgetKept();  // the next frame goes to the target, repeat or not
  return shown;
}

void Device::BeginBackBuffer(bool wholeClear) {
  // Only the first call of a frame acts; frameBegun_ stays set until Present.
  if (frameBegun_) return;
  frameBegun_ = true;
  if (wholeClear) {
    backBehind_ = false;  // nothing of the old contents shows
  } else {
    frameOwnPixels_ = false;
    // A frame that draws without first clearing everything builds on the earlier contents, so
    // those contents must be the shown frame.
    RestoreBackBuffer();
  }
}

void Device::RestoreBackBuffer() const {
  if (!backBehind_) return;
  // Drawn, the repeated frames would have left the shown frame in the back buffer.
  backBehind_ = false;
  std::copy_n(front_.get(), static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_),
              back_.get());
}

std::shared_ptr<Texture> Device::CreateTexture(int width, int height) {
  GraphicsFaults& faults = Faults();
  // A texturesLeft of 0 refuses every texture. A positive count is spent one per texture made, and
  // a negative count never runs out. Example: 2 allows two textures, then gives null.
  if (faults.texturesLeft == 0) return nullptr;
  std::shared_ptr<Texture> t = Texture::Make(width, height);
  if (t && faults.texturesLeft > 0) --faults.texturesLeft;
  return t;
}

bool Device::SetLight(int index, const DirectionalLight& light) {
  if (index < 0 || index >= kLights) return false;
  lights_[index] = light;
  return true;
}

bool Device::EnableLight(int index, bool on) {
  if (index < 0 || index >= kLights) return false;
  lightOn_[index] = on;
  return true;
}

bool Device::DrawScreenPrimitives(PrimitiveType type, int primitiveCount, const ScreenVertex* vertices) {
  constexpr int kMaxPrimitives = 1 << 24;
  // A list of n triangles reads 3n vertices and a strip reads n + 2; the count is capped at 1 <<
  // 24, which is 16777216.
  if (!inScene_ || !vertices || primitiveCount < 1 || primitiveCount > kMaxPrimitives) return false;
  // With the dropPixels fault the call succeeds, but nothing is drawn and no frame is begun.
  if (Faults().dropPixels) return true;
  if (type == PrimitiveType::TriangleList) {
    for (int i = 0; i < primitiveCount; ++i)
      SubmitTriangle(vertices[3 * i], vertices[3 * i + 1], vertices[3 * i + 2]);
    return true;
  }
  // A strip's triangles pair up into quads of four vertices; an odd one is left at the end.
  int i = 0;
  // Example: for 5 strip triangles, quads start at vertices 0 and 2, then the fifth triangle is
  // made from vertices 4, 5 and 6.
  for (; i + 1 < primitiveCount; i += 2) SubmitQuad(vertices + i);
  if (i < primitiveCount) SubmitTriangle(vertices[i], vertices[i + 1], vertices[i + 2]);
  return true;
}

void Device::BeforeDraw() {
  // Every draw passes here first. So the first draw of a frame that did not open with a target
  // clear restores the shown frame into the back buffer.
  BeginBackBuffer(false);
  if (texture_ && texture_->Locked()) frameOwnPixels_ = false;  // its texels may change unseen
  if (!state_.depthTest || !depth_) return;
  // The deferred depth clear is queued ahead of the first depth-tested triangle, so frames that
  // never test depth never pay for it.
  if (depthClearPending_) {
    depthClearPending_ = false;
    frameDepthCleared_ = true;
    queue_->FillDepth(depthClearValue_);
  }
  if (!frameDepthCleared_) frameOwnPixels_ = false;  // the depth left by earlier frames decides
}

void Device::SubmitTriangle(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c) {
  BeforeDraw();
  queue_->Triangle(state_, texture_, a, b, c);
}

void Device::SubmitQuad(const ScreenVertex* strip) {
  BeforeDraw();
  queue_->Quad(state_, texture_, strip);
}

void SetBlendedQuadStates(Device& device) {
  device.SetDepthTest(false);
  device.SetStageColour(StageOp::Modulate, StageInput::Texture, StageInput::Diffuse);
  device.SetStageAlpha(StageOp::Modulate, StageInput::Texture, StageInput::Diffuse);
  device.SetBlending(true);
  device.SetSourceBlend(BlendFactor::SourceAlpha);
  device.SetTargetBlend(BlendFactor::InverseSourceAlpha);
}

}  // namespace plat
