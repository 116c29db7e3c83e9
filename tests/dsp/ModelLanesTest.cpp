// The side-by-side form of each model against the same model run alone (outputs and every field
// bit for bit), and the Analog 0 shortcuts against the full form (outputs bit for bit, fields as
// numbers), on hostile input.
#include "ModelHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace
{
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

bool sameBits(double a, double b)
{
  return (std::isnan(a) && std::isnan(b)) || std::memcmp(&a, &b, sizeof a) == 0;
}

// Whether eq holds for every double-sized word of the two models.
template <class F, class Eq>
bool everyWord(const F& a, const F& b, Eq eq)
{
  static_assert(sizeof(F) % sizeof(double) == 0);
  const auto* pa = reinterpret_cast<const unsigned char*>(&a);
  const auto* pb = reinterpret_cast<const unsigned char*>(&b);
  for (size_t w = 0; w < sizeof(F); w += sizeof(double))
  {
    double da, db;
    std::memcpy(&da, pa + w, sizeof da);
    std::memcpy(&db, pb + w, sizeof db);
    if (!eq(da, db))
      return false;
  }
  return true;
}

// Every field bit for bit; two NaNs count as equal whatever their payload.
template <class F>
bool sameState(const F& a, const F& b)
{
  return everyWord(a, b, sameBits);
}

// Every field equal as a number: a zero's sign may differ where the shortcuts add a zero, and
// never shows in an output (the lookups treat both zeros alike); the generator state exactly.
template <class F>
bool sameValues(const F& a, const F& b)
{
  return everyWord(a, b, [](double da, double db) { return da == db || (std::isnan(da) && std::isnan(db)); }) &&
         a.mNoiseSeed == b.mNoiseSeed && a.mNoiseCounter == b.mNoiseCounter;
}

// How each model is called alone, side by side, and in its full form at Analog 0.
template <class F>
struct Lanes
{
  static double single(F& f, double x, double g, double r, int poles, double analog, double drift)
  {
    return f.process(getLUT(), x, g, r, poles, analog, drift);
  }
  static void pair(F* const* f, const double* x, const double* g, const double* r, int poles, double analog,
                   double drift, double* y)
  {
    F::template processLanes<2>(f, getLUT(), x, g, r, poles, analog, drift, y);
  }
  static double full(F& f, double x, double g, double r, int poles, double analog, double drift)
  {
    F* const lane[1] = {&f};
    double y;
    qvdsp::processLadderLanes<1, false>(lane, getLUT(), &x, &g, &r, poles, analog, drift, &y);
    return y;
  }
};

// The S-Filter takes a quality: from r as the engine maps it, or r itself where r is hostile.
double semQ(double r) { return r >= 0.0 && r <= 1.0 ? 1.0 / std::max(2.0 * (1.0 - std::min(r, 0.99)), 0.02) : r; }

template <>
struct Lanes<SEMFilter>
{
  static double single(SEMFilter& f, double x, double g, double r, int poles, double analog, double drift)
  {
    return f.process(getLUT(), x, g, semQ(r), poles > 2, analog, drift);
  }
  static void pair(SEMFilter* const* f, const double* x, const double* g, const double* r, int poles, double analog,
                   double drift, double* y)
  {
    const double Q[2] = {semQ(r[0]), semQ(r[1])};
    SEMFilter::processLanes<2>(f, getLUT(), x, g, Q, poles > 2, analog, drift, y);
  }
  static double full(SEMFilter& f, double x, double g, double r, int poles, double analog, double drift)
  {
    SEMFilter* const lane[1] = {&f};
    const double Q = semQ(r);
    double y;
    SEMFilter::processLanes<1, false>(lane, getLUT(), &x, &g, &Q, poles > 2, analog, drift, &y);
    return y;
  }
};

template <>
struct Lanes<WaspFilter>
{
  static double single(WaspFilter& f, double x, double g, double r, int poles, double analog, double drift)
  {
    return f.process(getLUT(), x, g, r, poles, analog, drift);
  }
  static void pair(WaspFilter* const* f, const double* x, const double* g, const double* r, int poles, double analog,
                   double drift, double* y)
  {
    WaspFilter::processLanes<2>(f, getLUT(), x, g, r, poles, analog, drift, y);
  }
  static double full(WaspFilter& f, double x, double g, double r, int poles, double analog, double drift)
  {
    WaspFilter* const lane[1] = {&f};
    double y;
    WaspFilter::processLanes<1, false>(lane, getLUT(), &x, &g, &r, poles, analog, drift, &y);
    return y;
  }
};

// One call's settings per lane, from a script that visits the corners: signed zeros, a zero
// input (after the denormal guard), non-finite and huge values, negligible tuning on one lane,
// budgets apart, Analog 0 of both signs, pole changes and drift.
struct Call
{
  double x[2], g[2], r[2];
  int poles;
  double analog, drift;
};

Call scriptedCall(int i, std::mt19937& rng)
{
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  const double specials[] = {0.0, -0.0, -qvdsp::kDenormalGuard, 5e-324, -4e-310, 1e300, -1e300, kInf, -kInf, kNaN};
  Call c{};
  const int phase = (i / 400) % 6;
  for (int l = 0; l < 2; ++l)
  {
    c.x[l] = 0.7 * std::sin(0.013 * i * (l + 1)) + 0.2 * u(rng);
    if (phase == 1)
      c.x[l] = -qvdsp::kDenormalGuard; // silence: every stage argument is a zero
    if (phase == 2 && (i + l) % 5 == 0)
      c.x[l] = specials[static_cast<size_t>(i / 5 + l) % std::size(specials)];
    c.g[l] = 0.03 + 0.5 * (0.5 + 0.5 * std::sin(0.002 * i + l));
    if (phase == 3 && (i + 3 * l) % 7 == 0)
      c.g[l] = 1e-11; // this lane passes its input through
    c.r[l] = 0.5 + 0.45 * std::sin(0.007 * i + 2.0 * l);
    if (phase == 5 && (i + l) % 11 == 0)
      c.r[l] = (i / 11) % 2 ? -7.0 : 60.0; // outside the range the engine passes
  }
  c.poles = (i / 37) % 2 ? 2 : 4;
  const double analogs[] = {0.0, -0.0, 0.35, 1.0};
  c.analog = analogs[(i / 150) % 4];
  c.drift = phase == 4 ? 2e-4 * std::sin(0.01 * i) : 0.0;
  return c;
}

template <class F>
class ModelLanes : public ::testing::Test
{
};
using Models = ::testing::Types<MoogFilter, ProphetFilter, SEMFilter, WaspFilter>;
TYPED_TEST_SUITE(ModelLanes, Models);
} // namespace

TYPED_TEST(ModelLanes, SideBySideEqualsEachLaneAlone)
{
  using F = TypeParam;
  auto alone = std::make_unique<F[]>(2);
  auto paired = std::make_unique<F[]>(2);
  F* const lanes[2] = {&paired[0], &paired[1]};
  std::mt19937 rng(5);
  for (int i = 0; i < 6000; ++i)
  {
    const Call c = scriptedCall(i, rng);
    if constexpr (requires { alone[0].mPrevStageOut; })
      if (i % 600 == 100) // an infinite level in one lane, at Analog 0: an offset behind it is NaN
      {
        const int l = (i / 600) % 2;
        const int k = (i / 1200) % ModelHarness<F>::kLanes;
        paired[l].mPrevStageOut[k] = alone[l].mPrevStageOut[k] = (i / 600) % 3 ? kInf : -kInf;
      }
    double y[2];
    Lanes<F>::pair(lanes, c.x, c.g, c.r, c.poles, c.analog, c.drift, y);
    for (int l = 0; l < 2; ++l)
    {
      const double want = Lanes<F>::single(alone[l], c.x[l], c.g[l], c.r[l], c.poles, c.analog, c.drift);
      ASSERT_TRUE(sameBits(y[l], want)) << "call " << i << " lane " << l << ": " << y[l] << " vs " << want;
      ASSERT_TRUE(sameState(paired[l], alone[l])) << "call " << i << " lane " << l;
    }
  }
}

TYPED_TEST(ModelLanes, AnalogZeroShortcutsEqualTheFullForm)
{
  using F = TypeParam;
  auto quick = std::make_unique<F>();
  auto full = std::make_unique<F>();
  std::mt19937 rng(9);
  for (int i = 0; i < 6000; ++i)
  {
    Call c = scriptedCall(i, rng);
    c.analog = i % 2 ? 0.0 : -0.0;
    if ((i / 1000) % 2) // a walk left over from Analog, and drift the models still see
      c.drift = 3e-4 * std::sin(0.003 * i);
    if (i == 2000) // a walk that has not decayed yet
      for (int k = 0; k < ModelHarness<F>::kLanes; ++k)
        quick->mDriftWalk[k] = full->mDriftWalk[k] = 1e-4 * (k - 1.5);
    if (i % 1500 == 700) // an infinite level: the offset behind it is NaN, its stage argument finite
    {
      const int k = (i / 1500) % ModelHarness<F>::kLanes;
      quick->mPrevStageOut[k] = full->mPrevStageOut[k] = (i % 2 ? kInf : -kInf);
    }
    const double a = Lanes<F>::single(*quick, c.x[0], c.g[0], c.r[0], c.poles, c.analog, c.drift);
    const double b = Lanes<F>::full(*full, c.x[0], c.g[0], c.r[0], c.poles, c.analog, c.drift);
    ASSERT_TRUE(sameBits(a, b)) << "call " << i << ": " << a << " vs " << b;
    ASSERT_TRUE(sameValues(*quick, *full)) << "call " << i;
  }
}

// The engine passes drift +0 at Analog 0, where the product A x depth x sine may be -0.
TYPED_TEST(ModelLanes, AtAnalogZeroTheSignOfAZeroDriftChangesNothing)
{
  using F = TypeParam;
  auto plus = std::make_unique<F>();
  auto minus = std::make_unique<F>();
  std::mt19937 rng(13);
  for (int i = 0; i < 3000; ++i)
  {
    const Call c = scriptedCall(i, rng);
    const double a = Lanes<F>::single(*plus, c.x[0], c.g[0], c.r[0], c.poles, 0.0, 0.0);
    const double b = Lanes<F>::single(*minus, c.x[0], c.g[0], c.r[0], c.poles, 0.0, -0.0);
    ASSERT_TRUE(sameBits(a, b)) << "call " << i;
    ASSERT_TRUE(sameValues(*plus, *minus)) << "call " << i;
  }
}

// The Analog 0 shortcuts leave the sign of some zeros open: the lookups must not see it.
TEST(ModelLanesTables, LookupsGiveTheSameForBothZeros)
{
  const FastMathLUT& lut = getLUT();
  double d0, d1;
  EXPECT_TRUE(sameBits(lut.tanhLookup(0.0), lut.tanhLookup(-0.0)));
  EXPECT_TRUE(sameBits(lut.sech2Lookup(0.0), lut.sech2Lookup(-0.0)));
  EXPECT_TRUE(sameBits(lut.expLookup(0.0), lut.expLookup(-0.0)));
  EXPECT_TRUE(sameBits(tanhHybrid(lut, 0.0, d0), tanhHybrid(lut, -0.0, d1)));
  EXPECT_TRUE(sameBits(d0, d1));
}

namespace
{
// The two-stage models one sample at a time and over a run, from the scripted r.
template <class F>
struct TwoStages
{
  template <int N>
  static void sample(F* const* f, const double* x, const double* g, const double* r, double analog, double drift,
                     double* y)
  {
    F::template processLanes<N>(f, getLUT(), x, g, r, 4, analog, drift, y);
  }
  template <int N>
  static void run(F* const* f, const double* x, const double* g, const double* r, int n, double analog,
                  const double* drift, double* y)
  {
    F::template processTwoStageRun<N>(f, getLUT(), x, g, r, n, analog, drift, y);
  }
};

template <>
struct TwoStages<SEMFilter>
{
  template <int N>
  static void sample(SEMFilter* const* f, const double* x, const double* g, const double* r, double analog,
                     double drift, double* y)
  {
    double Q[N];
    for (int l = 0; l < N; ++l)
      Q[l] = semQ(r[l]);
    SEMFilter::processLanes<N>(f, getLUT(), x, g, Q, true, analog, drift, y);
  }
  template <int N>
  static void run(SEMFilter* const* f, const double* x, const double* g, const double* r, int n, double analog,
                  const double* drift, double* y)
  {
    std::vector<double> Q(static_cast<size_t>(n * N));
    for (int k = 0; k < n * N; ++k)
      Q[static_cast<size_t>(k)] = semQ(r[k]);
    SEMFilter::processTwoStageRun<N>(f, getLUT(), x, g, Q.data(), n, analog, drift, y);
  }
};

template <class F>
class TwoStageRuns : public ::testing::Test
{
};
using TwoStageModels = ::testing::Types<SEMFilter, WaspFilter>;
TYPED_TEST_SUITE(TwoStageRuns, TwoStageModels);

// N lanes through the run form and one sample at a time, runs of every length from 1 to 70.
template <class F, int N>
void expectRunsEqualSamples()
{
  constexpr int kLongest = 70;
  auto oneByOne = std::make_unique<F[]>(N);
  auto inRuns = std::make_unique<F[]>(N);
  F* single[N];
  F* run[N];
  for (int l = 0; l < N; ++l)
  {
    single[l] = &oneByOne[l];
    run[l] = &inRuns[l];
  }
  std::mt19937 rng(17);
  int i = 0;
  for (int length = 1; i < 6000; length = length % kLongest + 1)
  {
    double x[N * kLongest], g[N * kLongest], r[N * kLongest], drift[kLongest], want[N * kLongest], got[N * kLongest];
    double analog = 0.0;
    for (int j = 0; j < length; ++j, ++i)
    {
      const Call c = scriptedCall(i, rng);
      if (j == 0)
        analog = c.analog; // one amount per run, as the engine passes it
      for (int l = 0; l < N; ++l)
      {
        x[j * N + l] = c.x[l];
        g[j * N + l] = c.g[l];
        r[j * N + l] = c.r[l];
      }
      drift[j] = c.drift;
    }
    for (int j = 0; j < length; ++j)
      TwoStages<F>::template sample<N>(single, x + j * N, g + j * N, r + j * N, analog, drift[j], want + j * N);
    TwoStages<F>::template run<N>(run, x, g, r, length, analog, drift, got);
    for (int k = 0; k < length * N; ++k)
      ASSERT_TRUE(sameBits(got[k], want[k])) << N << " lanes, run of " << length << " ending at call " << i
                                             << ", sample " << k / N << ": " << got[k] << " vs " << want[k];
    for (int l = 0; l < N; ++l)
      ASSERT_TRUE(sameState(inRuns[l], oneByOne[l])) << N << " lanes, run ending at call " << i;
  }
}
} // namespace

// The two stages over a run of samples, each sample's second stage beside the next sample's first,
// against the same samples one call at a time: outputs and every field bit for bit, for one lane
// and two, on the scripted corners (a negligible tuning on one lane, non-finite input, resonance
// out of range) at each Analog amount.
TYPED_TEST(TwoStageRuns, ARunEqualsOneSampleAtATime)
{
  expectRunsEqualSamples<TypeParam, 1>();
  expectRunsEqualSamples<TypeParam, 2>();
}
