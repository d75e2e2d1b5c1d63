#pragma once
// The window base class: the one window object receives every window message as
// a virtual operation. The game object derives from it.
#include <cstdint>

#include "platform/window/window.h"

// Window styles, as the class and the game pass them to window creation.
enum WindowStyle : std::uint32_t {
  kStyleCaption = 0x00C00000,
  kStyleSysMenu = 0x00080000,
  kStyleThickFrame = 0x00040000,  // a frame the user can drag: the window may be resized
  kStyleMinimizeBox = 0x00020000,
  kStyleMaximizeBox = 0x00010000,
  kStyleOverlappedWindow = 0x00CF0000,
};

enum ClassStyle : std::uint32_t { kClassVRedraw = 0x0001, kClassHRedraw = 0x0002 };

using InstanceHandle = void*;
using WindowProcedure = std::intptr_t (*)(const plat::Message& message);

// Stock resources of the class record.
constexpr int kApplicationIcon = 32512;
constexpr int kArrowCursor = 32512;
constexpr int kWindowColourBrush = 5 + 1;

struct WindowClassRecord {
  std::uint32_t size = 48;
  std::uint32_t style = kClassHRedraw | kClassVRedraw;
  WindowProcedure procedure = nullptr;
  std::int32_t classExtra = 0;
  std::int32_t windowExtra = 0;
  InstanceHandle instance = nullptr;
  int icon = kApplicationIcon;  // resource number, in the program or the system
  int cursor = kArrowCursor;
  int background = kWindowColourBrush;
  const char* menuName = nullptr;
  const char* className = "WinApp";
  int smallIcon = kApplicationIcon;
};

class kvrCWindow {
 public:
  kvrCWindow();
  kvrCWindow(const kvrCWindow&) = delete;
  kvrCWindow& operator=(const kvrCWindow&) = delete;

  virtual bool Create(InstanceHandle* instance);
  virtual void InitWindowClass() {}
  virtual void OnCreate() {}
  virtual void OnPaint() {}
  virtual void OnTimer() {}
  virtual void OnDestroy() {}
  virtual void OnKeyDown(std::uint32_t /*key*/, std::uint32_t /*keyData*/) {}
  virtual void OnKeyUp(std::uint32_t /*key*/, std::uint32_t /*keyData*/) {}
  virtual void OnMouseMove(std::int32_t /*x*/, std::int32_t /*y*/) {}
  // The pointer left the client area; moves resume with the next OnMouseMove.
  virtual void OnMouseLeave() {}
  virtual void OnLButtonDown(std::int32_t /*x*/, std::int32_t /*y*/) {}
  virtual void OnLButtonUp(std::int32_t /*x*/, std::int32_t /*y*/) {}
  virtual void OnRButtonDown(std::int32_t /*x*/, std::int32_t /*y*/) {}
  virtual void OnRButtonUp(std::int32_t /*x*/, std::int32_t /*y*/) {}
  // `delta` is the wheel's 16 bits; read as signed, one notch away from the user is +120.
  virtual void OnMouseWheel(std::uint32_t /*keys*/, std::uint32_t /*delta*/, std::int32_t /*x*/,
                            std::int32_t /*y*/) {}
  virtual void OnMciNotify(std::uintptr_t /*wParam*/) {}
  virtual void OnActivate(std::uintptr_t /*wParam*/) {}
  virtual void OnCopyData(std::intptr_t /*lParam*/) {}

  plat::Window** GetHwndPtr() { return &window_; }

  // The window object every message goes to; null before one is built.
  static kvrCWindow* Instance();
  // Routes one message to the window object's operation; 0 for every message.
  static std::intptr_t Procedure(const plat::Message& message);

 protected:
  // Not virtual: the one window object is the game object, never deleted through this base.
  ~kvrCWindow();

  plat::Window* paintTarget_ = nullptr;  // valid only while OnPaint runs
  InstanceHandle instance_ = nullptr;
  std::int32_t width_ = 640;
  std::int32_t height_ = 506;
  WindowClassRecord class_;
  std::uint32_t style_ = kStyleOverlappedWindow;
  plat::Window* window_ = nullptr;
};
