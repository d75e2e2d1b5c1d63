/*
 * Tests kvrCDirectGraphics against EngineEnv's fakes. Fault flags set on the fixture make single
 * steps of Initialize fail, and each case compares the exact log lines and message boxes. The
 * cases cover the fallback from mixed to software vertex processing, the component runtime that
 * InitializeCOM joins and the destructor leaves, frames that clear to black and reach the window,
 * the display format names, and a text font that needs a device.
 */
#include "game/engine/direct_graphics.h"

#include <gtest/gtest.h>

#include "platform/components.h"
#include "tests/engine/engine_env.h"

namespace {

using kvrtest::LogLines;
using Lines = std::vector<std::string>;

struct DirectGraphicsTest : kvrtest::EngineEnv {};

TEST_F(DirectGraphicsTest, StartUpLogsEveryStepAndFallsBackToSoftware) {
  struct Row {
    const char* name;
    plat::GraphicsFaults faults;
    bool result;
    Lines log;
    Lines boxes;
  };
  // Each row gives the faults, Initialize's result, the full log and any box texts expected.
  const Row rows[] = {
      {"all well",
       {},
       true,
       {"--- Initialize DirectGraphics ---", "  ■ Complete-Direct3DCretae8.",
        "  ■ Complete-GetAdapterDisplayMode.", "  　＞X8R8G8B8",
        "  ■ Complete-CreateDevice : Mode - D3DDEVTYPE_HAL / D3DCREATE_HARDWARE_VERTEXPROCESSING", ""},
       {}},
      {"no graphics system",
       {.refuseOpen = true},
       false,
       {"--- Initialize DirectGraphics ---", "!-ERROR-! Direct3DCreate8",
        "＞＞DirectX 8.1 が正しくインストールされていない可能性があります。"},
       {}},
      {"no display mode",
       {.refuseDisplayMode = true},
       false,
       {"--- Initialize DirectGraphics ---", "  ■ Complete-Direct3DCretae8.",
        "!-ERROR-! GetAdapterDisplayMode", "＞＞ディスプレイ アダプタの取得に失敗しました。"},
       {}},
      {"mixed processing refused",
       {.refuseMixedProcessing = true},
       true,
       {"--- Initialize DirectGraphics ---", "  ■ Complete-Direct3DCretae8.",
        "  ■ Complete-GetAdapterDisplayMode.", "  　＞X8R8G8B8",
        "  ■ Complete-CreateDevice : Mode - D3DDEVTYPE_HAL / D3DCREATE_SOFTWARE_VERTEXPROCESSING", ""},
       {}},
      {"no device at all",
       {.refuseMixedProcessing = true, .refuseSoftwareProcessing = true},
       false,
       {"--- Initialize DirectGraphics ---", "  ■ Complete-Direct3DCretae8.",
        "  ■ Complete-GetAdapterDisplayMode.", "  　＞X8R8G8B8", "!-ERROR-! CreateDevice.",
        "＞＞デバイスの作成に失敗しました。",
        "注意：お使いのグラフィックボードがDirectX8.1に対応していない可能性があります。"},
       {"デバイスが作成できません！",
        "お使いのグラフィックボードがDirectX8.1に対応していない可能性があります。"}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // Faults, boxes and the log are reset before each row so that no earlier row's output is
    // compared.
    faults = r.faults;
    boxes.shown.clear();
    log.reset();
    log.emplace();
    kvrCDirectGraphics holder;
    // The device exists exactly when Initialize succeeds.
    EXPECT_EQ(holder.Initialize(MakeWindow(800, 600), 800, 600, true), r.result);
    EXPECT_EQ(holder.GetDevice() != nullptr, r.result);
    if (r.result) {
      EXPECT_EQ(holder.GetDevice()->Width(), 800);
      // Mixed processing is tried first; only its refusal leads to software.
      EXPECT_EQ(holder.GetDevice()->Processing(), r.faults.refuseMixedProcessing
                                                      ? plat::VertexProcessing::Software
                                                      : plat::VertexProcessing::Mixed);
    }
    EXPECT_EQ(LogLines(), r.log);
    Lines shown;
    // Every box shown must carry the ERROR!! caption and the warning icon, whatever its text.
    for (const auto& b : boxes.shown) {
      shown.push_back(b.text);
      EXPECT_EQ(b.caption, "ERROR!!");
      EXPECT_EQ(b.icon, plat::BoxIcon::Warning);
    }
    EXPECT_EQ(shown, r.boxes);
  }
}

// InitializeCOM adds one user and the destructor must remove it. The log is recreated inside the
// scope, so only the release lines are compared.
TEST_F(DirectGraphicsTest, ReleaseLogsAndTheDestructorUninitialisesComponents) {
  plat::CountingComponentRuntime components;
  plat::ScopedComponents use(&components);
  {
    kvrCDirectGraphics holder;
    ASSERT_TRUE(holder.Initialize(MakeWindow(64, 48), 64, 48, true));
    ASSERT_TRUE(holder.InitializeCOM());
    EXPECT_EQ(components.users, 1);
    log.reset();
    log.emplace();
  }
  EXPECT_EQ(components.users, 0);
  EXPECT_EQ(LogLines(), (Lines{"---ReleaseDirectXObject---", "  ■ Complete."}));
}

TEST_F(DirectGraphicsTest, ComponentFailureIsLoggedAndShown) {
  plat::CountingComponentRuntime components;
  // With refuse set, InitializeCOM fails, writing one log line and showing one box.
  components.refuse = true;
  plat::ScopedComponents use(&components);
  kvrCDirectGraphics holder;
  EXPECT_FALSE(holder.InitializeCOM());
  EXPECT_EQ(LogLines(), (Lines{"ERROR!! COMの初期化に失敗しました！"}));
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].text, "COMの初期化に失敗しました！");
  EXPECT_EQ(boxes.shown[0].caption, "ERROR!!");
}

// The first frame clears to a non-black colour. The second frame reads black at (5,5), so
// BeginFrame clears the back buffer itself.
TEST_F(DirectGraphicsTest, FramesClearToBlackAndReachTheWindow) {
  kvrCDirectGraphics holder;
  ASSERT_TRUE(holder.Initialize(MakeWindow(32, 16), 32, 16, true));
  plat::Device& d = *holder.GetDevice();
  holder.BeginFrame();
  EXPECT_TRUE(d.InScene());
  EXPECT_TRUE(d.Clear(plat::kClearTarget, 0xFF123456, 1));
  EXPECT_TRUE(holder.EndFrame());
  holder.BeginFrame();
  EXPECT_EQ(d.BackBuffer().At(5, 5) & 0xFFFFFF, 0u);
  EXPECT_TRUE(holder.EndFrame());
  const auto* shown = windows.Last();
  // Each EndFrame presents one frame to the window.
  EXPECT_EQ(shown->Frames().Count(), 2);
  EXPECT_EQ(shown->Frames().Width(), 32);
  EXPECT_EQ(shown->Frames().Pixel(31, 15) & 0xFFFFFF, 0u);
  // Without a device nothing happens.
  kvrCDirectGraphics empty;
  // With no device, BeginFrame does nothing and EndFrame reports failure.
  empty.BeginFrame();
  EXPECT_FALSE(empty.EndFrame());
}

// Codes without a name come back as FORMAT(n); 0 is named UnKnwon, spelled as shown.
TEST(FormatName, NamesOfTheDisplayFormats) {
  struct Row {
    std::uint32_t format;
    const char* name;
  } rows[] = {{22, "X8R8G8B8"},      {21, "A8R8G8B8"},     {41, "INDEX"},        {0, "UnKnwon"},
              {70, "D16LOCKENABLE"}, {73, "D16S1"},        {80, "D16"},          {23, "R5G6B5"},
              {102, "INDEX32"},      {0x33545844, "DXT3"}, {0x32595559, "YUY2"}, {12345, "FORMAT(12345)"}};
  for (const Row& r : rows) EXPECT_STREQ(kvrCDirectGraphics::GetFormatName(r.format), r.name) << r.format;
}

// Without a device, CreateTextFont fails with a box and leaves no font. After Initialize it
// succeeds and logs one completion line and a blank line.
TEST_F(DirectGraphicsTest, TextFontNeedsADevice) {
  kvrCDirectGraphics holder;
  EXPECT_FALSE(holder.CreateTextFont());
  EXPECT_EQ(holder.GetTextFont(), nullptr);
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].text, "ID3DXFontオブジェクトの生成に失敗しました！");
  ASSERT_TRUE(holder.Initialize(MakeWindow(64, 48), 64, 48, true));
  log.reset();
  log.emplace();
  EXPECT_TRUE(holder.CreateTextFont());
  EXPECT_NE(holder.GetTextFont(), nullptr);
  EXPECT_EQ(LogLines(), (Lines{"　■ Complete-D3DXCreateFont.", ""}));
}

}  // namespace
