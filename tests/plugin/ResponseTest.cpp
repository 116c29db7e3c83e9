// The displayed filter settings and the closed-form response the editor draws.
#include "host/InProcessPlug.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>

using qvhost::makePlug;
using qvhost::PlugPtr;

namespace
{
// Resonance is in percent, 0 to 100.
Quillovar::FilterDisplayState at1k(int model, bool fourPole, float resonance)
{
  return Quillovar::FilterDisplayState{1000.0f, resonance, model, fourPole, 44100.0};
}

struct CutoffCase
{
  int model;
  bool fourPole;
  float resonance;
  double expected;
  double tolerance;
};

class ResponseAtCutoff : public ::testing::TestWithParam<CutoffCase>
{
};
} // namespace

// At the cutoff the normalized frequency s is exactly j, so the expected gains can be worked out
// by hand.
TEST_P(ResponseAtCutoff, MatchesTheModelsPrototypeAtTheCutoff)
{
  const CutoffCase c = GetParam();
  PlugPtr plug = makePlug();
  const float m = plug->getFilterMagnitudeAtFreq(1000.0f, at1k(c.model, c.fourPole, c.resonance));
  EXPECT_NEAR(m, c.expected, c.tolerance);
}

// Moog with four poles: h1 = 1 / (1 + j), so h4 = -0.25. At full resonance k = 3.96 and the
// denominator is 1 - 0.99 = 0.01, giving 25, times the gain 1.05 = 26.25. SEM at full resonance
// has damping 0.02, so 1 / 0.02 * 1.1 = 55. Model numbers outside 0 to 3 must give exactly 1.
INSTANTIATE_TEST_SUITE_P(
  EveryModel, ResponseAtCutoff,
  ::testing::Values(CutoffCase{kModelMoog, true, 0.0f, 0.25, 1e-5}, CutoffCase{kModelMoog, true, 100.0f, 26.25, 1e-3},
                    CutoffCase{kModelMoog, false, 0.0f, 0.5, 1e-5}, CutoffCase{kModelMoog, false, 100.0f, 52.5, 2e-3},
                    CutoffCase{kModelSEM, false, 0.0f, 0.5, 1e-5}, CutoffCase{kModelSEM, false, 100.0f, 55.0, 2e-3},
                    CutoffCase{kModelSEM, true, 0.0f, 0.25, 1e-5},
                    CutoffCase{kModelProphet, false, 0.0f, 1.0 / (1.0 + 0.92 * 0.92), 1e-5},
                    CutoffCase{kModelWasp, false, 0.0f, 0.61, 0.01}, CutoffCase{kModelWasp, false, 100.0f, 10.4, 0.1},
                    CutoffCase{4, false, 50.0f, 1.0, 0.0}, CutoffCase{-1, true, 50.0f, 1.0, 0.0}));

namespace
{
// The response written out term by term, each denominator in its stated order.
float referenceMagnitude(float freqHz, const Quillovar::FilterDisplayState& st)
{
  using C = std::complex<double>;
  constexpr double kPi = 3.141592653589793;
  const float f = freqHz >= 20.0f ? freqHz : 20.0f;
  // Both frequencies go through the same tangent, so their ratio is 1 at the cutoff at whatever
  // sample rate.
  const double wd = std::tan(static_cast<double>(f) * kPi / st.sampleRate);
  const double wc = std::tan(static_cast<double>(st.cutoffHz) * kPi / st.sampleRate);
  const C s(0.0 / wc, wd / wc);
  // Scaled in float before widening: the test compares for equality, so even the rounding of this
  // step counts.
  const float r = st.resonance * 0.01f;
  const double R = r;
  const C one(1.0, 0.0);
  C H = one;
  double g = 1.0;
  // The feedback is taken from the four-pole output h4 even when the two-pole output h2 is
  // returned.
  auto ladder = [&](double scale) {
    const C h1 = one / C(1.0 + scale * s.real(), scale * s.imag());
    const C h2 = h1 * h1;
    const C h4 = h2 * h2;
    const double k = (4.0 * R) * 0.99;
    return (st.fourPole ? h4 : h2) / C(k * h4.real() + 1.0, k * h4.imag());
  };
  // A two-pole low-pass with damping d; the four-pole form is its square, so a resonant peak is
  // squared as well.
  auto svf = [&](const C& x, double d) {
    const C x2 = x * x;
    C h = one / C(d * x.real() + x2.real() + 1.0, d * x.imag() + x2.imag());
    return st.fourPole ? h * h : h;
  };
  switch (st.model)
  {
  case 0:
    H = ladder(1.0);
    g = 1.0 + 0.05 * R;
    break;
  case 1:
    // 0.99f lies slightly above 0.99, so 2 * (1 - r) ends just under 0.02 and the max lifts it to
    // 0.02.
    H = svf(s, std::max(2.0 * (1.0 - static_cast<double>(std::min(r, 0.99f))), 0.02));
    g = 1.0 + 0.1 * R;
    break;
  case 2:
    H = ladder(0.92);
    g = 1.0 + 0.45 * R;
    break;
  case 3:
    // Dividing by 1.06 * wc puts the resonance where the warped frequency is 1.06 times the
    // cutoff's. The damping stops at about 0.01.
    H = svf(C(0.0, wd) / (1.06 * wc), 2.0 * (1.0 - static_cast<double>(std::min(r, 0.995f))));
    g = 1.15;
    break;
  default:
    break;
  }
  double m = std::hypot(g * H.real(), g * H.imag());
  if (m < 1e-5 || std::isnan(m))
    m = 1e-5;
  return static_cast<float>(m);
}
} // namespace

// The resonances 99, 99.4, 99.6 and 100 lie on both sides of the 0.99 and 0.995 caps. The sweep
// starts below the 20 Hz limit and, at the 22050 rate, runs past half the sample rate.
TEST(Response, EqualsTheFormulasWrittenOutTermByTerm)
{
  PlugPtr plug = makePlug();
  for (double rate : {22050.0, 44100.0, 96000.0})
    for (float cutoff : {20.0f, 250.0f, 1000.0f, 7919.0f, 20000.0f})
      for (float res : {0.0f, 12.3f, 50.0f, 99.0f, 99.4f, 99.6f, 100.0f})
        for (int model = -1; model <= 4; ++model)
          for (bool fourPole : {false, true})
          {
            const Quillovar::FilterDisplayState st{cutoff, res, model, fourPole, rate};
            for (float f = 10.0f; f < 24000.0f; f *= 1.037f)
              ASSERT_EQ(plug->getFilterMagnitudeAtFreq(f, st), referenceMagnitude(f, st))
                << "rate " << rate << " cutoff " << cutoff << " res " << res << " model " << model << " 4-pole "
                << fourPole << " f " << f;
          }
}

TEST(Response, BelowTwentyHertzIsAnsweredForTwentyHertz)
{
  PlugPtr plug = makePlug();
  for (int model = 0; model < kNumModels; ++model)
  {
    const auto s = at1k(model, true, 70.0f);
    EXPECT_EQ(plug->getFilterMagnitudeAtFreq(5.0f, s), plug->getFilterMagnitudeAtFreq(20.0f, s)) << model;
    EXPECT_EQ(plug->getFilterMagnitudeAtFreq(-100.0f, s), plug->getFilterMagnitudeAtFreq(20.0f, s)) << model;
  }
}

TEST(Response, NeverBelowTheFloorAndNeverNaN)
{
  PlugPtr plug = makePlug();
  for (int model = 0; model < kNumModels; ++model)
  {
    const auto s = at1k(model, true, 0.0f);
    // A NaN frequency must come back as the floor value, not as NaN.
    EXPECT_FLOAT_EQ(plug->getFilterMagnitudeAtFreq(std::numeric_limits<float>::quiet_NaN(), s), 1e-5f);
    for (float f = 20.0f; f < 22000.0f; f *= 1.1f)
    {
      const float m = plug->getFilterMagnitudeAtFreq(f, s);
      EXPECT_GE(m, 1e-5f);
      EXPECT_TRUE(std::isfinite(m)) << f;
    }
  }
}

TEST(Response, WaspPeaksAboveTheCutoffAtHighResonance)
{
  PlugPtr plug = makePlug();
  const auto s = at1k(kModelWasp, false, 100.0f);
  EXPECT_GT(plug->getFilterMagnitudeAtFreq(1060.0f, s), 5.0f * plug->getFilterMagnitudeAtFreq(1000.0f, s));
}

// No block is processed, so neither the new parameter values nor the 96000 rate may show up in the
// snapshot.
TEST(DisplayState, BeforeTheFirstChunkShowsTheConstructionValues)
{
  PlugPtr plug = makePlug(96000.0, 2, false);
  plug->GetParam(kCutoff)->Set(300.0);
  plug->GetParam(kModel)->Set(3.0);
  const auto s = plug->getFilterDisplayState();
  EXPECT_EQ(s.cutoffHz, 1000.0f);
  EXPECT_EQ(s.resonance, 50.0f);
  EXPECT_EQ(s.model, kModelMoog);
  EXPECT_FALSE(s.fourPole);
  EXPECT_EQ(s.sampleRate, 44100.0);
}

TEST(DisplayState, FollowsTheParametersOfTheLastChunkAndTheResetsRate)
{
  PlugPtr plug = makePlug(96000.0);
  plug->GetParam(kCutoff)->Set(523.5);
  plug->GetParam(kResonance)->Set(12.3);
  plug->GetParam(kModel)->Set(2.0);
  plug->GetParam(kPoles)->Set(1.0);
  double buf[2][64] = {};
  double* io[2] = {buf[0], buf[1]};
  // This call publishes the parameters; the snapshot read below reflects what this block used.
  plug->ProcessBlock(io, io, 64);
  const auto s = plug->getFilterDisplayState();
  EXPECT_EQ(s.cutoffHz, 523.5f);
  // 12.3 has no exact float form, so the expected value is narrowed the same way; 523.5 is exact.
  EXPECT_EQ(s.resonance, static_cast<float>(12.3));
  EXPECT_EQ(s.model, kModelProphet);
  EXPECT_TRUE(s.fourPole);
  EXPECT_EQ(s.sampleRate, 96000.0);
}

// Zero, negative, NaN and infinite rates are each replaced, as the response formula divides by the
// rate.
TEST(DisplayState, UnusableSampleRatesFallBackTo44100)
{
  for (double rate : {0.0, -48000.0, std::nan(""), std::numeric_limits<double>::infinity()})
  {
    PlugPtr plug = makePlug(rate);
    EXPECT_EQ(plug->getFilterDisplayState().sampleRate, 44100.0) << rate;
  }
}
