// The displayed filter settings and the closed-form response the editor draws.
#include "PluginFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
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

TEST_P(ResponseAtCutoff, MatchesTheModelsPrototypeAtTheCutoff)
{
  const CutoffCase c = GetParam();
  PlugPtr plug = makePlug();
  const float m = plug->getFilterMagnitudeAtFreq(1000.0f, at1k(c.model, c.fourPole, c.resonance));
  EXPECT_NEAR(m, c.expected, c.tolerance);
}

INSTANTIATE_TEST_SUITE_P(
  EveryModel, ResponseAtCutoff,
  ::testing::Values(CutoffCase{kModelMoog, true, 0.0f, 0.25, 1e-5}, CutoffCase{kModelMoog, true, 100.0f, 26.25, 1e-3},
                    CutoffCase{kModelMoog, false, 0.0f, 0.5, 1e-5}, CutoffCase{kModelMoog, false, 100.0f, 52.5, 2e-3},
                    CutoffCase{kModelSEM, false, 0.0f, 0.5, 1e-5}, CutoffCase{kModelSEM, false, 100.0f, 55.0, 2e-3},
                    CutoffCase{kModelSEM, true, 0.0f, 0.25, 1e-5},
                    CutoffCase{kModelProphet, false, 0.0f, 1.0 / (1.0 + 0.92 * 0.92), 1e-5},
                    CutoffCase{kModelWasp, false, 0.0f, 0.61, 0.01}, CutoffCase{kModelWasp, false, 100.0f, 10.4, 0.1},
                    CutoffCase{4, false, 50.0f, 1.0, 0.0}, CutoffCase{-1, true, 50.0f, 1.0, 0.0}));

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
  plug->ProcessBlock(io, io, 64);
  const auto s = plug->getFilterDisplayState();
  EXPECT_EQ(s.cutoffHz, 523.5f);
  EXPECT_EQ(s.resonance, static_cast<float>(12.3));
  EXPECT_EQ(s.model, kModelProphet);
  EXPECT_TRUE(s.fourPole);
  EXPECT_EQ(s.sampleRate, 96000.0);
}

TEST(DisplayState, UnusableSampleRatesFallBackTo44100)
{
  for (double rate : {0.0, -48000.0, std::nan(""), std::numeric_limits<double>::infinity()})
  {
    PlugPtr plug = makePlug(rate);
    EXPECT_EQ(plug->getFilterDisplayState().sampleRate, 44100.0) << rate;
  }
}
