#pragma once
// Text drawn into a 24-bit bitmap in memory, plain or outlined, on the colour key pure
// green, with a softening pass, so that the bitmap can become a colour-keyed texture.
#include <cstdint>
#include <memory>
#include <string_view>

#include "game/engine/dib.h"
#include "platform/glyph/glyph_source.h"

class kvrCGdiCanvas {
 public:
  // Pure green: blue 0, green 255, red 0.
  static constexpr std::uint8_t kKeyBlue = 0, kKeyGreen = 255, kKeyRed = 0;

  kvrCGdiCanvas() = default;
  ~kvrCGdiCanvas() { Destroy(); }
  kvrCGdiCanvas(const kvrCGdiCanvas&) = delete;
  kvrCGdiCanvas& operator=(const kvrCGdiCanvas&) = delete;

  bool Create(std::int32_t width, std::int32_t height);
  bool Destroy();
  // Colours are red in bits 0-7, green 8-15, blue 16-23.
  void CreateFont(std::int32_t height, std::uint32_t colour);
  void DrawText(const char* text, std::int32_t x, std::int32_t y);
  void DrawOutlinedText(const char* text, std::int32_t x, std::int32_t y, std::uint32_t outlineColour);
  void FillColourKey();
  void CopyPixels(kvrCDib& source);
  void Smooth();

  kvrCDib& GetBitmap() { return bitmap_; }

 private:
  struct Box {
    int left, top, right, bottom;
  };
  // One run of text from the pen at (x, y), the top of its line; ink outside `clip` is dropped.
  int DrawRun(std::string_view text, int x, int y, std::uint32_t colour, const Box& clip);
  void DrawWrapped(std::string_view text, const Box& box, std::uint32_t colour);
  int Advance(std::uint32_t code);
  bool IsKey(const std::uint8_t* p) const { return p[0] == kKeyBlue && p[1] == kKeyGreen && p[2] == kKeyRed; }

  kvrCDib bitmap_;
  bool section_ = false;  // the bitmap's pixels are the canvas's drawing surface
  bool dc_ = false;
  std::unique_ptr<plat::Font> font_;
  std::uint32_t textColour_ = 0;
};
