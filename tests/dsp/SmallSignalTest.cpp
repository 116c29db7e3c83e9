/*
 * Measures a filter model's gain at its cutoff with a sine and checks that it hardly depends on
 * level while the signal is small. The measurement drops a settling phase, then correlates the
 * output with sine and cosine over whole periods. The same routine takes either the process-wide
 * table or one built with another rule for its lowest segment, which shows the effect of that
 * rule.
 */
#include "ModelHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace
{
constexpr double kRate = 192000.0;  // four times 48 kHz
constexpr double kCutoff = 2000.0;  // Hz; 96 samples per period
constexpr int kSettle = 24000;
constexpr int kMeasure = 24000;     // 250 whole periods

// Gain in dB of a new model at its cutoff, for a sine of the given amplitude.
template <class F>
double gainAtCutoffDb(const FastMathLUT& lut, double amplitude, double res, int poles, double analog)
{
  auto f = std::make_unique<F>();
  // The bilinear transform's prewarped gain: tan(pi / 96), about 0.0327.
  const double g = std::tan(M_PI * kCutoff / kRate);
  const double w = 2.0 * M_PI * kCutoff / kRate;
  double si = 0.0, co = 0.0;
  for (int i = 0; i < kSettle + kMeasure; ++i)
  {
    const double y = ModelHarness<F>::run(*f, lut, amplitude * std::sin(w * i), g, res, poles, analog, 0.0);
    if (i >= kSettle)
    {
      // Over whole periods a constant offset and the low harmonics cancel, leaving the
      // fundamental.
      si += y * std::sin(w * i);
      co += y * std::cos(w * i);
    }
  }
  // A sine of amplitude A sums to A * kMeasure / 2 against itself, hence the factor; hypot removes
  // the phase shift.
  const double outAmp = 2.0 / kMeasure * std::hypot(si, co);
  return 20.0 * std::log10(outAmp / amplitude);
}

const FastMathLUT& writtenLUT()
{
  static const auto lut = std::make_unique<FastMathLUT>(FastMathLUT::Segment0Rule::kZeroBelow);
  return *lut;
}
} // namespace

template <class F>
class SmallSignal : public ::testing::Test
{
};
using AllModels = ::testing::Types<MoogFilter, ProphetFilter, SEMFilter, WaspFilter>;
TYPED_TEST_SUITE(SmallSignal, AllModels);

TYPED_TEST(SmallSignal, QuietAndModerateSinesSeeTheSameGainAtCutoff)
{
  struct Case { double res; int poles; double analog; };
  for (const Case c : {Case{0.5, 4, 0.0}, Case{0.5, 2, 0.0}, Case{0.7, 4, 0.0}, Case{0.5, 4, 1.0}})
  {
    const double quiet = gainAtCutoffDb<TypeParam>(getLUT(), 1e-4, c.res, c.poles, c.analog);
    const double moderate = gainAtCutoffDb<TypeParam>(getLUT(), 1e-2, c.res, c.poles, c.analog);
    EXPECT_NEAR(quiet, moderate, 0.2) << "res " << c.res << " poles " << c.poles << " analog " << c.analog;
  }
}

TEST(SmallSignal, WrittenTableLosesTheQuietSignalInTheLadder)
{
  // The table with y(-1) = 0 halves signals below 16/8191: the M-Filter's cutoff gain collapses.
  const double quiet = gainAtCutoffDb<MoogFilter>(writtenLUT(), 1e-4, 0.5, 4, 0.0);
  // The limit 16/8191 is about 0.00195, so the 1e-4 sine lies wholly below it while the 1e-2 sine
  // peaks above.
  const double moderate = gainAtCutoffDb<MoogFilter>(writtenLUT(), 1e-2, 0.5, 4, 0.0);
  EXPECT_LT(quiet, moderate - 10.0);
}
