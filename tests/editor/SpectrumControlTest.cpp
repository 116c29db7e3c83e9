// SpectrumControl: bins placed for the engine's sample rate, the response curve's points, levels,
// grid and labels, from the drawing calls it makes and from its point builders.
#include "EditorHarness.h"
#include "RecordingGraphics.h"
#include "editor/SpectrumControl.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace iplug::igraphics;
using Kind = RecordingGraphics::Kind;

namespace {

// The display is 770 wide and 120 high. Its three decades from 20 Hz to 20 kHz are therefore about
// 256.67 units each.
const IRECT kDisplay(15, 310, 785, 430);

// The control is found by its bounds, so a layout change in the editor has to be carried over to
// kDisplay.
SpectrumControl* spectrumOf(EditorHarness& h) { return h.controlAt<SpectrumControl>(kDisplay); }

// Path points of the n-th path (0 = spectrum area, 1 = response curve) between PathClear calls.
std::vector<RecordingGraphics::Op> pathPoints(const RecordingGraphics& rec, int which)
{
  std::vector<std::vector<RecordingGraphics::Op>> paths;
  std::vector<RecordingGraphics::Op> current;
  for (const auto& op : rec.ops) {
    if (op.kind == Kind::PathMoveTo || op.kind == Kind::PathLineTo)
      current.push_back(op);
    else if (op.kind == Kind::PathStroke) {
      // The stroke is what ends a path here. The fill of the spectrum area comes before its stroke
      // and is skipped, so filling and stroking the same outline still counts as one path.
      paths.push_back(current);
      current.clear();
    }
  }
  // A path that was not drawn gives an empty vector, which the size checks of the callers then
  // report.
  return which < static_cast<int>(paths.size()) ? paths[static_cast<size_t>(which)] : std::vector<RecordingGraphics::Op>{};
}

// The rate is set first so that the reset already works with the new one.
void resetAt(Quillovar& plug, double sampleRate)
{
  plug.SetSampleRate(sampleRate);
  plug.OnReset();
}

TEST(SpectrumBins, DrawnBinsFollowTheSampleRate)
{
  struct Case { double sr; int firstBin, lastBin; };
  // The bins of a 2048-point transform that lie within 20 Hz to 20 kHz. At 48000 a bin is 23.44 Hz
  // wide, so bin 1 is the first and 20000 / 23.44 = 853.3 makes 853 the last. At 22050 bin 1 is
  // only 10.8 Hz, so drawing starts at 2 and ends at 1023, just below half the rate.
  const Case cases[] = {{44100, 1, 928}, {48000, 1, 853}, {96000, 1, 426}, {22050, 2, 1023}};
  for (const Case& c : cases) {
    EditorHarness h;
    resetAt(h.plug(), c.sr);
    RecordingGraphics rec(h.plug());
    spectrumOf(h)->Draw(rec);
    const auto pts = pathPoints(rec, 0);
    const int nBins = c.lastBin - c.firstBin + 1;
    ASSERT_EQ(static_cast<int>(pts.size()), nBins + 2) << c.sr; // MoveTo(L, B), the bins, LineTo(R, B)
    EXPECT_EQ(pts.front().kind, Kind::PathMoveTo);
    EXPECT_FLOAT_EQ(pts.front().x, 15.f);
    EXPECT_FLOAT_EQ(pts.front().y, 430.f);
    EXPECT_FLOAT_EQ(pts.back().x, 785.f);
    EXPECT_FLOAT_EQ(pts.back().y, 430.f);
    const float fFirst = static_cast<float>(c.sr) * c.firstBin / 2048.f;
    const float fLast = static_cast<float>(c.sr) * c.lastBin / 2048.f;
    // 1.30103 is log10(20), the left edge. At 48000 the first bin is 23.44 Hz, which gives 15 +
    // 770 * 0.0689 / 3, about 32.7.
    EXPECT_NEAR(pts[1].x, 15.f + 770.f * (std::log10(fFirst) - 1.30103f) / 3.f, 1e-3) << c.sr;
    EXPECT_NEAR(pts[pts.size() - 2].x, 15.f + 770.f * (std::log10(fLast) - 1.30103f) / 3.f, 1e-3) << c.sr;
    // Silence: every bin on the bottom edge.
    for (size_t i = 1; i + 1 < pts.size(); ++i)
      ASSERT_FLOAT_EQ(pts[i].y, 430.f);
  }
}

// The fill has to preserve the path, or the stroke after it would have nothing left to draw. The
// single PathClose belongs to the spectrum area, as the response curve stays open. The strokes
// come in the order pathPoints relies on: spectrum first, response second.
TEST(SpectrumBins, AreaIsFilledPreservedThenStroked)
{
  EditorHarness h;
  RecordingGraphics rec(h.plug());
  spectrumOf(h)->Draw(rec);
  const auto fills = rec.of(Kind::PathFill);
  ASSERT_EQ(fills.size(), 1u);
  EXPECT_EQ(fills[0].color, IColor(150, 0, 130, 180));
  EXPECT_TRUE(fills[0].preserve);
  const auto strokes = rec.of(Kind::PathStroke);
  ASSERT_EQ(strokes.size(), 2u);
  EXPECT_EQ(strokes[0].color, IColor(255, 0, 200, 255));
  EXPECT_FLOAT_EQ(strokes[0].thickness, 1.5f);
  EXPECT_FALSE(strokes[0].preserve);
  EXPECT_EQ(strokes[1].color, IColor(255, 255, 160, 0));
  EXPECT_FLOAT_EQ(strokes[1].thickness, 2.5f);
  EXPECT_EQ(rec.of(Kind::PathClose).size(), 1u);
  EXPECT_EQ(rec.of(Kind::FillRect)[0].color, IColor(255, 15, 20, 30));
  EXPECT_EQ(rec.of(Kind::DrawRect)[0].color, IColor(255, 30, 40, 60));
  EXPECT_FLOAT_EQ(rec.of(Kind::DrawRect)[0].thickness, 2.f);
}

TEST(SpectrumBins, ASineShowsAtItsBin)
{
  EditorHarness h;
  constexpr double kRate = 48000.0;
  constexpr int kBin = 100;
  resetAt(h.plug(), kRate);
  // With the cutoff at the top of its range the filter lets the test tone at 2343.75 Hz through.
  h.plug().GetParam(kCutoff)->Set(20000.0);
  // One channel each way matches the one-element pointer arrays below. The iplug qualifier
  // matters, since plain kInput and kOutput are the knob parameters.
  h.plug().SetChannelConnections(iplug::kInput, 1);
  h.plug().SetChannelConnections(iplug::kOutput, 1);
  std::vector<double> in(512), out(512);
  double* ins[1] = {in.data()};
  double* outs[1] = {out.data()};
  long n = 0;
  // 60 blocks of 512 are 30720 samples, or 15 full transforms. The sample counter runs on across
  // blocks, so the sine has no jumps, and it makes exactly 100 cycles in 2048 samples.
  for (int block = 0; block < 60; ++block) {
    for (double& x : in)
      x = 0.5 * std::sin(2.0 * M_PI * kBin * static_cast<double>(n++) / 2048.0);
    h.plug().ProcessBlock(ins, outs, 512);
  }
  RecordingGraphics rec(h.plug());
  spectrumOf(h)->Draw(rec);
  const auto pts = pathPoints(rec, 0);
  ASSERT_EQ(pts.size(), 855u);
  size_t top = 1;
  for (size_t i = 1; i + 1 < pts.size(); ++i)
    if (pts[i].y < pts[top].y)
      top = i;
  EXPECT_EQ(top, static_cast<size_t>(kBin)); // point i is bin i
  // The scale has 2 units per dB, so 400 means the peak stands more than 15 dB above the floor.
  EXPECT_LT(pts[top].y, 400.f);
}

TEST(SpectrumLevels, SpectrumTiltAndFloor)
{
  // 2048 at 20 Hz is 0 dB (top); one octave up the tilt adds 4.5 dB.
  EXPECT_FLOAT_EQ(SpectrumControl::spectrumLevelToY(2048.f, 20.f, kDisplay), 310.f);
  // The level is -10 dB and the tilt at 40 Hz brings it to -5.5 dB. Over a 60 dB range that is 11
  // units below the top, so y is 321.
  const float halfAt40 = SpectrumControl::spectrumLevelToY(2048.f * std::pow(10.f, -10.f / 20.f), 40.f, kDisplay);
  EXPECT_NEAR(halfAt40, 310.f + 120.f * 5.5f / 60.f, 1e-2);
  // NaN is listed because it fails every ordered comparison and could slip past a simple test for
  // values at or below zero.
  for (float m : {0.f, -1.f, 1e-9f, NAN})
    EXPECT_FLOAT_EQ(SpectrumControl::spectrumLevelToY(m, 1000.f, kDisplay), 430.f) << m;
}

TEST(SpectrumLevels, ResponseSoftLimitAndFloor)
{
  // The range from -48 to +48 dB covers the height, 1.25 units per dB, which puts 0 dB in the
  // middle at 370.
  auto yOfDB = [](float dB) { return 430.f - 120.f * (dB + 48.f) / 96.f; };
  EXPECT_FLOAT_EQ(SpectrumControl::responseLevelToY(1.f, kDisplay), 370.f);
  // Above 24 dB the curve bends towards a limit of 42: 30 dB becomes 24 + 18 * tanh(6 / 18), about
  // 29.8. Even the 600 dB of the next check must not rise past the line for 42.
  EXPECT_NEAR(SpectrumControl::responseLevelToY(std::pow(10.f, 30.f / 20.f), kDisplay),
              yOfDB(24.f + 18.f * std::tanh(1.f / 3.f)), 1e-3);
  EXPECT_GT(SpectrumControl::responseLevelToY(1e30f, kDisplay), yOfDB(42.f) - 1e-3);
  EXPECT_FLOAT_EQ(SpectrumControl::responseLevelToY(1e-3f, kDisplay), 430.f); // -60 dB
}

TEST(SpectrumResponse, SixHundredNinetyFivePointsPlusTheCutoff)
{
  EditorHarness h;
  struct Case { float cutoff; int count; bool extraLast; };
  // The counts fit a grid that starts at 20 Hz and grows by a factor of 1.01: step 694 is about
  // 19956 Hz and the next would pass 20000. The cutoff adds a point only inside the range and off
  // the grid, so 20 and 20.2 Hz add none, while 20000 becomes a new last point.
  const Case cases[] = {{1000.f, 696, false}, {20.f, 695, false}, {10.f, 695, false}, {20000.f, 696, true},
                        {20.f * 1.01f, 695, false}};
  for (const Case& c : cases) {
    const Quillovar::FilterDisplayState state{c.cutoff, 50.f, kModelMoog, false, 44100.0};
    SpectrumControl::CurvePoint pts[SpectrumControl::kMaxResponsePoints];
    const int n = SpectrumControl::responsePoints(h.plug(), state, kDisplay, pts);
    EXPECT_EQ(n, c.count) << c.cutoff;
    EXPECT_FLOAT_EQ(pts[0].x, 15.f);
    if (c.extraLast) {
      EXPECT_FLOAT_EQ(pts[n - 1].x, 785.f);
    }
    // Strictly rising x proves that the cutoff is inserted in its place and that no point appears
    // twice.
    for (int i = 1; i < n; ++i)
      ASSERT_GT(pts[i].x, pts[i - 1].x) << c.cutoff << " at " << i;
  }
}

TEST(SpectrumResponse, CutoffPointLiesOnTheCurveAtTheCutoff)
{
  EditorHarness h;
  // Before the first chunk the snapshot is 1000 Hz, 50 %, M-Filter, 2-pole, 44.1 kHz.
  RecordingGraphics rec(h.plug());
  spectrumOf(h)->Draw(rec);
  const auto pts = pathPoints(rec, 1);
  ASSERT_EQ(pts.size(), 696u);
  EXPECT_EQ(pts[0].kind, Kind::PathMoveTo);
  const float cx = SpectrumControl::freqToX(1000.f, kDisplay);
  const Quillovar::FilterDisplayState state = h.plug().getFilterDisplayState();
  const float cy = SpectrumControl::responseLevelToY(h.plug().getFilterMagnitudeAtFreq(1000.f, state), kDisplay);
  // Exact comparison works because the expected point comes from the same functions and the same
  // state as the drawn one. One hit means the cutoff is present and not doubled.
  int hits = 0;
  for (const auto& p : pts)
    if (p.x == cx && p.y == cy)
      ++hits;
  EXPECT_EQ(hits, 1);
  // At the cutoff the 2-pole ladder at 50 % gives 0.5 / |1 - 1.98 / 4| * 1.025, well above 0 dB.
  EXPECT_LT(cy, 370.f);
}

// The curve is kept between frames: every setting it shows must bring a new one, and only then.
TEST(SpectrumResponse, CurveFollowsEachSettingItShowsFromOneFrameToTheNext)
{
  EditorHarness h;
  std::vector<double> in(64, 0.0), out[2] = {std::vector<double>(64), std::vector<double>(64)};
  double* ins[2] = {in.data(), in.data()};
  double* outs[2] = {out[0].data(), out[1].data()};
  auto sameCurve = [](const std::vector<RecordingGraphics::Op>& a, const std::vector<RecordingGraphics::Op>& b) {
    if (a.size() != b.size())
      return false;
    for (size_t i = 0; i < a.size(); ++i)
      if (a[i].x != b[i].x || a[i].y != b[i].y)
        return false;
    return true;
  };
  // Each frame gets a new recorder but goes to the same control, so a curve kept from the frame
  // before can show up in it.
  auto drawn = [&] {
    RecordingGraphics rec(h.plug());
    spectrumOf(h)->Draw(rec);
    return pathPoints(rec, 1);
  };
  // Compares the drawn curve with one computed afresh from the current state, so a stale curve
  // fails. A failed ASSERT leaves only this lambda, and the test goes on.
  auto expectCurrentCurve = [&](const char* step) {
    const auto pts = drawn();
    SpectrumControl::CurvePoint fresh[SpectrumControl::kMaxResponsePoints];
    const int n = SpectrumControl::responsePoints(h.plug(), h.plug().getFilterDisplayState(), kDisplay, fresh);
    ASSERT_EQ(static_cast<int>(pts.size()), n) << step;
    for (int i = 0; i < n; ++i) {
      ASSERT_EQ(pts[static_cast<size_t>(i)].x, fresh[i].x) << step << " at " << i;
      ASSERT_EQ(pts[static_cast<size_t>(i)].y, fresh[i].y) << step << " at " << i;
    }
  };
  expectCurrentCurve("first frame");
  auto previous = drawn();
  struct Step { const char* name; int param; double value; };
  // The steps add up, since no parameter is put back, and each curve is compared with the one just
  // before it.
  const Step steps[] = {{"cutoff", kCutoff, 4000.0}, {"resonance", kResonance, 90.0},
                        {"model", kModel, kModelWasp}, {"slope", kPoles, 1.0}};
  for (const Step& s : steps) {
    h.plug().GetParam(s.param)->Set(s.value);
    h.plug().ProcessBlock(ins, outs, 64); // the display snapshot follows the engine's chunk
    const auto now = drawn();
    EXPECT_FALSE(sameCurve(now, previous)) << s.name;
    expectCurrentCurve(s.name);
    previous = now;
  }
  resetAt(h.plug(), 96000.0);
  expectCurrentCurve("sample rate");
  // A second frame with the same settings must still show the right curve when nothing calls for a
  // new one.
  expectCurrentCurve("nothing changed");
}

// The horizontal lines quarter the height and come before the vertical ones, so indices 3 to 5 are
// the decades. 1 kHz lies at 15 + 770 * 1.69897 / 3, about 451.1.
TEST(SpectrumGrid, LinesAndLabelsAtTheDecades)
{
  EditorHarness h;
  RecordingGraphics rec(h.plug());
  spectrumOf(h)->Draw(rec);
  const auto lines = rec.of(Kind::DrawLine);
  ASSERT_EQ(lines.size(), 6u);
  const float ys[] = {340.f, 370.f, 400.f};
  for (int i = 0; i < 3; ++i) {
    EXPECT_FLOAT_EQ(lines[static_cast<size_t>(i)].y, ys[i]);
    EXPECT_FLOAT_EQ(lines[static_cast<size_t>(i)].x, 15.f);
    EXPECT_FLOAT_EQ(lines[static_cast<size_t>(i)].x2, 785.f);
    EXPECT_EQ(lines[static_cast<size_t>(i)].color, IColor(255, 40, 50, 80));
  }
  const float xs[] = {SpectrumControl::freqToX(100.f, kDisplay), SpectrumControl::freqToX(1000.f, kDisplay),
                      SpectrumControl::freqToX(10000.f, kDisplay)};
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(lines[static_cast<size_t>(3 + i)].x, xs[i], 1e-3);
    EXPECT_FLOAT_EQ(lines[static_cast<size_t>(3 + i)].y, 310.f);
    EXPECT_FLOAT_EQ(lines[static_cast<size_t>(3 + i)].y2, 430.f);
  }
  const auto texts = rec.of(Kind::DrawText);
  ASSERT_EQ(texts.size(), 5u);
  const char* labels[] = {"20", "100", "1k", "10k", "20k"};
  // Each label box is 30 wide and centred on its frequency. The outer two reach past the display
  // to 0 and 800, the edges of the editor.
  const float lx[] = {15.f, xs[0], xs[1], xs[2], 785.f};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(texts[static_cast<size_t>(i)].text, labels[i]);
    EXPECT_NEAR(texts[static_cast<size_t>(i)].rect.L, lx[i] - 15.f, 1e-3);
    EXPECT_NEAR(texts[static_cast<size_t>(i)].rect.R, lx[i] + 15.f, 1e-3);
    EXPECT_FLOAT_EQ(texts[static_cast<size_t>(i)].rect.T, 414.f);
    EXPECT_FLOAT_EQ(texts[static_cast<size_t>(i)].rect.B, 432.f);
    EXPECT_EQ(texts[static_cast<size_t>(i)].color, IColor(255, 150, 150, 150));
    EXPECT_FLOAT_EQ(texts[static_cast<size_t>(i)].r, 14.f);
  }
}

TEST(SpectrumFrames, AnimationRedrawsEveryTickAndTheMouseChangesNothing)
{
  EditorHarness h;
  SpectrumControl* sc = spectrumOf(h);
  ASSERT_NE(sc, nullptr);
  // Everything is marked clean first, so what is dirty after the tick was made so by the tick.
  h.ui().SetAllControlsClean();
  EXPECT_TRUE(h.ui().OnTimerTick());
  EXPECT_TRUE(sc->IsDirty());
  int dirtyOthers = 0;
  for (int i = 0; i < h.ui().NControls(); ++i)
    dirtyOthers += h.ui().GetControl(i) != sc && h.ui().GetControl(i)->IsDirty();
  EXPECT_EQ(dirtyOthers, 0);
  double before[kNumParams];
  for (int p = 0; p < kNumParams; ++p)
    before[p] = h.value(p);
  // The point is the middle of the display. Left, double and right clicks and the wheel are all
  // sent before the values are compared, and the comparison is exact.
  h.click(400, 370);
  h.doubleClick(400, 370);
  h.release(400, 370);
  h.click(400, 370, IMouseMod(false, true));
  h.wheel(400, 370, 3.f);
  for (int p = 0; p < kNumParams; ++p)
    EXPECT_EQ(h.value(p), before[p]) << p;
}

} // namespace
