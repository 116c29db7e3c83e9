/*
 * Steps freshly built filter models with a small sine and compares their noise, gain jitter and
 * drift walk with values worked out here from a separate copy of the random generator. One typed
 * fixture runs the same tests on four models. Refreshes are counted in processed samples since
 * construction or reset, so the exact number of step calls before an assertion matters. The last
 * test checks the curve that scales the analog amount.
 */
#include "ModelHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace
{
// Generator draws from a seed, as the hardware-free reference of the noise sequence.
std::vector<double> lcgDraws(std::uint32_t seed, int count, std::uint32_t* lastState = nullptr)
{
  std::vector<double> v;
  std::uint32_t s = seed;
  for (int i = 0; i < count; ++i)
  {
    // Unsigned arithmetic wraps modulo 2^32. The next line maps the state to -1 up to but not
    // including 1: a state of 3221225472 gives 2 * 0.75 - 1 = 0.5.
    s = static_cast<std::uint32_t>(s * 1664525u + 1013904223u);
    v.push_back(2.0 * (s / 4294967296.0) - 1.0);
  }
  // The end state seeds the next batch, so two calls can continue one sequence.
  if (lastState)
    *lastState = s;
  return v;
}

struct NoiseExpectation
{
  std::uint32_t seed;
  // Numbers consumed by one refresh. This can exceed the lanes: the Wasp entry lists two lane
  // values but three draws.
  int draws;
  std::vector<double> lanesAbout; // first refresh, to two decimals
  double fifthAbout;              // ladder models: the jitter draw
};

// Declared without a body, so a model added to AllModels without a specialisation fails to build
// instead of being compared with empty values.
template <class F>
NoiseExpectation expectation();
template <> NoiseExpectation expectation<MoogFilter>() { return {2834298220u, 5, {-0.22, -0.14, -0.34, 0.35}, -0.07}; }
template <> NoiseExpectation expectation<ProphetFilter>() { return {71843515u, 5, {-0.27, 0.18, 0.71, 0.01}, 0.94}; }
template <> NoiseExpectation expectation<SEMFilter>() { return {2113828416u, 2, {0.14, 0.04}, 0.0}; }
template <> NoiseExpectation expectation<WaspFilter>() { return {1632898422u, 3, {0.97, -0.43}, 0.0}; }

constexpr double kG = 0.1;
} // namespace

template <class F>
class AnalogDrift : public ::testing::Test
{
protected:
  using H = ModelHarness<F>;
  std::unique_ptr<F> fresh() { return std::make_unique<F>(); }
  double step(F& f, int i, double analog = 1.0, double drift = 0.0)
  {
    return runModel(f, 0.3 * std::sin(0.05 * i), kG, 0.6, 4, analog, drift);
  }
};

using AllModels = ::testing::Types<MoogFilter, ProphetFilter, SEMFilter, WaspFilter>;
TYPED_TEST_SUITE(AnalogDrift, AllModels);

// With these tunings the output is the input plus 1e-30 and no field moves. The offset shows only
// at x = 0; at 0.25 or -3 it is lost in rounding.
TYPED_TEST(AnalogDrift, TinyTuningPassesInputAndChangesNothing)
{
  auto f = this->fresh();
  for (int i = 0; i < 700; ++i)
    this->step(*f, i);
  const TypeParam before = *f;
  for (double g : {0.0, 5e-11, 9.99e-11, -1.0})
    for (double x : {0.0, 0.25, -3.0})
    {
      EXPECT_EQ(runModel(*f, x, g, 0.5, 4, 1.0, 0.1), x + 1e-30) << "g = " << g << " x = " << x;
      EXPECT_EQ(runModel(*f, x, g, 0.5, 2, 0.0, 0.0), x + 1e-30);
    }
  EXPECT_TRUE(sameFields(*f, before));
}

TYPED_TEST(AnalogDrift, RefreshTimingAndDrawnValues)
{
  using H = typename TestFixture::H;
  const NoiseExpectation ex = expectation<TypeParam>();
  std::uint32_t state1 = 0, state2 = 0;
  const std::vector<double> first = lcgDraws(ex.seed, ex.draws, &state1);
  const std::vector<double> second = lcgDraws(state1, ex.draws, &state2);

  auto f = this->fresh();
  // The counter starts at 16 but returns to 0 after a refresh, so the first interval has its own
  // length. Until it ends the noise is exactly zero.
  for (int call = 1; call < H::kFirstRefresh; ++call)
  {
    this->step(*f, call);
    ASSERT_EQ(f->mNoiseCounter, 16 + call);
    for (int i = 0; i < H::kLanes; ++i)
      ASSERT_EQ(f->mNoise[i], 0.0) << "call " << call;
  }
  this->step(*f, H::kFirstRefresh);
  EXPECT_EQ(f->mNoiseCounter, 0);
  // Equal states show that exactly ex.draws numbers were taken, including a draw that reaches no
  // lane.
  EXPECT_EQ(f->mNoiseSeed, state1);
  for (int i = 0; i < H::kLanes; ++i)
  {
    EXPECT_EQ(f->mNoise[i], first[static_cast<size_t>(i)]);
    // The listed values are rounded to two decimals, an error of up to 0.005, hence this
    // tolerance.
    EXPECT_NEAR(f->mNoise[i], ex.lanesAbout[static_cast<size_t>(i)], 0.006);
  }
  if constexpr (hasGainJitter<TypeParam>)
  {
    EXPECT_NEAR(first[4], ex.fifthAbout, 0.006);
    EXPECT_NEAR(f->mGainJitter, 1.0 + TypeParam::kDrift.jitter * first[4] * 1.0, 1e-15);
  }

  const TypeParam held = *f;
  for (int call = 1; call < H::kRefreshPeriod; ++call)
    this->step(*f, call);
  for (int i = 0; i < H::kLanes; ++i)
    EXPECT_EQ(f->mNoise[i], held.mNoise[i]);
  this->step(*f, 0);
  EXPECT_EQ(f->mNoiseCounter, 0) << "second refresh at call " << H::kFirstRefresh + H::kRefreshPeriod;
  EXPECT_EQ(f->mNoiseSeed, state2);
  for (int i = 0; i < H::kLanes; ++i)
    EXPECT_EQ(f->mNoise[i], second[static_cast<size_t>(i)]);
}

// Calls with zero tuning return before the counter moves, so 100 of them do not bring the first
// refresh closer.
TYPED_TEST(AnalogDrift, EarlyReturnsDoNotCountTowardsTheRefresh)
{
  using H = typename TestFixture::H;
  auto f = this->fresh();
  for (int i = 0; i < 100; ++i)
    runModel(*f, 0.2, 0.0, 0.5, 4, 1.0);
  for (int call = 1; call < H::kFirstRefresh; ++call)
    this->step(*f, call);
  EXPECT_EQ(f->mNoise[0], 0.0);
  this->step(*f, H::kFirstRefresh);
  EXPECT_EQ(f->mNoiseCounter, 0);
  EXPECT_NE(f->mNoise[0], 0.0);
}

TYPED_TEST(AnalogDrift, JitterFollowsTheAnalogAmount)
{
  if constexpr (hasGainJitter<TypeParam>)
  {
    using H = typename TestFixture::H;
    const NoiseExpectation ex = expectation<TypeParam>();
    const double fifth = lcgDraws(ex.seed, 5)[4];
    struct Case { double analog; double A; };
    const Case cases[] = {{-0.5, 0.0}, {0.0, 0.0}, {0.5, 1.3 * 0.5 * (0.45 + 0.55 * 0.5)}, {0.9, 1.0}, {3.0, 1.0}};
    for (const Case& c : cases)
    {
      auto f = this->fresh();
      for (int call = 1; call <= H::kFirstRefresh; ++call)
        this->step(*f, call, c.analog);
      EXPECT_NEAR(f->mGainJitter, 1.0 + TypeParam::kDrift.jitter * fifth * c.A, 1e-15) << "analog " << c.analog;
      if (c.A == 0.0)
      {
        EXPECT_EQ(f->mGainJitter, 1.0);
      }
    }
  }
}

TYPED_TEST(AnalogDrift, WalkRelaxesTowardsTheEngineDriftWithoutAnalog)
{
  const double drift = 0.0002;
  const double rate = TypeParam::kDrift.walkRate;
  auto f = this->fresh();
  for (int n = 1; n <= 300; ++n)
    this->step(*f, n, 0.0, drift);
  // Each step closes the share rate of the distance to 0.15 * drift, here 3e-5, so (1 - rate)^300
  // of the distance from zero remains.
  const double expected = 0.15 * drift * (1.0 - std::pow(1.0 - rate, 300));
  for (int i = 0; i < ModelHarness<TypeParam>::kLanes; ++i)
    EXPECT_NEAR(f->mDriftWalk[i], expected, 1e-15);
}

// Reset restores the seed and counter but leaves the last noise and jitter standing. The expected
// model is therefore a new one with just those kept fields copied in.
TYPED_TEST(AnalogDrift, ResetKeepsOnlyTheNoiseAndJitter)
{
  using H = typename TestFixture::H;
  auto f = this->fresh();
  auto reference = this->fresh();
  for (int call = 1; call <= H::kFirstRefresh; ++call)
    this->step(*reference, call);
  const TypeParam afterFirstRefresh = *reference;

  for (int call = 1; call <= 1300; ++call)
    this->step(*f, call);
  const TypeParam used = *f;
  f->reset();
  TypeParam expected;
  copyKeptByReset(expected, used);
  EXPECT_TRUE(sameFields(*f, expected));
  for (int i = 0; i < H::kLanes; ++i)
    EXPECT_NE(f->mNoise[i], 0.0);

  // The first refresh after reset repeats the draws that followed construction.
  for (int call = 1; call <= H::kFirstRefresh; ++call)
    this->step(*f, call);
  for (int i = 0; i < H::kLanes; ++i)
    EXPECT_EQ(f->mNoise[i], afterFirstRefresh.mNoise[i]);
  EXPECT_EQ(f->mNoiseSeed, afterFirstRefresh.mNoiseSeed);
}

// Interleaved calls would expose a generator shared by the instances, since each would then
// receive only part of the sequence.
TYPED_TEST(AnalogDrift, TwoChannelInstancesDrawAlike)
{
  auto a = this->fresh();
  auto b = this->fresh();
  for (int call = 1; call <= 2000; ++call)
    ASSERT_EQ(this->step(*a, call), this->step(*b, call)) << "call " << call;
  EXPECT_TRUE(sameFields(*a, *b));
}

TEST(AnalogAmount, RisesToOneAndClamps)
{
  // At 0.84 the curve gives 1.3 * 0.84 * 0.912 = 0.9959, still below 1; at 0.85 it gives 1.0138
  // and is held at 1.
  struct Case { double analog; double A; };
  const Case cases[] = {{-1.0, 0.0}, {0.0, 0.0}, {0.5, 0.47125}, {0.84, 1.3 * 0.84 * (0.45 + 0.55 * 0.84)},
                        {0.85, 1.0}, {1.0, 1.0}, {2.0, 1.0}};
  for (const Case& c : cases)
    EXPECT_NEAR(qvdsp::analogAmount(c.analog), c.A, 1e-15) << "analog " << c.analog;
  EXPECT_LT(qvdsp::analogAmount(0.84), 1.0);
}
