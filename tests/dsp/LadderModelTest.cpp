/*
 * Checks the two ladder filters through process, first against fixed reference numbers, then for
 * properties: settling level, output bound, pole selection, feedback strength and recovery from
 * non-finite input. The reference runs pass in a table built here, while the other tests leave the
 * table to the filter. A filter carries state between calls, so each comparison starts from new
 * instances and feeds them in order.
 */
#include "ModelHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Built on the first call and kept for the whole run. The reference outputs hold for this segment
// rule, so they are not checked with getLUT().
const FastMathLUT& writtenLUT()
{
  static const auto lut = std::make_unique<FastMathLUT>(FastMathLUT::Segment0Rule::kZeroBelow);
  return *lut;
}

struct ReferenceRun
{
  std::string model;
  double analog;
  double res;
  int poles;
  // Needs at least one entry: the largest key, read through rbegin, sets how many calls are made.
  std::map<int, double> expected; // call number -> output
};

// x = 0.5, g = 0.1, drift = 0 on every call of a new instance; table built with y(-1) = 0.
const std::vector<ReferenceRun> kReferenceRuns = {
    {"Moog", 0.0, 0.0, 4, {{1, 8.36959e-06}, {10, 0.0564369}, {200, 0.462115}}},
    {"Moog", 0.0, 0.5, 4, {{1, 8.21257e-06}, {10, 0.0549999}, {100, 0.188216}}},
    {"Moog", 0.0, 0.0, 2, {{1, 0.00344494}}},
    {"Moog", 1.0, 0.5, 4, {{1, 1.35342e-05}, {10, 0.0964518}, {100, 0.217613}}},
    {"Prophet", 0.0, 0.0, 4, {{1, 8.36959e-06}, {10, 0.0564369}, {200, 0.462115}}},
    {"Prophet", 0.0, 0.0, 2, {{1, 0.00344494}}},
    {"Prophet", 0.0, 0.5, 4, {{1, 8.21256e-06}, {10, 0.0549907}, {100, 0.185694}}},
    {"Prophet", 1.0, 0.5, 4, {{1, 4.62717e-06}, {10, 0.047913}, {100, 0.220154}}},
};

// Makes every call up to the last listed one, since the state has to build up, but keeps just the
// listed outputs. Keys {1, 10, 100} mean 100 calls and three results.
template <class F>
std::map<int, double> runReference(const ReferenceRun& run)
{
  auto f = std::make_unique<F>();
  std::map<int, double> got;
  const int last = run.expected.rbegin()->first;
  for (int call = 1; call <= last; ++call)
  {
    const double y = f->process(writtenLUT(), 0.5, 0.1, run.res, run.poles, run.analog, 0.0);
    if (run.expected.count(call))
      got[call] = y;
  }
  return got;
}

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
} // namespace

TEST(LadderModel, ReferenceRunsWithTheWrittenTable)
{
  for (const ReferenceRun& run : kReferenceRuns)
  {
    const std::map<int, double> got =
        run.model == "Moog" ? runReference<MoogFilter>(run) : runReference<ProphetFilter>(run);
    for (const auto& [call, expected] : run.expected)
    {
      // Six significant digits: relative for the tiny first outputs, else about 1e-6.
      const double tol = std::fabs(expected) < 1e-3 ? std::fabs(expected) * 1e-5 : 1e-6;
      // An expected 8.36959e-06 is allowed an error of about 8.4e-11, while 0.0564369 is allowed
      // 1e-6.
      EXPECT_NEAR(got.at(call), expected, tol)
          << run.model << " analog " << run.analog << " res " << run.res << " poles " << run.poles
          << " call " << call;
    }
  }
}

template <class F>
class LadderModel : public ::testing::Test
{
};
using Ladders = ::testing::Types<MoogFilter, ProphetFilter>;
TYPED_TEST_SUITE(LadderModel, Ladders);

// Any poles value below 3 is the 2-pole setting and any value above 2 the 4-pole one.
TYPED_TEST(LadderModel, PolesSelectTwoOrFourStages)
{
  // Outputs must be equal, not merely near, so each alternative value gets its own new pair fed
  // with the same samples.
  for (const auto& [asPoles, others] : std::vector<std::pair<int, std::vector<int>>>{{2, {-1, 0, 1}}, {4, {3, 5, 8}}})
    for (int p : others)
    {
      auto ref = std::make_unique<TypeParam>();
      auto alt = std::make_unique<TypeParam>();
      for (int i = 0; i < 3000; ++i)
      {
        const double x = 0.6 * std::sin(0.013 * i);
        ASSERT_EQ(ref->process(x, 0.3, 0.8, asPoles, 0.7, 1e-4), alt->process(x, 0.3, 0.8, p, 0.7, 1e-4))
            << "poles " << p << " sample " << i;
      }
    }
}

TYPED_TEST(LadderModel, ReachesTheInputLevelAtDcWithoutResonance)
{
  for (int poles : {2, 4})
  {
    auto f = std::make_unique<TypeParam>();
    double y = 0.0;
    for (int i = 0; i < 5000; ++i)
      y = f->process(0.3, 0.2, 0.0, poles, 0.0, 0.0);
    // Without resonance the stages settle at the input, but the output still passes a final tanh,
    // so the target is tanh(0.3), about 0.291.
    EXPECT_NEAR(y, getLUT().tanhLookup(0.3), 2e-3) << "poles " << poles;
  }
}

TYPED_TEST(LadderModel, NonFiniteInputsGiveFiniteOutputsAndState)
{
  for (double bad : {kNaN, kInf, -kInf})
    for (double analog : {0.0, 1.0})
      for (int poles : {2, 4})
      {
        // Fifty ordinary calls come first, so the bad input meets a filter with signal in its
        // state.
        auto f = std::make_unique<TypeParam>();
        for (int i = 0; i < 50; ++i)
          f->process(0.4 * std::sin(0.1 * i), 0.2, 0.9, poles, analog, 1e-4);
        const double y = f->process(bad, 0.2, 0.9, poles, analog, 1e-4);
        EXPECT_TRUE(std::isfinite(y)) << "x = " << bad;
        for (int i = 0; i < 4; ++i)
        {
          EXPECT_TRUE(std::isfinite(f->mState[i]));
          EXPECT_TRUE(std::isfinite(f->mStageOut[i]));
          EXPECT_TRUE(std::isfinite(f->mPrevStageOut[i]));
        }
        EXPECT_TRUE(std::isfinite(f->process(0.1, 0.2, 0.9, poles, analog, 1e-4)));
      }
}

TYPED_TEST(LadderModel, OutputIsBoundedForHotInputs)
{
  for (double analog : {0.0, 1.0})
  {
    auto f = std::make_unique<TypeParam>();
    // The last step is a tanh divided by (1 + 0.15 A), which limits the output to 1 at A = 0 and
    // to about 0.87 at A = 1.
    const double bound = 1.0 / (1.0 + 0.15 * qvdsp::analogAmount(analog));
    for (int i = 0; i < 4000; ++i)
    {
      const double y = f->process(40.0 * std::sin(0.02 * i), 10.0, 1.0, 4, analog, 2e-4);
      ASSERT_LE(std::fabs(y), bound * (1.0 + 1e-6)) << "sample " << i;
    }
  }
}

TEST(LadderModel, ProphetFeedbackDoesNotFallWithTuning)
{
  // At high tuning the M-Filter's feedback shrinks by (1 - 0.15 G); the P-Filter's does not,
  // so with no analog and no offsets it resonates harder at the same res.
  auto moog = std::make_unique<MoogFilter>();
  auto prophet = std::make_unique<ProphetFilter>();
  // Here g = 1.5 gives G = 0.6, so the loop gain is 4 x 0.7 x 0.91 = 2.548 for the M-Filter
  // against 2.8 for the P-Filter. The sums collect the energy of each ringing.
  double sumM = 0.0, sumP = 0.0;
  for (int i = 0; i < 20000; ++i)
  {
    const double x = i == 0 ? 0.5 : 0.0;
    const double m = moog->process(x, 1.5, 0.7, 4, 0.0, 0.0);
    const double p = prophet->process(x, 1.5, 0.7, 4, 0.0, 0.0);
    if (i > 10)
    {
      sumM += m * m;
      sumP += p * p;
    }
  }
  EXPECT_GT(sumP, sumM * 1.01);
}
