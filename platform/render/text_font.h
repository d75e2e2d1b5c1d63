#pragma once
// Lines of code page 932 text drawn with a glyph font straight onto the device, in one
// colour, for diagnostics on top of a frame. The device must outlive the font's draws;
// destroying the font does not touch the device.
#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/glyph/glyph_source.h"
#include "platform/render/device.h"

namespace plat {

struct TextBox {
  int left = 0, top = 0, right = 0, bottom = 0;
};

enum TextFormat : unsigned { kTextLeft = 0, kTextCentre = 1 };

class TextFont {
 public:
  // Null without a font.
  static std::unique_ptr<TextFont> Create(Device& device, std::unique_ptr<Font> font);

  // Draws the text on one line from the box's top, cut at the box; returns the height of
  // the line drawn, 0 when nothing could be drawn.
  int DrawText(std::string_view text, const TextBox& box, unsigned format, std::uint32_t colour);

 private:
  TextFont(Device& device, std::unique_ptr<Font> font) : device_(device), font_(std::move(font)) {}

  Device& device_;
  std::unique_ptr<Font> font_;
};

}  // namespace plat
