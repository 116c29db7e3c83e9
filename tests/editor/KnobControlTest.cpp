// QuillovarKnob: drawing geometry and texts, and drag, wheel, double click and typed entry through the
// toolkit's window entry points, at draw scales 1 and 2.
#include "EditorHarness.h"
#include "RecordingGraphics.h"
#include "editor/QuillovarKnob.h"
#include "platform/plug/IParam.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace iplug::igraphics;
using Kind = RecordingGraphics::Kind;

namespace {

// These bounds find the knobs in the editor, so they have to follow its layout. The lowest 30
// units of each are the value strip, and the knob area is what lies above it.
const IRECT kCutoffKnob(280, 80, 480, 300);
const IRECT kResonanceKnob(100, 165, 200, 302);
const IRECT kInputKnob(40, 465, 110, 560);
const IRECT kMixKnob(220, 465, 290, 560);

// The cutoff follows a cubic curve from 20 Hz to 20 kHz, so a normalised 0.5 is 20 + 0.125 * 19980
// = 2517.5 Hz.
double cutoffHz(double normalized) { return 20.0 + std::pow(normalized, 3.0) * 19980.0; }
// The inverse of that curve for 1840 Hz: the cube root of 1820 / 19980 is about 0.45, the value
// the first drag prints.
const double kCutoffDefaultNorm = std::pow(1820.0 / 19980.0, 1.0 / 3.0);

class KnobMouse : public ::testing::TestWithParam<float> {
protected:
  // Only the scale differs between runs while the size stays 800 by 580, so one set of mouse
  // coordinates serves both.
  void SetUp() override { h.ui().Resize(800, 580, GetParam(), true); }
  // The parameter and the control that shows it hold separate values, so both are written to keep
  // them in step before a gesture starts.
  void setNormalized(int param, double n)
  {
    h.plug().GetParam(param)->SetNormalized(n);
    h.plug().SendParameterValueFromDelegate(param, n, true);
  }
  double normalized(int param) { return h.plug().GetParam(param)->GetNormalized(); }
  EditorHarness h;
};

// Ten units up add 0.05, or 0.005 per unit, and the sideways move adds nothing. Each line prints
// the value before its own event is applied, hence 0.450 and then 0.500.
TEST_P(KnobMouse, DragUpRaisesCutoffAndPrintsEachEvent)
{
  testing::internal::CaptureStdout();
  h.press(380, 175);
  EXPECT_TRUE(h.ui().IsCursorHidden());
  h.drag(380, 165, 0, -10);
  h.drag(383, 165, 3, 0);
  h.release(383, 165);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, "[KNOB_DR] dX=0.0 dY=-10.0 val=0.450\n[KNOB_DR] dX=3.0 dY=0.0 val=0.500\n");
  EXPECT_FALSE(h.ui().IsCursorHidden());
  EXPECT_NEAR(h.value(kCutoff), cutoffHz(kCutoffDefaultNorm + 0.05), 1e-6);
}

TEST_P(KnobMouse, DragStepsShiftAndClamping)
{
  struct Case { double start; float dY; bool shift; double want; const char* line; };
  // With shift a unit is worth 0.001, so the same ten units give 0.51 rather than 0.55. The last
  // two rows would reach 1.04 and -0.03 and must stop at 1 and 0.
  const Case cases[] = {
    {0.5, -10.f, false, 0.55, "[KNOB_DR] dX=0.0 dY=-10.0 val=0.500\n"},
    {0.5, -10.f, true, 0.51, "[KNOB_DR] dX=0.0 dY=-10.0 val=0.500\n"},
    {0.5, 4.f, false, 0.48, "[KNOB_DR] dX=0.0 dY=4.0 val=0.500\n"},
    {0.99, -10.f, false, 1.0, "[KNOB_DR] dX=0.0 dY=-10.0 val=0.990\n"},
    {0.02, 10.f, false, 0.0, "[KNOB_DR] dX=0.0 dY=10.0 val=0.020\n"},
  };
  for (const Case& c : cases) {
    setNormalized(kMix, c.start);
    const IMouseMod mod(true, false, c.shift);
    testing::internal::CaptureStdout();
    h.press(255, 497, mod);
    h.drag(255, 497 + c.dY, 0, c.dY, mod);
    h.release(255, 497 + c.dY, mod);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.line);
    EXPECT_NEAR(normalized(kMix), c.want, 1e-9) << c.start << " " << c.dY;
  }
  // The clamped value is the one stored: the next event starts from 1.
  setNormalized(kMix, 0.99);
  testing::internal::CaptureStdout();
  h.press(255, 497);
  h.drag(255, 487, 0, -10);
  // If the first event had kept 1.04, this one would print 1.040 instead of 1.000.
  h.drag(255, 477, 0, -10);
  h.release(255, 477);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "[KNOB_DR] dX=0.0 dY=-10.0 val=0.990\n[KNOB_DR] dX=0.0 dY=-10.0 val=1.000\n");
  EXPECT_EQ(h.value(kMix), 100.0);
}

// A wheel distance of 1 is worth 0.01 normalised, so 1.5 takes the default 50 % to 51.5 %. With
// shift it is worth 0.001, and -2 leads from there to 51.3 %.
TEST_P(KnobMouse, WheelStepsByOnePercentOrFineWithShift)
{
  testing::internal::CaptureStdout();
  h.wheel(150, 218, 1.5f);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "[KNOB_WH] d=1.5\n");
  EXPECT_NEAR(h.value(kResonance), 51.5, 1e-9);
  testing::internal::CaptureStdout();
  h.wheel(150, 218, -2.f, IMouseMod(false, false, true));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "[KNOB_WH] d=-2.0\n");
  EXPECT_NEAR(h.value(kResonance), 51.3, 1e-9);
}

// Each value is moved off its default first, so a double click without effect would fail. The
// empty output shows that the gesture does not run as a drag.
TEST_P(KnobMouse, DoubleClickOnTheBodyRestoresTheDefault)
{
  struct Case { int param; float x, y; double moved; double wantPlain; };
  const Case cases[] = {{kCutoff, 380, 175, 0.9, 1840.0}, {kMix, 255, 497, 0.3, 100.0}, {kInput, 75, 497, 0.9, 0.0}};
  for (const Case& c : cases) {
    setNormalized(c.param, c.moved);
    testing::internal::CaptureStdout();
    h.doubleClick(c.x, c.y);
    h.release(c.x, c.y);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_NEAR(h.value(c.param), c.wantPlain, 1e-9) << c.param;
    EXPECT_FALSE(h.ui().IsCursorHidden());
    EXPECT_FALSE(h.ui().IsTextEntryActive());
  }
}

// The parts build on each other: the reset to 1840 further down is visible only because 500 was
// typed before it.
TEST_P(KnobMouse, DoubleClickOnTheValueStripOpensTypedEntry)
{
  // Top edge of the Cutoff strip: y = B - 30 = 270.
  h.doubleClick(380, 270);
  ASSERT_TRUE(h.ui().IsTextEntryActive());
  EXPECT_STREQ(h.ui().GetTextEntryString(), "1840");
  h.typeAndCommit("500 Hz"); // the blank and the unit are not accepted
  EXPECT_FALSE(h.ui().IsTextEntryActive());
  EXPECT_NEAR(h.value(kCutoff), 500.0, 1e-9);
  EXPECT_EQ(h.display(kCutoff), "500");
  // Half a pixel above the strip is the body.
  h.doubleClick(380, 269.5f);
  EXPECT_FALSE(h.ui().IsTextEntryActive());
  EXPECT_NEAR(h.value(kCutoff), 1840.0, 1e-9);
  // A typed value is clamped to the range.
  h.doubleClick(255, 545);
  ASSERT_TRUE(h.ui().IsTextEntryActive());
  h.typeAndCommit("250");
  EXPECT_EQ(h.value(kMix), 100.0);
}

// If the right press started a drag, the ten units that follow would print a line and raise the
// cutoff.
TEST_P(KnobMouse, RightClickLeavesTheKnobAlone)
{
  testing::internal::CaptureStdout();
  h.press(380, 175, IMouseMod(false, true));
  h.drag(380, 165, 0, -10);
  h.release(380, 165);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_FALSE(h.ui().IsCursorHidden());
  EXPECT_NEAR(h.value(kCutoff), 1840.0, 1e-9);
}

// The scale is written in percent, x100 and x200, because a test name cannot contain a dot.
INSTANTIATE_TEST_SUITE_P(Scales, KnobMouse, ::testing::Values(1.f, 2.f),
                         [](const auto& info) { return "x" + std::to_string(static_cast<int>(info.param * 100)); });

// The recorder keeps call order, so the circles come as shadow, ring and dot. The shadow is the
// knob's circle moved down by 3 units.
TEST(KnobDraw, LayersDotAndValueTextFollowTheGeometry)
{
  EditorHarness h;
  auto* knob = h.controlAt<QuillovarKnob>(kResonanceKnob);
  ASSERT_NE(knob, nullptr);
  RecordingGraphics rec(h.plug());
  knob->Draw(rec);
  // r = 0.45 * min(100, 107) = 45, centre (150, 218.5).
  const auto circles = rec.of(Kind::FillCircle);
  ASSERT_EQ(circles.size(), 3u);
  EXPECT_EQ(circles[0].color, IColor(100, 0, 0, 0));
  EXPECT_FLOAT_EQ(circles[0].x, 150.f);
  EXPECT_FLOAT_EQ(circles[0].y, 221.5f);
  EXPECT_FLOAT_EQ(circles[0].r, 45.f);
  // Value 0.5: straight above the centre at 0.65 r.
  EXPECT_NEAR(circles[1].x, 150.f, 1e-3);
  EXPECT_NEAR(circles[1].y, 218.5f - 0.65f * 45.f, 1e-3);
  EXPECT_EQ(circles[1].color, IColor(255, 10, 10, 10));
  EXPECT_FLOAT_EQ(circles[1].r, 0.16f * 45.f);
  EXPECT_EQ(circles[2].color, IColor(255, 255, 160, 0));
  EXPECT_FLOAT_EQ(circles[2].r, 0.12f * 45.f);
  // Three gradient discs along the knob area's diagonal.
  const auto fills = rec.of(Kind::PathFill);
  ASSERT_EQ(fills.size(), 3u);
  // The second disc reverses the colours of the first. All three share one gradient line, so the
  // colours are what reveals a changed drawing order.
  const IColor stops[3][2] = {{IColor(255, 100, 100, 100), IColor(255, 15, 15, 15)},
                              {IColor(255, 15, 15, 15), IColor(255, 100, 100, 100)},
                              {IColor(255, 45, 45, 45), IColor(255, 25, 25, 25)}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(fills[static_cast<size_t>(i)].color, stops[i][0]);
    EXPECT_EQ(fills[static_cast<size_t>(i)].color2, stops[i][1]);
    EXPECT_FLOAT_EQ(fills[static_cast<size_t>(i)].x, 100.f);
    EXPECT_FLOAT_EQ(fills[static_cast<size_t>(i)].y, 165.f);
    EXPECT_FLOAT_EQ(fills[static_cast<size_t>(i)].x2, 200.f);
    EXPECT_FLOAT_EQ(fills[static_cast<size_t>(i)].y2, 272.f);
  }
  const auto texts = rec.of(Kind::DrawText);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].text, "50.0 %");
  EXPECT_EQ(texts[0].rect, IRECT(100, 272, 200, 302));
  EXPECT_EQ(texts[0].color, IColor(255, 240, 240, 240));
  EXPECT_FLOAT_EQ(texts[0].r, 18.f);
}

TEST(KnobDraw, DotPositionsAtTheEndsAndValueTextsAtDefaults)
{
  EditorHarness h;
  auto* knob = h.controlAt<QuillovarKnob>(kInputKnob);
  ASSERT_NE(knob, nullptr);
  // r = 0.45 * min(70, 65) = 29.25, centre (75, 497.5).
  const float r = 29.25f, d = 0.65f * r;
  struct Case { double v; float x, y; };
  // The sweep starts 210 degrees clockwise from the top and spans 300, so both ends lie 30 degrees
  // from straight down. With d at about 19.01, value 0 puts the dot near (65.5, 514.0) and value 1
  // near (84.5, 514.0).
  const Case cases[] = {{0.0, 75.f - d / 2.f, 497.5f + d * std::sqrt(3.f) / 2.f}, {0.5, 75.f, 497.5f - d},
                        {1.0, 75.f + d / 2.f, 497.5f + d * std::sqrt(3.f) / 2.f}};
  for (const Case& c : cases) {
    knob->SetValue(c.v, 0);
    RecordingGraphics rec(h.plug());
    knob->Draw(rec);
    const auto circles = rec.of(Kind::FillCircle);
    ASSERT_EQ(circles.size(), 3u);
    EXPECT_NEAR(circles[2].x, c.x, 1e-3) << c.v;
    EXPECT_NEAR(circles[2].y, c.y, 1e-3) << c.v;
  }
  EXPECT_FLOAT_EQ(knob->mapParamToAngle(0.5f), 360.f);

  struct Text { IRECT bounds; const char* text; };
  // The loop above left the Input control at 1, yet its text must still read 0.0 dB: the text
  // comes from the parameter, which setting the control does not change.
  const Text texts[] = {{kCutoffKnob, "1840 Hz"}, {kResonanceKnob, "50.0 %"}, {kInputKnob, "0.0 dB"},
                        {kMixKnob, "100.0 %"}, {IRECT(500, 170, 570, 275), "0.0 %"}};
  for (const Text& t : texts) {
    auto* k = h.controlAt<QuillovarKnob>(t.bounds);
    ASSERT_NE(k, nullptr);
    RecordingGraphics rec(h.plug());
    k->Draw(rec);
    ASSERT_EQ(rec.of(Kind::DrawText).size(), 1u);
    EXPECT_EQ(rec.of(Kind::DrawText)[0].text, t.text);
  }
  EXPECT_STREQ(QuillovarKnob::unitSuffix(6), " dB");
  for (int idx : {2, 7, 9, -1, 10})
    EXPECT_STREQ(QuillovarKnob::unitSuffix(idx), "") << idx;
}

} // namespace
