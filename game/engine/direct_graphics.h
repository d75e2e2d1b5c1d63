#pragma once
// The graphics holder: the graphics system, the device made for the game's window
// and the text font. Every part that draws reaches the device here, and every texture
// but an X scene's (decoded straight from its file) is made on it.
#include <cstdint>
#include <memory>

#include "platform/render/device.h"
#include "platform/render/text_font.h"
#include "platform/window/window.h"

// The states every frame's 2-D drawing starts from: no depth test, texture times vertex
// colour, alpha blending.
void Set2DStates(plat::Device& device);

// Display-format numbers, as the log names them.
enum DisplayFormat : std::uint32_t { kFormatUnknown = 0, kFormatA8R8G8B8 = 21, kFormatX8R8G8B8 = 22 };

class kvrCDirectGraphics {
 public:
  kvrCDirectGraphics() = default;
  ~kvrCDirectGraphics();
  kvrCDirectGraphics(const kvrCDirectGraphics&) = delete;
  kvrCDirectGraphics& operator=(const kvrCDirectGraphics&) = delete;

  bool Initialize(plat::Window** window, std::int32_t width, std::int32_t height, bool windowed);
  void ReleaseDirectXObject();
  void BeginFrame();
  bool EndFrame();
  bool InitializeCOM();
  void UninitializeCOM();
  // The name in one buffer that the next call overwrites.
  static const char* GetFormatName(std::uint32_t format);
  bool CreateTextFont();

  plat::Device* GetDevice() const { return device_.get(); }
  plat::TextFont* GetTextFont() const { return textFont_.get(); }

 private:
  std::unique_ptr<plat::GraphicsAdapter> direct3d_;
  std::shared_ptr<plat::Device> device_;
  std::unique_ptr<plat::TextFont> textFont_;
};
