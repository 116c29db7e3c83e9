// The editor rendered offscreen at every supported scale, probed at points away from anti-aliased edges.
#include "EditorHarness.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace iplug::igraphics;

namespace {

struct Rgb { int r, g, b; };

::testing::AssertionResult near(const IColor& got, Rgb want, int tol)
{
  if (std::abs(got.R - want.r) <= tol && std::abs(got.G - want.g) <= tol && std::abs(got.B - want.b) <= tol)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "got (" << got.R << ", " << got.G << ", " << got.B << "), want (" << want.r
                                       << ", " << want.g << ", " << want.b << ") +-" << tol;
}

// Centre of a knob's dot at a normalised value: 0.65 r from the knob centre at 210 + 300 v degrees.
struct Dot { float x, y, r; };
Dot knobDot(const IRECT& b, double v)
{
  const float knobBottom = b.B - 30.f;
  const float cx = (b.L + b.R) * 0.5f, cy = (b.T + knobBottom) * 0.5f;
  const float r = 0.45f * std::min(b.W(), knobBottom - b.T);
  const double theta = (210.0 + 300.0 * v - 90.0) * M_PI / 180.0;
  return {cx + static_cast<float>(std::cos(theta)) * 0.65f * r, cy + static_cast<float>(std::sin(theta)) * 0.65f * r, r};
}

constexpr Rgb kPanel{28, 29, 33};
constexpr Rgb kAmber{255, 160, 0};
constexpr Rgb kDotRing{10, 10, 10};
constexpr Rgb kDisplay{15, 20, 30};
constexpr Rgb kSelectedMid{217, 130, 0};   // halfway down the amber gradient (180,100,0)..(255,160,0)
constexpr Rgb kUnselectedMid{47, 47, 47};  // halfway down the grey gradient (70,70,70)..(25,25,25)

class EditorRender : public ::testing::TestWithParam<float> {
protected:
  void SetUp() override
  {
    if (!EditorHarness::surface().IsValid())
      GTEST_SKIP() << "no offscreen OpenGL: " << EditorHarness::surface().GetError();
    ASSERT_TRUE(h.render(GetParam()));
  }
  EditorHarness h;
};

TEST_P(EditorRender, WindowIsEditorSizeTimesScale)
{
  EXPECT_EQ(EditorHarness::surface().Width(), static_cast<int>(800 * GetParam()));
  EXPECT_EQ(EditorHarness::surface().Height(), static_cast<int>(580 * GetParam()));
}

TEST_P(EditorRender, PanelColourShowsWithoutBackgroundImage)
{
  for (auto [x, y] : {std::pair{50.f, 50.f}, {400.f, 20.f}, {780.f, 300.f}, {420.f, 540.f}})
    EXPECT_TRUE(near(h.pixel(x, y), kPanel, 1)) << x << "," << y;
}

TEST_P(EditorRender, KnobDotsSitAtTheDefaultValues)
{
  struct Case { int param; IRECT bounds; };
  const Case cases[] = {
    {kCutoff, IRECT(280, 80, 480, 300)}, {kResonance, IRECT(100, 165, 200, 302)}, {kAnalog, IRECT(500, 170, 570, 275)},
    {kInput, IRECT(40, 465, 110, 560)},  {kDrive, IRECT(130, 465, 200, 560)},     {kMix, IRECT(220, 465, 290, 560)},
    {kOutput, IRECT(310, 465, 380, 560)}};
  for (const Case& c : cases) {
    const double v = h.plug().GetParam(c.param)->GetDefault(true);
    const Dot dot = knobDot(c.bounds, v);
    EXPECT_TRUE(near(h.pixel(dot.x, dot.y), kAmber, 3)) << "param " << c.param;
    // The black ring between 0.12 r and 0.16 r, where it is wide enough to hold a whole pixel.
    if (0.04f * dot.r * GetParam() >= 2.5f) {
      EXPECT_TRUE(near(h.pixel(dot.x, dot.y + 0.14f * dot.r), kDotRing, 6)) << "param " << c.param;
    }
    // The place of the opposite value shows the cap, not the dot.
    const Dot other = knobDot(c.bounds, v < 0.5 ? 1.0 : 0.0);
    const IColor cap = h.pixel(other.x, other.y);
    EXPECT_LT(cap.R, 60) << "param " << c.param;
    EXPECT_EQ(cap.R, cap.B) << "param " << c.param;
  }
}

TEST_P(EditorRender, DisplayBackgroundAndGrid)
{
  EXPECT_TRUE(near(h.pixel(30.f, 320.f), kDisplay, 1));
  EXPECT_TRUE(near(h.pixel(760.f, 330.f), kDisplay, 1));
  // The grid line at 1 kHz: x = 15 + 770 * log10(50) / 3, one editor pixel wide.
  const float x1k = 15.f + 770.f * 1.69897f / 3.f;
  const IColor line = h.pixel(x1k, 320.f);
  EXPECT_GT(line.B, kDisplay.b + 10);
}

TEST_P(EditorRender, ResponseCurveCrossesTheDisplayInAmber)
{
  // Before the first processed chunk the curve is the 1 kHz, 50 % ladder, 2-pole: 1.025 / (1 + 1.98) at
  // low frequencies, -9.3 dB, which is 9.3 / 96 of the height below the middle.
  const float expectedY = 370.f + 120.f * 9.29f / 96.f;
  float found = -1.f;
  for (float y = 320.f; y <= 428.f && found < 0.f; y += 0.25f) {
    const IColor c = h.pixel(40.f, y);
    if (c.R > 240 && c.G > 140 && c.G < 180 && c.B < 30)
      found = y;
  }
  EXPECT_NEAR(found, expectedY, 2.5f);
}

TEST_P(EditorRender, SelectedModelButtonAndSlopeSegmentAreAmber)
{
  EXPECT_TRUE(near(h.pixel(605.f, 92.5f), kSelectedMid, 6));     // M-Filter, Model 0
  for (float y : {127.5f, 162.5f, 197.5f})
    EXPECT_TRUE(near(h.pixel(605.f, y), kUnselectedMid, 6)) << y; // S, P, W
  EXPECT_TRUE(near(h.pixel(463.f, 495.f), kSelectedMid, 6));     // "12dB" at Poles off
  EXPECT_TRUE(near(h.pixel(557.f, 495.f), kUnselectedMid, 6));   // "24dB"
  EXPECT_TRUE(near(h.pixel(624.f, 495.f), kUnselectedMid, 6));   // BYPASS off
  // Drawing stays inside each control's bounds: nothing of the shadow below the face.
  EXPECT_TRUE(near(h.pixel(670.f, 141.f), kPanel, 1));
}

TEST_P(EditorRender, SelectionFollowsTheParameters)
{
  h.plug().SendParameterValueFromDelegate(kModel, 2.0, false);
  h.plug().GetParam(kModel)->Set(2.0);
  h.plug().GetParam(kPoles)->Set(1.0);
  h.plug().SendParameterValueFromDelegate(kPoles, 1.0, false);
  h.plug().GetParam(kBypass)->Set(1.0);
  h.plug().SendParameterValueFromDelegate(kBypass, 1.0, false);
  ASSERT_TRUE(h.render());
  EXPECT_TRUE(near(h.pixel(605.f, 92.5f), kUnselectedMid, 6));
  EXPECT_TRUE(near(h.pixel(605.f, 162.5f), kSelectedMid, 6));
  EXPECT_TRUE(near(h.pixel(463.f, 495.f), kUnselectedMid, 6));
  EXPECT_TRUE(near(h.pixel(557.f, 495.f), kSelectedMid, 6));
  EXPECT_TRUE(near(h.pixel(624.f, 495.f), kSelectedMid, 6));
}

TEST_P(EditorRender, CornerHandleIsEighteenWindowPixels)
{
  const float s = GetParam();
  const int w = EditorHarness::surface().Width(), hgt = EditorHarness::surface().Height();
  // (180, 130, 140, 150) over the panel.
  const Rgb handle{100, 107, 116};
  EXPECT_TRUE(near(EditorHarness::surface().GetPixel(w - 2, hgt - 2), handle, 2));
  EXPECT_TRUE(near(EditorHarness::surface().GetPixel(w - 3, hgt - 12), handle, 2));
  // Above the diagonal and outside the square: panel.
  EXPECT_TRUE(near(EditorHarness::surface().GetPixel(w - 16, hgt - 16), kPanel, 2));
  EXPECT_TRUE(near(EditorHarness::surface().GetPixel(w - 2, hgt - 21), kPanel, 2));
  (void)s;
}

INSTANTIATE_TEST_SUITE_P(Scales, EditorRender, ::testing::Values(0.75f, 1.f, 1.5f, 2.f),
                         [](const auto& info) { return "x" + std::to_string(static_cast<int>(info.param * 100)); });

} // namespace
