#pragma once
// The graphics base of the game object: the graphics holder, the sprite, the mesh
// textures and the textured-quad draws that every visible element uses.
#include <cstdint>
#include <memory>

#include "game/engine/direct_graphics.h"
#include "game/engine/texture.h"
#include "platform/render/rasterizer.h"
#include "platform/render/sprite.h"

// The vertex of every quad: screen position, z 0, rhw 1, colour, texture coordinates.
using ScreenVertex = plat::ScreenVertex;

class kvrCModel;

class CMeshTexture : public kvrCTexture {
 public:
  static constexpr int kNameSize = 128;
  char name[kNameSize] = {};
};

class kvrCGraphics {
 public:
  static constexpr int kMeshTextures = 50;

  kvrCGraphics();
  virtual ~kvrCGraphics();
  kvrCGraphics(const kvrCGraphics&) = delete;
  kvrCGraphics& operator=(const kvrCGraphics&) = delete;

  bool CreateMeshTextureList();
  // The 1-based number of the mesh texture of this name, loaded on first use; 0 on failure.
  virtual std::int32_t AddMeshTexture(const char* name);
  bool CreateSpriteObject();

  void DrawTexture(const kvrCTexture* item, float x, float y, std::uint8_t alpha);
  void DrawTextureScaled(const kvrCTexture* item, float x, float y, std::uint8_t alpha, float scaleX,
                         float scaleY);
  // As DrawTextureScaled with `colour` (ARGB) as the vertex colour, so a white texture
  // draws in that colour: the rim behind text over bright art.
  void DrawTextureTinted(const kvrCTexture* item, float x, float y, std::uint32_t colour, float scaleX,
                         float scaleY);
  void DrawTextureFlipped(const kvrCTexture* item, float x, float y, std::uint8_t alpha, bool turned);
  void BeginSprite();
  // Every subset of the model with the device state the caller set (game/model3d).
  void DrawModel(const kvrCModel& model);
  // Binds the item's texture, or none, to stage 0.
  void SetModelTexture(const kvrCTexture* item);
  void EndSprite();
  std::int32_t DrawDebugText(const char* text, std::int32_t x, std::int32_t y, std::uint32_t colour);
  std::int32_t DrawFrameRate(std::int32_t x, std::int32_t y, std::uint32_t colour);
  void SetUseSprite(bool use) { useSprite_ = use; }

  kvrCDirectGraphics* GetDirectGraphics() { return &directGraphics_; }
  const CMeshTexture* GetMeshTexture(std::int32_t number) const;
  std::int32_t GetMeshTextureCount() const { return meshTextureCount_; }
  double GetFrameRate() const { return frameRate_; }

 protected:
  kvrCDirectGraphics directGraphics_;
  std::unique_ptr<CMeshTexture[]> meshTextures_;
  std::int32_t meshTextureCount_ = 0;
  std::unique_ptr<plat::Sprite> sprite_;
  double frameRate_ = 0;
  bool useSprite_ = false;

 private:
  void DrawQuad(const kvrCTexture& item, const ScreenVertex (&quad)[4]);
  // The item's whole texture surface scaled, every vertex with the diffuse value `d`.
  void DrawSurface(const kvrCTexture& item, float x, float y, std::uint32_t d, float scaleX, float scaleY);
  bool DrawSprite(const kvrCTexture& item, float x, float y, std::uint8_t alpha, float scaleX, float scaleY);
};
