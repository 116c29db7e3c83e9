/*
 * Checks table lookups for tanh, its derivative and exp against the standard functions, at the
 * ends of their ranges and for special inputs. The shared table from getLUT is the main subject; a
 * second one, built with another rule for its first segment, shows where the two rules differ. The
 * forms that look up several values at once must return the same bits as the single lookups, so a
 * caller can swap one for the other without changing a sample.
 */
#include "dsp/FastMathLUT.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

namespace
{
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

const FastMathLUT& writtenLUT()
{
  static const auto lut = std::make_unique<FastMathLUT>(FastMathLUT::Segment0Rule::kZeroBelow);
  return *lut;
}
} // namespace

TEST(FastMathLUT, TanhLookupHandlesZeroRangeEndsAndNaN)
{
  const FastMathLUT& lut = getLUT();
  // Below 16 as a double but exactly 16 once narrowed to float, so it passes a range check in
  // double and still lands on table position 8191.
  const double justBelow16 = std::nextafter(16.0, 0.0); // float32 value is 16
  struct Case { double x; double expected; };
  const Case cases[] = {{16.0, 1.0},   {1e6, 1.0},          {kInf, 1.0},           {-16.0, -1.0},
                        {-kInf, -1.0}, {justBelow16, 1.0},  {-justBelow16, -1.0},  {kNaN, 0.0}};
  for (const Case& c : cases)
    EXPECT_EQ(lut.tanhLookup(c.x), c.expected) << "x = " << c.x;
  // A plain comparison cannot tell -0.0 from 0.0, so the sign bit is checked separately: the
  // lookup of 0.0 yields -0.0.
  const double zero = lut.tanhLookup(0.0);
  EXPECT_EQ(zero, 0.0);
  EXPECT_TRUE(std::signbit(zero));
}

TEST(FastMathLUT, TanhLookupFollowsTanhAndIsOdd)
{
  const FastMathLUT& lut = getLUT();
  // One step is about 7.01 segments, so the samples creep through the fractions within a segment
  // instead of hitting the same one each time.
  for (double x = -15.9; x < 15.9; x += 0.0137)
  {
    EXPECT_NEAR(lut.tanhLookup(x), std::tanh(x), 2e-6) << "x = " << x;
    EXPECT_EQ(lut.tanhLookup(-x), -lut.tanhLookup(x));
  }
}

TEST(FastMathLUT, TanhLookupHitsTablePoints)
{
  const FastMathLUT& lut = getLUT();
  for (int k : {1, 2, 100, 4095, 8000, 8190})
  {
    const double x = 16.0 * k / 8191.0;
    EXPECT_NEAR(lut.tanhLookup(x), lut.mTanh[k], 1e-6) << "k = " << k;
  }
}

// The ratio is tested because an absolute tolerance would miss a wrong slope: at x = 1e-8 a slope
// of 0.5 is off by just 5e-9. The points all lie in segment 0, which ends at 16 / 8191 = 0.00195.
TEST(FastMathLUT, SmallSignalSlopeIsOneWithOddSegmentZero)
{
  for (double x : {1e-8, 1e-6, 1e-4, 1e-3, 1.5e-3})
  {
    EXPECT_NEAR(getLUT().tanhLookup(x) / x, 1.0, 1e-3) << "x = " << x;
    EXPECT_NEAR(getLUT().tanhLookup(-x) / -x, 1.0, 1e-3) << "x = " << x;
  }
}

TEST(FastMathLUT, WrittenSegmentZeroHalvesSmallSignals)
{
  // The older table rule: about 0.5 x below the first table point.
  for (double x : {1e-8, 1e-6, 1e-5})
    EXPECT_NEAR(writtenLUT().tanhLookup(x) / x, 0.5, 2e-2) << "x = " << x;
  // Beyond segment 0 both rules build the same table.
  for (double x : {0.01, 0.5, 3.0, 15.0})
    EXPECT_EQ(writtenLUT().tanhLookup(x), getLUT().tanhLookup(x));
}

TEST(FastMathLUT, SegmentsJoinTablePoints)
{
  const FastMathLUT& lut = getLUT();
  for (int i = 0; i < FastMathLUT::kPoints; ++i)
  {
    // Four cubic coefficients per segment. At fraction 0 only c[0] remains, at fraction 1 the
    // value is their sum, which has to meet the next table point or the curve would jump. The last
    // segment therefore needs an entry beyond the final point.
    const float* c = lut.mTanhCubic + 4 * i;
    EXPECT_FLOAT_EQ(c[0], lut.mTanh[i]);
    EXPECT_NEAR(c[0] + c[1] + c[2] + c[3], lut.mTanh[i + 1], 1e-6f) << "segment " << i;
  }
  EXPECT_EQ(lut.mTanh[8192], 1.0f);
  EXPECT_EQ(lut.mTanh[8193], 1.0f);
  EXPECT_EQ(lut.mSech2[8192], 0.0f);
  EXPECT_EQ(lut.mSech2[8193], 0.0f);
}

// Outside the range the slope is zero, in keeping with a tanh held at 1 or -1.
TEST(FastMathLUT, Sech2LookupIsEvenAndZeroOutsideRange)
{
  const FastMathLUT& lut = getLUT();
  EXPECT_EQ(lut.sech2Lookup(0.0), 1.0);
  for (double x : {16.0, -16.0, kInf, -kInf, kNaN})
    EXPECT_EQ(lut.sech2Lookup(x), 0.0) << "x = " << x;
  for (double x = 0.001; x < 15.9; x += 0.173)
  {
    EXPECT_EQ(lut.sech2Lookup(-x), lut.sech2Lookup(x));
    const double t = std::tanh(x);
    EXPECT_NEAR(lut.sech2Lookup(x), 1.0 - t * t, 2e-5) << "x = " << x;
  }
}

TEST(FastMathLUT, ExpLookupClampsAndInterpolates)
{
  const FastMathLUT& lut = getLUT();
  const double lo = lut.mExp[0];
  const double hi = lut.mExp[8191];
  EXPECT_NEAR(lo, std::exp(-2.0), 1e-7);
  EXPECT_NEAR(hi, std::exp(2.0), 1e-6);
  struct Case { double x; double expected; };
  // Zero falls midway between two points, (0 + 2) * 8191 / 4 = 4095.5, so the mean of entries 4095
  // and 4096 is expected. NaN gives 1, the value of exp(0).
  const Case cases[] = {{-2.0, lo}, {-5.0, lo}, {-kInf, lo}, {2.0, hi}, {7.0, hi}, {kInf, hi},
                        {std::nextafter(2.0, 0.0), hi}, {kNaN, 1.0},
                        {0.0, 0.5 * (static_cast<double>(lut.mExp[4095]) + lut.mExp[4096])}};
  for (const Case& c : cases)
    EXPECT_NEAR(lut.expLookup(c.x), c.expected, 1e-7) << "x = " << c.x;
  for (double x = -1.99; x < 1.99; x += 0.0731)
    EXPECT_NEAR(lut.expLookup(x), std::exp(x), 2e-6 * std::exp(x)) << "x = " << x;
}

TEST(FastMathLUT, VectorTruncationGivesTheIntegerPartOfEveryTablePosition)
{
  // Whole numbers and their neighbours, where truncation and rounding part, and the largest
  // positions the tables compute.
  std::vector<float> cases = {0.0f, 1e-30f, 0.25f, 0.5f, 0.75f, 8190.999f, 8191.0f, 16383.0f};
  for (float n : {1.0f, 2.0f, 3.0f, 511.0f, 4095.0f, 8190.0f})
    cases.insert(cases.end(), {n, std::nextafter(n, 0.0f), std::nextafter(n, 1e9f), n + 0.5f});
  // Just below 3, truncation gives 2 where rounding would give 3. Comparing bits also catches a
  // zero of the wrong sign.
  for (float f : cases)
    EXPECT_EQ(std::bit_cast<std::uint32_t>(truncInVectorUnit(f)),
              std::bit_cast<std::uint32_t>(static_cast<float>(static_cast<std::int32_t>(f))))
        << "f = " << f;
  // Every position a tanh read computes, sampled across the table.
  for (double x = 0.0; x < 16.0; x += 0.000731)
  {
    // The step in x moves the position by about 0.374, so every segment is sampled at least twice.
    const float f = static_cast<float>(x) * FastMathLUT::kTanhScale;
    ASSERT_EQ(truncInVectorUnit(f), static_cast<float>(static_cast<std::int32_t>(f))) << "f = " << f;
  }
}

TEST(FastMathLUT, TanhHybridWritesDerivativeOnEveryPath)
{
  struct Case { double x; double value; double deriv; };
  const Case cases[] = {{kNaN, 0.0, 0.0}, {20.0, 1.0, 0.0}, {-kInf, -1.0, 0.0}, {0.0, 0.0, 1.0}};
  for (const Case& c : cases)
  {
    // The preset 123 exposes a path that returns without writing the derivative.
    double d = 123.0;
    EXPECT_EQ(tanhHybrid(c.x, d), c.value) << "x = " << c.x;
    EXPECT_EQ(d, c.deriv) << "x = " << c.x;
  }
  double d = 0.0;
  EXPECT_EQ(tanhHybrid(0.7, d), getLUT().tanhLookup(0.7));
  EXPECT_EQ(d, getLUT().sech2Lookup(0.7));
}

TEST(FastMathLUT, EveryThreadSeesTheOneTable)
{
  std::vector<const FastMathLUT*> seen(8, nullptr);
  std::vector<std::thread> threads;
  // Each thread writes its own element, and the reads wait for the joins, so the test adds no data
  // race of its own.
  for (size_t i = 0; i < seen.size(); ++i)
    threads.emplace_back([&seen, i] { seen[i] = &getLUT(); });
  for (std::thread& t : threads)
    t.join();
  for (const FastMathLUT* p : seen)
    EXPECT_EQ(p, &getLUT());
}

TEST(FastMathLUT, SeveralLookupsAtOnceMatchTheSingleLookupsBitForBit)
{
  const FastMathLUT& lut = getLUT();
  // Bits are compared because NaN never equals itself, while -0.0 and 0.0 compare equal.
  auto same = [](double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); };
  auto check = [&](const double (&x)[4]) {
    double tanh4[4], exp4[4];
    lut.tanhLookup4(x, tanh4);
    lut.expLookup4(x, exp4);
    for (int j = 0; j < 4; ++j)
    {
      EXPECT_TRUE(same(tanh4[j], lut.tanhLookup(x[j]))) << "tanh, lane " << j << ", x = " << x[j];
      EXPECT_TRUE(same(exp4[j], lut.expLookup(x[j]))) << "exp, lane " << j << ", x = " << x[j];
    }
    for (int pair = 0; pair < 4; pair += 2)
    {
      qvdsp::Lane2d sech2;
      const qvdsp::Lane2d tanh2 = lut.tanhSech2Lookup2(qvdsp::Lane2d{x[pair], x[pair + 1]}, sech2);
      for (int j = 0; j < 2; ++j)
      {
        double s;
        const double t = lut.tanhSech2Lookup(x[pair + j], s);
        EXPECT_TRUE(same(tanh2[j], t)) << "tanh of a pair, lane " << pair + j << ", x = " << x[pair + j];
        EXPECT_TRUE(same(sech2[j], s)) << "sech2 of a pair, lane " << pair + j << ", x = " << x[pair + j];
      }
    }
  };
  // Both tables' ranges and beyond, at steps that land anywhere inside the segments.
  for (double x = -17.0; x < 17.0; x += 4 * 0.000731)
    check({x, x + 0.000731, -(x + 2 * 0.000731), x + 3 * 0.000731});
  // Each lane alone at a value that leaves a table, an end or a sign case, the others inside.
  const double specials[] = {0.0, -0.0, kNaN, kInf, -kInf, 16.0, -16.0, std::nextafter(16.0, 0.0), 2.0, -2.0,
                             std::nextafter(2.0, 0.0), std::nextafter(-2.0, 0.0), 2.0 - 1e-9, -2.0 + 1e-9,
                             std::numeric_limits<double>::denorm_min(), 1e300};
  // A lane on a special path must not disturb its neighbours, so each value visits all four lanes
  // while the others stay inside both tables. 2 - 1e-9 is inside the exp range as a double but
  // becomes 2 as a float.
  for (const double s : specials)
    for (int lane = 0; lane < 4; ++lane)
    {
      double x[4] = {0.3, -1.1, 1.7, -0.02};
      x[lane] = s;
      check(x);
    }
}
