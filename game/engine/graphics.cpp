/*
 * Draws textures as screen-space quads through the device that directGraphics_ holds, or through
 * the sprite object when one exists and SetUseSprite(true) was called, and keeps up to
 * kMeshTextures mesh textures loaded by name. Each public draw method checks the item and tries
 * the sprite path where it offers one. Otherwise it builds four vertices, which DrawQuad sends as
 * a two-triangle strip. Sprite draws belong between BeginSprite and EndSprite. A frame-rate
 * counter in file-scope variables, shared by every object, averages ten per-call rates.
 */
#include "game/engine/graphics.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "config/error_caption.h"
#include "game/engine/log_file.h"
#include "platform/clock.h"
#include "platform/dialog/message_box.h"

namespace {

// The frame-rate counter's state.
double g_previousTime = 0;
// Sum of the instant rates since the last average; it goes back to 0, with g_rateCalls, on each
// tenth counted call.
double g_rateSum = 0;
std::uint8_t g_rateCalls = 0;

// Repeats the byte in all four channels, so alpha 0x80 gives 0x80808080 and the colour darkens
// with the alpha.
std::uint32_t Diffuse(std::uint8_t alpha) { return alpha * 0x01010101u; }

// A null item, or one with no texture, is skipped by the draw methods that call this.
bool HasTexture(const kvrCTexture* item) { return item && item->GetTexture(); }

}  // namespace

// If the allocation fails, meshTextures_ stays null, and GetMeshTexture and AddMeshTexture then
// give nullptr and 0.
kvrCGraphics::kvrCGraphics() {
  CreateMeshTextureList();
  useSprite_ = false;
}

// Releases the sprite in the body, before any member, directGraphics_ included, is destroyed.
kvrCGraphics::~kvrCGraphics() { sprite_.reset(); }

bool kvrCGraphics::CreateMeshTextureList() {
  // A second call drops every loaded entry with the old array.
  meshTextureCount_ = 0;
  meshTextures_.reset(new (std::nothrow) CMeshTexture[kMeshTextures]);
  if (!meshTextures_) {
    plat::ShowMessageBox("メッシュテクスチャリストのメモリ確保に失敗しました！", kErrorCaption);
    return false;
  }
  return true;
}

const CMeshTexture* kvrCGraphics::GetMeshTexture(std::int32_t number) const {
  // Numbers are 1-based, as AddMeshTexture hands them out, so number 1 is entry 0; 0, negatives
  // and numbers past the count give nullptr.
  return meshTextures_ && number >= 1 && number <= meshTextureCount_ ? &meshTextures_[number - 1] : nullptr;
}

std::int32_t kvrCGraphics::AddMeshTexture(const char* name) {
  if (!meshTextures_ || !name) return 0;
  const std::string path = std::string("resource\\mesh\\") + name;
  for (std::int32_t i = 0; i < meshTextureCount_; ++i) {
    // The search matches the bare name, not the path, so a repeated name returns its existing
    // number without loading again.
    if (std::strcmp(meshTextures_[i].name, name) == 0) return i + 1;
  }
  // A full list, or a name its entry cannot hold, is a texture that cannot be had.
  const bool fits = meshTextureCount_ < kMeshTextures && std::strlen(name) < CMeshTexture::kNameSize;
  // The name is written only after a good load, and the count does not grow on failure, so the
  // next load reuses this entry.
  if (!fits || !meshTextures_[meshTextureCount_].LoadTextureFromFile(&directGraphics_, path, 0, 255)) {
    plat::ShowMessageBox("メッシュテクスチャの読み込みに失敗しました！", kErrorCaption);
    return 0;
  }
  std::snprintf(meshTextures_[meshTextureCount_].name, CMeshTexture::kNameSize, "%s", name);
  // The new count is the new entry's number: the first load returns 1.
  return ++meshTextureCount_;
}

bool kvrCGraphics::CreateSpriteObject() {
  LogEntry("---CreateSpriteObject---");
  if (plat::Device* device = directGraphics_.GetDevice()) sprite_ = plat::Sprite::Create(*device);
  if (!sprite_) {
    plat::ShowMessageBox("ID3DXSpriteオブジェクトの生成に失敗しました！", kErrorCaption);
    LogEntry("!-ERROR-! D3DXCreateSprite");
    sprite_.reset();
    return false;
  }
  LogEntry("  ■ Complete-D3DXCreateSprite.\n");
  return true;
}

void kvrCGraphics::DrawQuad(const kvrCTexture& item, const ScreenVertex (&quad)[4]) {
  plat::Device* device = directGraphics_.GetDevice();
  if (!device) return;
  device->SetTexture(item.GetTexture());
  // A quad the device refuses is left out of the frame; the frame goes on.
  (void)device->DrawScreenPrimitives(plat::PrimitiveType::TriangleStrip, 2, quad);
}

bool kvrCGraphics::DrawSprite(const kvrCTexture& item, float x, float y, std::uint8_t alpha, float scaleX,
                              float scaleY) {
  // Returns false without drawing, so the caller draws a quad instead.
  if (!sprite_ || !useSprite_) return false;
  plat::SpriteDraw d;
  // The source rectangle covers the image size, not the texture size, so texels past the image are
  // not drawn.
  d.source = plat::TexelRect{0, 0, item.GetImageWidth(), item.GetImageHeight()};
  d.scale = {scaleX, scaleY};
  d.translation = {x, y};
  // White with the given alpha: alpha 0x80 gives 0x80FFFFFF.
  d.colour = static_cast<std::uint32_t>(alpha) << 24 | 0x00FFFFFFu;
  // Like a quad, a refused sprite is left out of the frame; true says a sprite was asked for.
  (void)sprite_->Draw(item.GetTexture(), d);
  return true;
}

void kvrCGraphics::DrawTexture(const kvrCTexture* item, float x, float y, std::uint8_t alpha) {
  DrawTextureScaled(item, x, y, alpha, 1, 1);
}

void kvrCGraphics::DrawTextureScaled(const kvrCTexture* item, float x, float y, std::uint8_t alpha,
                                     float scaleX, float scaleY) {
  // The quad is drawn only when the sprite path returns false.
  if (!HasTexture(item) || DrawSprite(*item, x, y, alpha, scaleX, scaleY)) return;
  DrawSurface(*item, x, y, Diffuse(alpha), scaleX, scaleY);
}

void kvrCGraphics::DrawTextureTinted(const kvrCTexture* item, float x, float y, std::uint32_t colour,
                                     float scaleX, float scaleY) {
  // Never tries the sprite, so the tint reaches the vertices even when sprites are on.
  if (HasTexture(item)) DrawSurface(*item, x, y, colour, scaleX, scaleY);
}

void kvrCGraphics::DrawSurface(const kvrCTexture& item, float x, float y, std::uint32_t d, float scaleX,
                               float scaleY) {
  // Spans the whole surface with UV 0 to 1, so a 256x128 texture at scale 2 covers 512x256 pixels.
  const float w = static_cast<float>(item.GetTextureWidth()) * scaleX;
  const float h = static_cast<float>(item.GetTextureHeight()) * scaleY;
  const ScreenVertex quad[4] = {{x, y, 0, 1, d, 0, 0},
                                {x + w, y, 0, 1, d, 1, 0},
                                {x, y + h, 0, 1, d, 0, 1},
                                {x + w, y + h, 0, 1, d, 1, 1}};
  DrawQuad(item, quad);
}

void kvrCGraphics::DrawTextureFlipped(const kvrCTexture* item, float x, float y, std::uint8_t alpha,
                                      bool turned) {
  // On the sprite path, `turned` has no effect.
  if (!HasTexture(item) || DrawSprite(*item, x, y, alpha, 1, 1)) return;
  const std::uint32_t d = Diffuse(alpha);
  const auto w = static_cast<float>(item->GetImageWidth());
  const auto h = static_cast<float>(item->GetImageHeight());
  // UV reach only to the image's edge: a 200-pixel image in a 256-pixel texture gives um =
  // 0.78125.
  const float um = w / static_cast<float>(item->GetTextureWidth());
  const float vm = h / static_cast<float>(item->GetTextureHeight());
  ScreenVertex quad[4] = {{x, y, 0, 1, d, 0, 0},
                          {x + w, y, 0, 1, d, um, 0},
                          {x, y + h, 0, 1, d, 0, vm},
                          {x + w, y + h, 0, 1, d, um, vm}};
  // Swaps both U ends and both V ends, so the image is mirrored on both axes, which is a half
  // turn.
  if (turned) {
    quad[0].u = um, quad[0].v = vm;
    quad[1].u = 0, quad[1].v = vm;
    quad[2].u = um, quad[2].v = 0;
    quad[3].u = 0, quad[3].v = 0;
  }
  DrawQuad(*item, quad);
}

void kvrCGraphics::SetModelTexture(const kvrCTexture* item) {
  plat::Device* device = directGraphics_.GetDevice();
  if (device) device->SetTexture(item ? item->GetTexture() : nullptr);
}

void kvrCGraphics::BeginSprite() {
  if (sprite_) (void)sprite_->Begin();  // refused, its draws are refused too
}

void kvrCGraphics::EndSprite() {
  if (sprite_) (void)sprite_->End();  // refused when it never began
}

std::int32_t kvrCGraphics::DrawDebugText(const char* text, std::int32_t x, std::int32_t y,
                                         std::uint32_t colour) {
  plat::TextFont* font = directGraphics_.GetTextFont();
  if (!font || !text) return 0;
  // The text is centred in a 640x480 box whose top-left corner is (x, y).
  return font->DrawText(text, plat::TextBox{x, y, 640, 480}, plat::kTextCentre, colour);
}

std::int32_t kvrCGraphics::DrawFrameRate(std::int32_t x, std::int32_t y, std::uint32_t colour) {
  const double now = plat::GetClock().Milliseconds();
  // A reading below the previous one restarts the measure from now.
  if (now < g_previousTime) g_previousTime = now;
  // Two calls in one millisecond have no rate of their own: the second is not counted.
  if (now > g_previousTime) {
    // Each counted call adds its instant rate: 33 ms since the last call adds about 30.3.
    g_rateSum += 1000.0 / (now - g_previousTime);
    g_previousTime = now;
    // On every tenth counted call, the mean replaces frameRate_; ten 33 ms gaps give 30.3, printed
    // as 30.
    if (++g_rateCalls == 10) {
      frameRate_ = g_rateSum / 10;
      g_rateSum = 0;
      g_rateCalls = 0;
    }
  }
  // Static, so it is shared by every object and every call.
  static char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%d", static_cast<int>(frameRate_));
  return DrawDebugText(buffer, x, y, colour);
}
