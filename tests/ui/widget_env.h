#pragma once
// Widget tests: the UI surroundings with the game object's widget list, widgets put
// into it by hand, and what a pixel or the sound player tells about them.
#include <cstdint>
#include <string>
#include <vector>

#include "game/ui/widget.h"
#include "tests/ui/ui_env.h"

namespace kvrtest {

struct WidgetEnv : UiEnv {
  void SetUp() override {
    UiEnv::SetUp();
    BeginFrame();
  }
  // Widgets go while what a test's widgets point at is still there.
  void TearDown() override { list.Clear(); }

  CResItem* Image(int archive, int image) { return game->GetImage(archive, image); }

  template <class W>
  W* Add(std::uint16_t priority, std::int16_t id, float x, float y, CResItem* image, bool fixed = true) {
    auto* w = new W;
    w->Init(&list, priority, id, x, y, image, fixed ? 1 : 0);
    list.Insert(w);
    return w;
  }

  // Image `image` of archive `archive`, drawn with `alpha`, lies at (x, y).
  bool Shows(int x, int y, int archive, int image, std::uint8_t alpha = 255) {
    return NearColour(Pixel(x, y), Faded(ArtColour(archive, image), alpha), 3);
  }
  // The same, drawn with `alpha` over image `underImage` of archive `underArchive`.
  bool ShowsOver(int x, int y, int archive, int image, std::uint8_t alpha, int underArchive, int underImage) {
    return NearColour(Pixel(x, y),
                      FadedOver(ArtColour(archive, image), alpha, ArtColour(underArchive, underImage)), 3);
  }
  // Some pixel of the rectangle is not `background` (text ink, for one).
  bool Inked(int x, int y, int w, int h, std::uint32_t background = 0) {
    for (int j = y; j < y + h; ++j) {
      for (int i = x; i < x + w; ++i) {
        if (Pixel(i, j) != (background & 0xFFFFFF)) return true;
      }
    }
    return false;
  }
};

}  // namespace kvrtest
