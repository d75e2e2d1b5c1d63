/*
 * Opens the graphics adapter, creates a device for the game's window and builds the text font,
 * logging each step and showing a message box when a step fails. Initialize must succeed before
 * BeginFrame, EndFrame or CreateTextFont do anything, because each of them needs device_. The
 * destructor releases the device, the adapter and the font before it shuts down the component
 * system.
 */
#include "game/engine/direct_graphics.h"

#include <cstdio>

#include "config/error_caption.h"
#include "game/engine/log_file.h"
#include "platform/components.h"
#include "platform/dialog/message_box.h"
#include "platform/glyph/glyph_source.h"

namespace {

// Only the two platform formats have log numbers; any other value falls out of the switch and is
// logged as kFormatUnknown.
std::uint32_t FormatNumber(plat::PixelFormat f) {
  switch (f) {
    case plat::PixelFormat::A8R8G8B8: return kFormatA8R8G8B8;
    case plat::PixelFormat::X8R8G8B8: return kFormatX8R8G8B8;
  }
  return kFormatUnknown;
}

// Packs the four characters with `a` in the lowest byte, which is how the four-character entries
// below get their numbers.
constexpr std::uint32_t FourCc(char a, char b, char c, char d) {
  return static_cast<std::uint32_t>(a) | static_cast<std::uint32_t>(b) << 8 |
         static_cast<std::uint32_t>(c) << 16 | static_cast<std::uint32_t>(d) << 24;
}

struct FormatName {
  std::uint32_t format;
  const char* name;
};

// Pairs numeric format codes and four-character codes with their log names; 0, 21 and 22 are the
// values FormatNumber can return.
constexpr FormatName kFormatNames[] = {
    {0, "UnKnwon"},
    {20, "R8G8B8"},
    {21, "A8R8G8B8"},
    {22, "X8R8G8B8"},
    {23, "R5G6B5"},
    {24, "X1R5G5B5"},
    {25, "A1R5G5B5"},
    {26, "A4R4G4B4"},
    {27, "R3G3B2"},
    {28, "A8"},
    {29, "A8R3G3B2"},
    {30, "X4R4G4B4"},
    {40, "A8P8"},
    {41, "INDEX"},
    {50, "L8"},
    {51, "A8L8"},
    {52, "A4L4"},
    {60, "V8U8"},
    {61, "L6V5U5"},
    {62, "X8L8V8U8"},
    {63, "Q8W8V8U8"},
    {64, "V16U16"},
    {65, "W11V11U10"},
    {70, "D16LOCKENABLE"},
    {71, "D32"},
    {73, "D16S1"},
    {75, "D24S8"},
    {77, "D24X8"},
    {79, "D24X4S4"},
    {80, "D16"},
    {100, "VERTEXDATA"},
    {101, "INDEX16"},
    {102, "INDEX32"},
    {FourCc('U', 'Y', 'V', 'Y'), "UYVY"},
    {FourCc('Y', 'U', 'Y', '2'), "YUY2"},
    {FourCc('D', 'X', 'T', '1'), "DXT1"},
    {FourCc('D', 'X', 'T', '2'), "DXT2"},
    {FourCc('D', 'X', 'T', '3'), "DXT3"},
    {FourCc('D', 'X', 'T', '4'), "DXT4"},
    {FourCc('D', 'X', 'T', '5'), "DXT5"},
};

}  // namespace

kvrCDirectGraphics::~kvrCDirectGraphics() {
  ReleaseDirectXObject();
  UninitializeCOM();
}

// Scans the whole table, so a duplicated code would take the name of its last entry. An unlisted
// code such as 99 is written as "FORMAT(99)". The snprintf calls cut any name to fit the 32-byte
// buffer.
const char* kvrCDirectGraphics::GetFormatName(std::uint32_t format) {
  static char buffer[32];
  const char* name = nullptr;
  for (const FormatName& f : kFormatNames)
    if (f.format == format) name = f.name;
  if (name) {
    std::snprintf(buffer, sizeof buffer, "%s", name);
  } else {
    std::snprintf(buffer, sizeof buffer, "FORMAT(%u)", format);
  }
  return buffer;
}

// Device creation tries mixed vertex processing first and falls back to software processing. Only
// when both fail does the user see the two message boxes.
bool kvrCDirectGraphics::Initialize(plat::Window** window, std::int32_t width, std::int32_t height,
                                    bool windowed) {
  LogEntry("--- Initialize DirectGraphics ---");
  direct3d_ = plat::GraphicsAdapter::Open();
  if (!direct3d_) {
    LogEntry("!-ERROR-! Direct3DCreate8");
    LogEntry("＞＞DirectX 8.1 が正しくインストールされていない可能性があります。");
    return false;
  }
  LogEntry("  ■ Complete-Direct3DCretae8.");

  plat::PixelFormat mode;
  if (!direct3d_->DisplayFormat(mode)) {
    LogEntry("!-ERROR-! GetAdapterDisplayMode");
    LogEntry("＞＞ディスプレイ アダプタの取得に失敗しました。");
    return false;
  }
  LogEntry("  ■ Complete-GetAdapterDisplayMode.");
  LogEntry("  　＞", GetFormatName(FormatNumber(mode)));

  // Windowed or not, the frames go to the game's window; it has the back buffer's size.
  (void)windowed;
  plat::DeviceSettings settings;
  settings.width = width;
  settings.height = height;
  settings.format = mode;
  settings.depthBuffer = true;
  // With no window pointer the settings carry a null target, and the platform is left to decide
  // what to do with it.
  settings.target = window ? *window : nullptr;
  settings.processing = plat::VertexProcessing::Mixed;
  device_ = direct3d_->CreateDevice(settings);
  if (device_) {
    LogEntry("  ■ Complete-CreateDevice : Mode - D3DDEVTYPE_HAL / D3DCREATE_HARDWARE_VERTEXPROCESSING\n");
    return true;
  }
  settings.processing = plat::VertexProcessing::Software;
  device_ = direct3d_->CreateDevice(settings);
  if (device_) {
    LogEntry("  ■ Complete-CreateDevice : Mode - D3DDEVTYPE_HAL / D3DCREATE_SOFTWARE_VERTEXPROCESSING\n");
    return true;
  }
  plat::ShowMessageBox("デバイスが作成できません！", kErrorCaption);
  plat::ShowMessageBox("お使いのグラフィックボードがDirectX8.1に対応していない可能性があります。",
                       kErrorCaption);
  LogEntry("!-ERROR-! CreateDevice.");
  LogEntry("＞＞デバイスの作成に失敗しました。");
  LogEntry("注意：お使いのグラフィックボードがDirectX8.1に対応していない可能性があります。");
  return false;
}

// Resetting empty pointers does nothing, so this can run more than once, both from the game and
// from the destructor.
void kvrCDirectGraphics::ReleaseDirectXObject() {
  device_.reset();
  direct3d_.reset();
  textFont_.reset();
  LogEntry("---ReleaseDirectXObject---");
  LogEntry("  ■ Complete.");
}

void Set2DStates(plat::Device& device) { plat::SetBlendedQuadStates(device); }

// Clears the target to 0 and the depth buffer to 1.0, the farthest depth, so every frame starts
// with nothing drawn.
void kvrCDirectGraphics::BeginFrame() {
  if (!device_) return;
  // The frame is drawn whatever these say: a device that cannot begin one refuses its
  // draws and its present, and EndFrame's answer tells the caller.
  (void)device_->BeginScene();
  (void)device_->Clear(plat::kClearTarget | plat::kClearDepth, 0, 1.0f);
}

// False when there is no device or when Present refuses. This is the only failure a frame reports.
bool kvrCDirectGraphics::EndFrame() {
  if (!device_) return false;
  (void)device_->EndScene();  // a scene that never began still ends in a present refused
  return device_->Present();
}

// Returns true at once on success. Failure is both logged and shown to the user.
bool kvrCDirectGraphics::InitializeCOM() {
  if (plat::GetComponents().Initialize()) return true;
  LogEntry("ERROR!! COMの初期化に失敗しました！");
  plat::ShowMessageBox("COMの初期化に失敗しました！", kErrorCaption);
  return false;
}

void kvrCDirectGraphics::UninitializeCOM() { plat::GetComponents().Uninitialize(); }

// The font is wrapped only when both the device and the glyph font exist. A failure in either one
// ends in the same message box and log line.
bool kvrCDirectGraphics::CreateTextFont() {
  plat::FontRequest request;
  request.height = 16;
  request.weight = 600;
  std::unique_ptr<plat::Font> font = plat::GetGlyphs().CreateFont(request);
  if (device_ && font) textFont_ = plat::TextFont::Create(*device_, std::move(font));
  if (!textFont_) {
    plat::ShowMessageBox("ID3DXFontオブジェクトの生成に失敗しました！", kErrorCaption);
    LogEntry("!-ERROR-! D3DXCreateFont.");
    textFont_.reset();
    return false;
  }
  LogEntry("　■ Complete-D3DXCreateFont.\n");
  return true;
}
