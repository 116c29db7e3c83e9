// Our GL3 back end draws what NanoVG's own back end draws, byte for byte, for the kinds of drawing the
// editor does: concave fills, strokes that cross themselves or each other, open curves, text,
// gradients, scissors and paths that leave the frame.
#include "platform/graphics/GLFramebuffer.h"
#include "platform/graphics/NanoVGGL3.h"
#include "platform/offscreen/OffscreenSurface.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include "nanovg.h"
#define NANOVG_GL3 1
#include "nanovg_gl.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace qvtest {
namespace {

using iplug::igraphics::GLFramebuffer;
using iplug::igraphics::OffscreenSurface;

constexpr float kWidth = 320.f, kHeight = 200.f; // NanoVG units
constexpr float kMaxScale = 2.f;

// The analyser's picture in small: a translucent concave fill under a jagged line that crowds to the
// right, its outline, an open curve across it, and labels.
void Spectrum(NVGcontext* vg)
{
  nvgBeginPath(vg);
  nvgMoveTo(vg, 10.f, 190.f);
  for (int i = 0; i <= 400; ++i) {
    const float u = static_cast<float>(i) / 400.f;
    const float x = 10.f + 300.f * std::sqrt(u);
    nvgLineTo(vg, x, 120.f - 70.f * std::sin(9.f * u) * std::cos(37.f * u) + 15.f * std::sin(211.f * u));
  }
  nvgLineTo(vg, 310.f, 190.f);
  nvgClosePath(vg);
  nvgFillColor(vg, nvgRGBA(0, 130, 180, 150));
  nvgFill(vg);
  nvgStrokeColor(vg, nvgRGBA(0, 200, 255, 255));
  nvgStrokeWidth(vg, 1.5f);
  nvgStroke(vg);

  nvgBeginPath(vg);
  for (int i = 0; i <= 300; ++i) {
    const float x = 10.f + static_cast<float>(i);
    const float y = 100.f - 60.f / (1.f + std::pow((x - 180.f) / 12.f, 2.f)) + 0.1f * (x - 10.f);
    i == 0 ? nvgMoveTo(vg, x, y) : nvgLineTo(vg, x, y);
  }
  nvgStrokeColor(vg, nvgRGBA(255, 160, 0, 255));
  nvgStrokeWidth(vg, 2.5f);
  nvgStroke(vg);

  nvgFontFace(vg, "roboto");
  nvgFontSize(vg, 14.f);
  nvgTextAlign(vg, NVG_ALIGN_CENTER | NVG_ALIGN_MIDDLE);
  nvgFillColor(vg, nvgRGBA(150, 150, 150, 255));
  nvgText(vg, 40.f, 185.f, "100", nullptr);
  nvgText(vg, 290.f, 185.f, "20k", nullptr);
}

// Translucent strokes blend once where a stroke crosses itself and again where another crosses it;
// the fills and the stroke after them start from a clean stencil.
void CrossingStrokes(NVGcontext* vg)
{
  nvgBeginPath(vg);
  for (int i = 0; i <= 120; ++i) {
    const float t = 6.2831853f * static_cast<float>(i) / 120.f;
    const float x = 160.f + 120.f * std::sin(t), y = 100.f + 70.f * std::sin(2.f * t);
    i == 0 ? nvgMoveTo(vg, x, y) : nvgLineTo(vg, x, y);
  }
  nvgStrokeColor(vg, nvgRGBA(255, 255, 255, 120));
  nvgStrokeWidth(vg, 7.f);
  nvgStroke(vg);

  nvgBeginPath(vg);
  nvgMoveTo(vg, 20.f, 20.f);
  nvgBezierTo(vg, 300.f, 0.f, 0.f, 200.f, 300.f, 180.f);
  nvgStrokeColor(vg, nvgRGBA(255, 60, 60, 140));
  nvgStrokeWidth(vg, 11.f);
  nvgStroke(vg);

  nvgBeginPath(vg);
  nvgMoveTo(vg, 60.f, 30.f);
  nvgLineTo(vg, 260.f, 170.f);
  nvgLineTo(vg, 260.f, 30.f);
  nvgLineTo(vg, 60.f, 170.f);
  nvgClosePath(vg);
  nvgFillColor(vg, nvgRGBA(40, 220, 90, 110));
  nvgFill(vg);

  nvgBeginPath(vg);
  nvgCircle(vg, 160.f, 100.f, 50.f);
  nvgStrokeColor(vg, nvgRGBA(90, 90, 255, 200));
  nvgStrokeWidth(vg, 3.f);
  nvgStroke(vg);

  // A ring around the frame: its cover pass reaches every pixel inside, where any stencil left
  // behind by the calls above would colour it.
  nvgBeginPath(vg);
  nvgRect(vg, -10.f, -10.f, 340.f, 220.f);
  nvgRect(vg, 4.f, 4.f, 312.f, 192.f);
  nvgPathWinding(vg, NVG_HOLE);
  nvgFillColor(vg, nvgRGBA(255, 200, 0, 60));
  nvgFill(vg);
}

// A scissor, a gradient fill, and strokes and fills that run out of the frame on every side.
void ScissoredAndOutside(NVGcontext* vg)
{
  nvgBeginPath(vg);
  nvgRect(vg, 20.f, 20.f, 280.f, 160.f);
  nvgFillPaint(vg, nvgLinearGradient(vg, 20.f, 20.f, 300.f, 180.f, nvgRGBA(30, 40, 60, 255), nvgRGBA(200, 120, 40, 180)));
  nvgFill(vg);

  nvgSave(vg);
  nvgScissor(vg, 50.f, 40.f, 180.5f, 100.25f);
  nvgBeginPath(vg);
  nvgMoveTo(vg, -40.f, 120.f);
  for (int i = 0; i < 12; ++i)
    nvgLineTo(vg, static_cast<float>(i) * 40.f - 20.f, i % 2 ? -30.f : 240.f);
  nvgStrokeColor(vg, nvgRGBA(250, 250, 120, 160));
  nvgStrokeWidth(vg, 5.f);
  nvgStroke(vg);
  nvgRestore(vg);

  nvgBeginPath(vg);
  nvgMoveTo(vg, -30.f, 210.f);
  nvgLineTo(vg, 100.f, -20.f);
  nvgLineTo(vg, 170.f, 150.f);
  nvgLineTo(vg, 350.f, -10.f);
  nvgLineTo(vg, 340.f, 230.f);
  nvgClosePath(vg);
  nvgFillColor(vg, nvgRGBA(120, 0, 200, 90));
  nvgFill(vg);
  nvgStrokeColor(vg, nvgRGBA(255, 255, 255, 200));
  nvgStrokeWidth(vg, 2.f);
  nvgStroke(vg);

  nvgFontFace(vg, "roboto");
  nvgFontSize(vg, 22.f);
  nvgTextAlign(vg, NVG_ALIGN_LEFT | NVG_ALIGN_BASELINE);
  nvgFillColor(vg, nvgRGBA(255, 255, 255, 230));
  nvgText(vg, 250.f, 195.f, "edge", nullptr);
}

struct Scene {
  const char* name;
  void (*draw)(NVGcontext*);
};

constexpr Scene kScenes[] = {
  {"Spectrum", Spectrum},
  {"CrossingStrokes", CrossingStrokes},
  {"ScissoredAndOutside", ScissoredAndOutside},
};

class NanoVGGL3 : public ::testing::TestWithParam<float> {
protected:
  static void SetUpTestSuite() { surface = new OffscreenSurface(); }
  static void TearDownTestSuite()
  {
    delete surface;
    surface = nullptr;
  }

  void SetUp() override
  {
    ASSERT_TRUE(surface->IsValid()) << surface->GetError();
    ASSERT_TRUE(surface->MakeCurrent());
    ASSERT_TRUE(framebuffer.Allocate(static_cast<int>(kWidth * kMaxScale), static_cast<int>(kHeight * kMaxScale)));
    stock = nvgCreateGL3(NVG_ANTIALIAS | NVG_STENCIL_STROKES);
    ours = iplug::igraphics::CreateNanoVGGL3();
    ASSERT_TRUE(stock && ours);
    ASSERT_GE(nvgCreateFont(stock, "roboto", QV_TEST_ROBOTO_TTF), 0);
    ASSERT_GE(nvgCreateFont(ours, "roboto", QV_TEST_ROBOTO_TTF), 0);
  }

  void TearDown() override
  {
    if (stock)
      nvgDeleteGL3(stock);
    if (ours)
      iplug::igraphics::DeleteNanoVGGL3(ours);
    framebuffer.Delete();
  }

  // The scene drawn by vg over a cleared frame, as RGBA bytes.
  std::vector<std::uint8_t> Draw(NVGcontext* vg, const Scene& scene, float scale)
  {
    const int w = static_cast<int>(kWidth * scale), h = static_cast<int>(kHeight * scale);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer.Id());
    glViewport(0, 0, w, h);
    glClearColor(0.1f, 0.12f, 0.15f, 1.f);
    glClearStencil(0);
    glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    nvgBeginFrame(vg, kWidth, kHeight, scale);
    scene.draw(vg);
    nvgEndFrame(vg);
    std::vector<std::uint8_t> pixels(static_cast<size_t>(w) * static_cast<size_t>(h) * 4u);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
  }

  static OffscreenSurface* surface;
  GLFramebuffer framebuffer;
  NVGcontext* stock = nullptr;
  NVGcontext* ours = nullptr;
};
OffscreenSurface* NanoVGGL3::surface = nullptr;

TEST_P(NanoVGGL3, DrawsTheSamePixelsAsNanoVGsOwnBackEnd)
{
  const float scale = GetParam();
  const int w = static_cast<int>(kWidth * scale);
  for (const Scene& scene : kScenes) {
    SCOPED_TRACE(scene.name);
    const std::vector<std::uint8_t> want = Draw(stock, scene, scale);
    const std::vector<std::uint8_t> got = Draw(ours, scene, scale);
    ASSERT_EQ(want.size(), got.size());
    size_t drawn = 0, differ = 0, first = 0;
    for (size_t i = 0; i < want.size(); i += 4) {
      if (want[i] != want[0] || want[i + 1] != want[1] || want[i + 2] != want[2])
        ++drawn;
      if (want[i] != got[i] || want[i + 1] != got[i + 1] || want[i + 2] != got[i + 2] || want[i + 3] != got[i + 3])
        if (differ++ == 0)
          first = i / 4;
    }
    EXPECT_GT(drawn, want.size() / 4 / 10) << "the scene draws too little to compare";
    EXPECT_EQ(differ, 0u) << "first at x " << first % static_cast<size_t>(w) << ", row " << first / static_cast<size_t>(w)
                          << " from the bottom";
  }
}

INSTANTIATE_TEST_SUITE_P(Scales, NanoVGGL3, ::testing::Values(1.f, 1.5f, 2.f));

} // namespace
} // namespace qvtest
