// The crossfade's gains read from the curve of one sample rate.
#include "plugin/ModelFadeCurve.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace
{
bool sameBits(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }

// Every position of a fade from 0 in steps of `step`, as the engine walks it, with its step count.
template <class Visit>
void walkFade(double step, Visit&& visit)
{
  int steps = 0;
  for (double fade = 0.0; fade < 1.0; fade = advanceModelFade(fade, step), ++steps)
    visit(steps, fade);
}
} // namespace

TEST(ModelFadeCurve, GivesTheMathLibrarysGainsAtEveryStepOfTheFadeItWasBuiltFor)
{
  for (double rate : {22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 192000.0})
  {
    ModelFadeCurve curve;
    curve.build(modelFadeStep(rate));
    int held = 0;
    walkFade(modelFadeStep(rate), [&](int steps, double fade) {
      double out = -1.0, in = -1.0, outRef, inRef;
      ASSERT_TRUE(curve.gainsAt(steps, fade, out, in)) << rate << " step " << steps;
      modelFadeGains(fade, outRef, inRef);
      ASSERT_TRUE(sameBits(out, outRef) && sameBits(in, inRef)) << rate << " step " << steps;
      ++held;
    });
    // The fade lasts 10 ms of the oversampled rate.
    EXPECT_NEAR(held, kOversampleFactor * rate * kFadeSeconds, 1.0) << rate;
  }
}

TEST(ModelFadeCurve, RefusesWhatItDoesNotHold)
{
  ModelFadeCurve curve;
  double out = 7.0, in = 7.0;
  EXPECT_FALSE(curve.gainsAt(0, 0.0, out, in)) << "never built";

  curve.build(modelFadeStep(48000.0));
  // A fade of another rate: wherever the curve answers, the gains are the math library's.
  walkFade(modelFadeStep(44100.0), [&](int steps, double fade) {
    double outRef, inRef;
    modelFadeGains(fade, outRef, inRef);
    if (curve.gainsAt(steps, fade, out, in))
    {
      ASSERT_TRUE(sameBits(out, outRef) && sameBits(in, inRef)) << "step " << steps;
    }
  });
  out = in = 7.0;
  EXPECT_FALSE(curve.gainsAt(1, 0.5, out, in)) << "another position";
  EXPECT_FALSE(curve.gainsAt(-1, 0.0, out, in));
  EXPECT_FALSE(curve.gainsAt(5000, 1.0, out, in)) << "beyond the end";
  EXPECT_FALSE(curve.gainsAt(3, std::numeric_limits<double>::quiet_NaN(), out, in));
  EXPECT_EQ(out, 7.0);
  EXPECT_EQ(in, 7.0);
}

TEST(ModelFadeCurve, HoldsTheStartOfAFadeTooLongForIt)
{
  // 384 kHz: twice the steps the curve keeps; the rest of the fade comes from the math library.
  ModelFadeCurve curve;
  curve.build(modelFadeStep(384000.0));
  int held = 0, refused = 0;
  walkFade(modelFadeStep(384000.0), [&](int steps, double fade) {
    double out, in;
    (curve.gainsAt(steps, fade, out, in) ? held : refused) += 1;
  });
  EXPECT_EQ(held, ModelFadeCurve::kMaxSteps);
  EXPECT_GT(refused, 0);
  // A rebuild for another rate replaces the curve.
  curve.build(modelFadeStep(48000.0));
  double out, in;
  EXPECT_TRUE(curve.gainsAt(1, modelFadeStep(48000.0), out, in));
  EXPECT_FALSE(curve.gainsAt(1, modelFadeStep(384000.0), out, in));
}
