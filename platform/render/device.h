#pragma once
// The graphics device: a software renderer with one back buffer, an optional float depth
// buffer and one texture stage, presenting each finished frame to a PresentTarget.
// Screen-space primitives go straight to the rasterizer; vertices from buffers pass the
// vertex pipeline (transforms, blending, lighting or a vertex program, clipping) first.
#include <array>
#include <cstdint>
#include <memory>

#include "platform/image/pixel_view.h"
#include "platform/math/matrix.h"
#include "platform/present_target.h"
#include "platform/render/geometry_state.h"
#include "platform/render/pipeline_state.h"
#include "platform/render/rasterizer.h"
#include "platform/render/texture.h"
#include "platform/service.h"

namespace plat {

class DrawQueue;

enum class PixelFormat : std::uint8_t { X8R8G8B8, A8R8G8B8 };
// The two ways a device may be asked for; the software device serves both the same.
enum class VertexProcessing : std::uint8_t { Mixed, Software };
enum class PrimitiveType : std::uint8_t { TriangleStrip, TriangleList };
enum class TransformKind : std::uint8_t { World, View, Projection };

enum ClearFlag : unsigned { kClearTarget = 1, kClearDepth = 2 };

struct DirectionalLight {
  Vector3 direction;
  ColourValue diffuse;
  float range = 0;
};

struct Viewport {
  int x = 0, y = 0, width = 0, height = 0;
  float minZ = 0, maxZ = 1;
  // Clip-space position to screen pixel and depth, after the division by w.
  Vector3 ToScreen(const Vector4& clip) const;
};

struct DeviceSettings {
  int width = 0;
  int height = 0;
  PixelFormat format = PixelFormat::X8R8G8B8;  // only X8R8G8B8 back buffers are made
  bool depthBuffer = false;
  VertexProcessing processing = VertexProcessing::Mixed;
  PresentTarget* target = nullptr;  // required; not owned, must outlive the device
  int workerThreads = 0;            // threads that draw a frame's bands; 0: the device chooses
  // A frame that repeats the last one presented is neither drawn nor presented again;
  // true draws and presents every frame, for measuring drawing and comparing with it.
  bool drawRepeats = false;
};

class Device;

// Work a device has done since it was made, counted so that a caller can be held to what
// its input allows without a clock.
struct DeviceWork {
  std::uint64_t programSlotVisits = 0;  // program slots looked at to find a free one
  std::uint64_t shadedVertices = 0;     // vertices run through the vertex stage
};

// The graphics system as the game opens it: tells the desktop's format and makes devices.
class GraphicsAdapter {
 public:
  // Null when the graphics system cannot be opened.
  static std::unique_ptr<GraphicsAdapter> Open();
  [[nodiscard]] bool DisplayFormat(PixelFormat& out) const;
  // Null for a size outside 1..4096, another format, no target, or a refused processing mode.
  std::shared_ptr<Device> CreateDevice(const DeviceSettings& settings) const;

 private:
  GraphicsAdapter() = default;
};

// Counted like the textures: whatever keeps a reference (shared_from_this) keeps the
// device alive past its owner's release.
class Device : public std::enable_shared_from_this<Device> {
 public:
  static constexpr int kMaxSize = 4096;
  static constexpr int kLights = 8;

  ~Device();
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;

  int Width() const { return width_; }
  int Height() const { return height_; }
  VertexProcessing Processing() const { return processing_; }
  // Threads that draw a frame. The frame is queued until it is needed, then drawn in bands
  // of rows, shared out over the threads; when the device chose the count, only a frame of
  // much work is shared out. The pixels are the same whatever the count.
  int WorkerThreads() const;
  // 0 lets the device choose; false while in a scene.
  [[nodiscard]] bool SetWorkerThreads(int threads);
  // As DeviceSettings::drawRepeats, for measuring a running program's drawing.
  void SetDrawRepeats(bool on) { drawRepeats_ = on; }

  // Drawing happens between BeginScene and EndScene; Present outside of them.
  [[nodiscard]] bool BeginScene();
  [[nodiscard]] bool EndScene();
  bool InScene() const { return inScene_; }
  // Fills the target with `colour` and/or the depth buffer with `depth`; false for
  // unknown flags or a depth clear without a depth buffer.
  [[nodiscard]] bool Clear(unsigned flags, std::uint32_t colour, float depth);
  // Hands the back buffer to the target and keeps it as the presented frame. A frame that
  // draws exactly what the last presented one drew (from a clear of the whole target, in
  // the same states, with the same texture contents) gives the same pixels: it is not drawn,
  // and the target is left showing the frame it has unless it asks for it again.
  [[nodiscard]] bool Present();

  std::shared_ptr<Texture> CreateTexture(int width, int height);

  void SetDepthTest(bool on) { state_.depthTest = on; }
  void SetBlending(bool on) { state_.blending = on; }
  void SetSourceBlend(BlendFactor f) { state_.sourceBlend = f; }
  void SetTargetBlend(BlendFactor f) { state_.targetBlend = f; }
  void SetCulling(CullMode mode) { state_.cull = mode; }
  void SetLighting(bool on) { state_.lighting = on; }
  void SetStageColour(StageOp op, StageInput first, StageInput second) {
    state_.colour = {op, first, second};
  }
  void SetStageAlpha(StageOp op, StageInput first, StageInput second) { state_.alpha = {op, first, second}; }
  const PipelineState& State() const { return state_; }
  void SetState(const PipelineState& s) { state_ = s; }

  // The texture of the one stage; null samples opaque white.
  void SetTexture(std::shared_ptr<Texture> texture) { texture_ = std::move(texture); }
  const std::shared_ptr<Texture>& BoundTexture() const { return texture_; }

  void SetTransform(TransformKind kind, const Matrix& m) { transforms_[static_cast<int>(kind)] = m; }
  const Matrix& GetTransform(TransformKind kind) const { return transforms_[static_cast<int>(kind)]; }
  // Light slots 0..kLights-1; false for any other index.
  [[nodiscard]] bool SetLight(int index, const DirectionalLight& light);
  [[nodiscard]] bool EnableLight(int index, bool on);
  const DirectionalLight& Light(int index) const { return lights_[Slot(index)]; }
  bool LightEnabled(int index) const { return lightOn_[Slot(index)]; }
  Viewport GetViewport() const { return {0, 0, width_, height_, 0, 1}; }

  // Pre-transformed vertices: a strip of n triangles takes n + 2 vertices, a list 3n.
  // False outside a scene or for no primitives.
  [[nodiscard]] bool DrawScreenPrimitives(PrimitiveType type, int primitiveCount,
                                          const ScreenVertex* vertices);

  // The vertex pipeline (device_geometry.cpp): buffers, vertex formats and programs,
  // blend matrices, lighting, clipping, then the same rasterizer as the screen vertices.
  std::shared_ptr<VertexBuffer> CreateVertexBuffer(std::uint32_t length, std::uint32_t fvf);
  std::shared_ptr<IndexBuffer> CreateIndexBuffer(std::uint32_t length);
  // Stream 0 only; a null buffer unbinds it.
  [[nodiscard]] bool SetStreamSource(int stream, std::shared_ptr<VertexBuffer> buffer, std::uint32_t stride);
  [[nodiscard]] bool SetIndices(std::shared_ptr<IndexBuffer> buffer, std::uint32_t baseVertexIndex);
  // A vertex format, or a handle from CreateVertexProgram.
  [[nodiscard]] bool SetVertexShader(std::uint32_t handle);
  // A free slot is found at once: the slot of the latest deleted program, else a new one.
  [[nodiscard]] bool CreateVertexProgram(const VertexDeclaration& declaration, const VertexProgram& program,
                                         std::uint32_t& handle);
  // The same with code that stays shared with its other programs: it is never changed.
  [[nodiscard]] bool CreateVertexProgram(const VertexDeclaration& declaration,
                                         std::shared_ptr<const VertexProgram> program, std::uint32_t& handle);
  [[nodiscard]] bool DeleteVertexProgram(std::uint32_t handle);
  // False when the registers run past the last constant.
  [[nodiscard]] bool SetVertexShaderConstant(int first, const float* values, int count);
  // Matrix 0 is the world transform; blending reaches 1..255 too.
  [[nodiscard]] bool SetWorldMatrix(int index, const Matrix& m);
  const Matrix& WorldMatrix(int index) const;
  VertexStates& VertexStage() { return geometry_.states; }
  const VertexStates& VertexStage() const { return geometry_.states; }
  DeviceCaps Caps() const { return {}; }
  // Vertices from stream 0. False outside a scene, for no primitives, a vertex or index
  // range past its buffer, an index outside minIndex..minIndex+vertexCount-1, or a shader
  // or blend the bound format cannot serve; nothing is drawn then. An indexed draw whose
  // range holds more vertices than it has indices shades only the vertices they reach.
  [[nodiscard]] bool DrawPrimitive(PrimitiveType type, std::uint32_t startVertex,
                                   std::uint32_t primitiveCount);
  [[nodiscard]] bool DrawIndexedPrimitive(PrimitiveType type, std::uint32_t minIndex,
                                          std::uint32_t vertexCount, std::uint32_t startIndex,
                                          std::uint32_t primitiveCount);
  // Runs the vertex stage alone on stream 0's vertices first..first+count-1.
  [[nodiscard]] bool ProcessVertices(std::uint32_t first, std::uint32_t count, ShadedVertex* out);

  // The frame last handed to the target (black before the first Present).
  PixelView PresentedFrame() const { return View(front_.get()); }
  // The frame being drawn, with everything drawn so far.
  PixelView BackBuffer() const;

  const DeviceWork& Work() const { return work_; }

 private:
  friend class GraphicsAdapter;
  Device() = default;
  static int Slot(int index) { return index >= 0 && index < kLights ? index : 0; }
  PixelView View(const std::uint32_t* pixels) const { return {pixels, width_, height_, width_ * 4}; }
  RasterTarget Target() {
    RasterTarget t{back_.get(), depth_.get(), width_, height_};
    t.clear = &clear_;
    return t;
  }
  // Every triangle the device draws goes through these, in order: queued for the worker
  // threads or drawn at once, after the depth buffer's pending clear when the state tests depth.
  void SubmitTriangle(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c);
  void SubmitQuad(const ScreenVertex* strip);
  void BeforeDraw();
  // The first thing a frame does to the back buffer; `wholeClear` when it clears all of it.
  void BeginBackBuffer(bool wholeClear);
  void RestoreBackBuffer() const;
  [[nodiscard]] bool MakeQueue(int threads);

  int width_ = 0;
  int height_ = 0;
  VertexProcessing processing_ = VertexProcessing::Mixed;
  PresentTarget* target_ = nullptr;
  std::unique_ptr<std::uint32_t[]> back_, front_;
  std::unique_ptr<float[]> depth_;
  // The 2-D frame clears depth and never tests it: the clear waits until a triangle tests depth.
  bool depthClearPending_ = false;
  float depthClearValue_ = 1;
  mutable PendingClear clear_;  // the back buffer's clear, written as drawing reaches it
  std::unique_ptr<DrawQueue> queue_;
  bool drawRepeats_ = false;
  // What the frame since the last present has done, to tell whether its pixels follow from
  // its commands alone: it began with a whole clear, cleared depth before testing it, and
  // read no texture while that was locked.
  bool frameBegun_ = false;
  bool frameOwnPixels_ = true;
  bool frameDepthCleared_ = false;
  // Once a repeat is let go undrawn, the back buffer holds an older frame than drawing it
  // would have left there (the shown one); a frame that draws over it gets that one back.
  mutable bool backBehind_ = false;
  bool inScene_ = false;
  PipelineState state_;
  std::shared_ptr<Texture> texture_;
  std::array<Matrix, 3> transforms_{Matrix::Identity(), Matrix::Identity(), Matrix::Identity()};
  std::array<DirectionalLight, kLights> lights_{};
  std::array<bool, kLights> lightOn_{};
  GeometryState geometry_;
  DeviceWork work_;

  // What the bound shader reads of each vertex and with what (device_geometry.cpp).
  struct Shading;
  // What shading vertices first..first+count-1 of the bound stream takes; false when the
  // range lies outside the stream, or the shader or the blend cannot be served.
  [[nodiscard]] bool ShadingFor(std::uint32_t first, std::uint32_t count, Shading& out) const;
  // Shades `count` vertices `stride` bytes apart into `out`, or into the scratch space
  // when it is null.
  ShadedVertex* Shade(const Shading& shading, const std::uint8_t* bytes, std::uint32_t stride,
                      std::uint32_t count, ShadedVertex* out);
  // Shades into `out`, or into the scratch space when it is null; null when the range,
  // the shader or the blend cannot be served.
  ShadedVertex* ShadeRange(std::uint32_t first, std::uint32_t count, ShadedVertex* out);
  ShadedVertex* Scratch(std::size_t count);
  void DrawShadedTriangle(const ShadedVertex& a, const ShadedVertex& b, const ShadedVertex& c);
  // The indexed draw of a range wider than its indices, with the indices checked already.
  [[nodiscard]] bool DrawReached(PrimitiveType type, std::uint32_t first, std::uint32_t vertexCount,
                                 std::uint32_t startIndex, std::uint32_t primitiveCount,
                                 std::uint32_t minIndex);
};

// The states textured 2-D quads are drawn in: no depth test, texture times vertex colour,
// alpha blending.
void SetBlendedQuadStates(Device& device);

}  // namespace plat
