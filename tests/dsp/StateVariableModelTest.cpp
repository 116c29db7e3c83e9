/*
 * Tests the saturator cmosHybrid on its own, then the two state-variable models that run one or
 * two stages. The saturator tests cover its value and the slope it returns through its last
 * argument. The model tests drive whole signals and look at the output or the stored stage state:
 * which stages run, how parameters are limited, and what happens with non-finite, very loud and
 * constant input. Comparisons between two objects are exact, as both must take the same arithmetic
 * path.
 */
#include "ModelHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace
{
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kOdd = 0.333333;
} // namespace

TEST(CmosHybrid, ZeroGivesZeroWithSlopeA)
{
  for (const auto& [a, b] : std::vector<std::pair<double, double>>{{1.0, 0.07}, {1.3, 0.15}, {1.15, 0.11}})
  {
    // The slope starts at -1.0, a value no check here accepts, so a call that leaves it unwritten
    // fails.
    double d = -1.0;
    EXPECT_EQ(WaspFilter::cmosHybrid(0.0, a, b, d), 0.0);
    EXPECT_NEAR(d, a, 1e-12) << "a = " << a;
  }
}

TEST(CmosHybrid, SaturatesAsymmetricallyWithFlatSlope)
{
  struct Case { double x; double a; double b; double value; };
  // Far from zero the odd part reaches plus or minus kOdd while the even part is +b on both sides:
  // with b = 0.07 the limits are 0.403333 and -0.263333.
  const Case cases[] = {{6.0, 1.0, 0.07, kOdd + 0.07},   {-6.0, 1.0, 0.07, -kOdd + 0.07},
                        {5.0, 1.3, 0.15, kOdd + 0.15},   {-5.0, 1.3, 0.15, -kOdd + 0.15},
                        {1e9, 1.0, 0.07, kOdd + 0.07},   {-1e9, 1.2, 0.1, -kOdd + 0.1}};
  for (const Case& c : cases)
  {
    double d = -1.0;
    EXPECT_NEAR(WaspFilter::cmosHybrid(c.x, c.a, c.b, d), c.value, 1e-12) << "x = " << c.x;
    // The slope must be exactly zero, not just small, once the input is this far out.
    EXPECT_EQ(d, 0.0) << "x = " << c.x;
  }
}

TEST(CmosHybrid, EvenTermAddsToBothSigns)
{
  const FastMathLUT& lut = getLUT();
  for (double x : {0.01, 0.2, 0.9, 2.5})
  {
    double d1, d2;
    const double a = 1.3, b = 0.15;
    // Adding the values at x and -x cancels the odd part and leaves twice the even part, b *
    // tanh(a * a * x * x).
    const double sum = WaspFilter::cmosHybrid(x, a, b, d1) + WaspFilter::cmosHybrid(-x, a, b, d2);
    EXPECT_NEAR(sum, 2.0 * b * lut.tanhLookup(a * a * x * x), 1e-12) << "x = " << x;
    EXPECT_GE(sum, 0.0);
    // The slope matches a finite difference of the value.
    const double h = 1e-4;
    double dd;
    const double fd = (WaspFilter::cmosHybrid(x + h, a, b, dd) - WaspFilter::cmosHybrid(x - h, a, b, dd)) / (2 * h);
    EXPECT_NEAR(d1, fd, 2e-3) << "x = " << x;
  }
}

template <class F>
class StateVariableModel : public ::testing::Test
{
};
using SvfModels = ::testing::Types<SEMFilter, WaspFilter>;
TYPED_TEST_SUITE(StateVariableModel, SvfModels);

TYPED_TEST(StateVariableModel, TwoPoleLeavesTheSecondStageAlone)
{
  auto f = std::make_unique<TypeParam>();
  // Four-pole running first fills the second stage with nonzero state; otherwise the equalities
  // below would merely compare untouched initial values.
  for (int i = 0; i < 800; ++i)
    runModel(*f, 0.5 * std::sin(0.03 * i), 0.2, 0.7, 4, 1.0, 1e-4);
  const TypeParam before = *f;
  for (int i = 0; i < 1500; ++i)
    runModel(*f, 0.5 * std::sin(0.03 * i), 0.2, 0.7, 2, 1.0, 1e-4);
  EXPECT_EQ(f->mLowState[1], before.mLowState[1]);
  EXPECT_EQ(f->mBandState[1], before.mBandState[1]);
  EXPECT_EQ(f->mHighGuess[1], before.mHighGuess[1]);
  EXPECT_EQ(f->mPrevStageOut[1], before.mPrevStageOut[1]);
  // The drift walk of the idle stage still advances in two-pole mode, unlike its signal state.
  EXPECT_NE(f->mDriftWalk[1], before.mDriftWalk[1]);
  EXPECT_NE(f->mLowState[0], before.mLowState[0]);
}

TYPED_TEST(StateVariableModel, NonFiniteInputsGiveFiniteOutputs)
{
  for (double bad : {kNaN, kInf, -kInf})
    for (double analog : {0.0, 1.0})
      for (int poles : {2, 4})
      {
        auto f = std::make_unique<TypeParam>();
        for (int i = 0; i < 50; ++i)
          runModel(*f, 0.4 * std::sin(0.1 * i), 0.2, 0.9, poles, analog, 1e-4);
        EXPECT_TRUE(std::isfinite(runModel(*f, bad, 0.2, 0.9, poles, analog, 1e-4))) << "x = " << bad;
        // These values carry into the next call, so one that stayed non-finite could spoil later
        // output. Both stages are checked even with two poles.
        for (int s = 0; s < 2; ++s)
        {
          EXPECT_TRUE(std::isfinite(f->mHighGuess[s]));
          EXPECT_TRUE(std::isfinite(f->mPrevStageOut[s]));
        }
        EXPECT_TRUE(std::isfinite(runModel(*f, 0.1, 0.2, 0.9, poles, analog, 1e-4)));
      }
}

TYPED_TEST(StateVariableModel, OutputIsBoundedForHotInputs)
{
  for (double analog : {0.0, 1.0})
    for (int poles : {2, 4})
    {
      auto f = std::make_unique<TypeParam>();
      for (int i = 0; i < 4000; ++i)
      {
        // Amplitude 40 with g = 10 and resonance 1.2 pushes the model deep into saturation, yet
        // the output must stay within 1 apart from rounding.
        const double y = runModel(*f, 40.0 * std::sin(0.02 * i), 10.0, 1.2, poles, analog, 2e-4);
        ASSERT_TRUE(std::isfinite(y));
        ASSERT_LE(std::fabs(y), 1.0 + 1e-6) << "sample " << i;
      }
    }
}

TEST(SEMFilter, QuBeyondTheClampBehavesAsTheClamp)
{
  struct Case { double q; double asQ; };
  // Q is limited to 0.5 through 50: 0.3 and 0.0 must act as 0.5, and 80 and 1e9 as 50. Exact
  // equality over 2000 samples means the raw value leaves no trace in the state.
  for (const Case c : {Case{0.3, 0.5}, Case{0.0, 0.5}, Case{80.0, 50.0}, Case{1e9, 50.0}})
    for (bool fourPole : {false, true})
    {
      auto a = std::make_unique<SEMFilter>();
      auto b = std::make_unique<SEMFilter>();
      for (int i = 0; i < 2000; ++i)
      {
        const double x = 0.5 * std::sin(0.021 * i);
        ASSERT_EQ(a->process(x, 0.3, c.q, fourPole, 0.6, 1e-4), b->process(x, 0.3, c.asQ, fourPole, 0.6, 1e-4))
            << "Q " << c.q << " sample " << i;
      }
    }
}

TEST(WaspFilter, PolesFromThreeRunTwoStages)
{
  // Each pair names a pole count and one that must behave the same: 3 and 9 run like 4, while 1
  // and -2 run like 2, so odd or out-of-range counts need no check by the caller.
  for (const auto& [asPoles, p] : std::vector<std::pair<int, int>>{{4, 3}, {4, 9}, {2, 1}, {2, -2}})
  {
    auto ref = std::make_unique<WaspFilter>();
    auto alt = std::make_unique<WaspFilter>();
    for (int i = 0; i < 2000; ++i)
    {
      const double x = 0.6 * std::sin(0.017 * i);
      ASSERT_EQ(ref->process(x, 0.25, 0.8, asPoles, 0.8, 1e-4), alt->process(x, 0.25, 0.8, p, 0.8, 1e-4))
          << "poles " << p << " sample " << i;
    }
  }
}

TYPED_TEST(StateVariableModel, ReachesTheInputLevelAtDcWithoutAnalog)
{
  // At DC the lowpass passes the input; the W-Filter's second stage is scaled by 0.7 and its
  // saturator carries a small even term, so only the S-Filter gets the tight bound.
  auto f = std::make_unique<TypeParam>();
  double y = 0.0;
  for (int i = 0; i < 20000; ++i)
    y = runModel(*f, 0.2, 0.2, 0.0, 2, 0.0);
  // The S-Filter's settled value still passes through the tanh table: its argument is 0.2 *
  // 1.00027 / 1.000375, about 0.19998, so the output ends slightly below the input level.
  if constexpr (std::is_same_v<TypeParam, SEMFilter>)
    EXPECT_NEAR(y, getLUT().tanhLookup(0.2 * (1 + 0.18 * 0.0015) / (1 + 0.25 * 0.0015)), 5e-3);
  else
    EXPECT_NEAR(y, 0.2, 0.05);
}
