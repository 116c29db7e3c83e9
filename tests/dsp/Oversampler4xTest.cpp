/*
 * Checks a 33-tap FIR resampler that turns n host samples into 4n and back: its taps first, then
 * impulse, constant and sine responses, then how it handles history. Both directions carry history
 * per channel from call to call, so several tests feed two objects the same signal along different
 * routes and demand equal results. Where one object processes data in both directions, up runs on
 * channel 0 and down on channel 1. The last test compares each direction with a plain reference
 * that computes the whole convolution.
 */
#include "dsp/Oversampler4x.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <memory>
#include <random>
#include <vector>

namespace
{
constexpr double kTol = 1e-12;

std::unique_ptr<Oversampler4x> makeOs() { return std::make_unique<Oversampler4x>(); }

std::vector<double> noise(int n, unsigned seed)
{
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> d(-1.0, 1.0);
  std::vector<double> v(static_cast<size_t>(n));
  for (double& x : v)
    x = d(rng);
  return v;
}
} // namespace

TEST(Oversampler4x, TapsAreSymmetricWithUnitDcGain)
{
  auto os = makeOs();
  double sum = 0.0;
  for (int k = 0; k < Oversampler4x::kTaps; ++k)
  {
    // Exact symmetry about tap 16 gives a delay of 16 oversampled samples per direction, which the
    // round-trip test builds on.
    EXPECT_EQ(os->mCoeffs[k], os->mCoeffs[32 - k]);
    sum += os->mCoeffs[k];
  }
  EXPECT_NEAR(sum, 1.0, kTol);
  EXPECT_EQ(os->mCoeffs[0], 0.0);
  EXPECT_LT(os->mCoeffs[16], 0.25);
  EXPECT_GT(os->mCoeffs[16], 0.24);
  // Zeros of the ideal quarter-band lowpass survive the window.
  for (int k : {4, 8, 12, 20, 24, 28})
    EXPECT_NEAR(os->mCoeffs[k], 0.0, 1e-17) << "tap " << k;
}

TEST(Oversampler4x, ImpulseResponsesOfBothDirections)
{
  auto os = makeOs();
  // The -1.0 fill makes an unwritten sample fail, since the expected tail after j = 32 is zero.
  std::vector<double> in(16, 0.0), up(64, -1.0);
  in[0] = 1.0;
  os->up4x(in.data(), up.data(), 16, 0);
  for (int j = 0; j < 64; ++j)
    EXPECT_NEAR(up[j], j <= 32 ? 4.0 * os->mCoeffs[j] : 0.0, kTol) << "j = " << j;

  std::vector<double> in4(64, 0.0), down(16, -1.0);
  in4[0] = 1.0;
  // The impulse is the first of its group of four, the one an output lines up with, so output i
  // reads tap 4 * i: output 4 gets the centre tap 16 and output 8 the last tap, 32.
  os->down4x(in4.data(), down.data(), 16, 1);
  for (int i = 0; i < 16; ++i)
    EXPECT_NEAR(down[i], i <= 8 ? os->mCoeffs[4 * i] : 0.0, kTol) << "i = " << i;
  EXPECT_NEAR(down[4], os->mCoeffs[16], kTol);
}

TEST(Oversampler4x, ConstantInputSettles)
{
  auto os = makeOs();
  const double c = 0.3;
  std::vector<double> in(32, c), up(128);
  os->up4x(in.data(), up.data(), 32, 0);
  // From j = 32 the window holds no start-up zeros: phase 0 uses taps 0, 4, ... 32, nine host
  // samples back to in[0].
  for (int j = 32; j < 128; ++j)
  {
    const int p = j % 4;
    double phaseSum = 0.0;
    for (int k = p; k < 33; k += 4)
      phaseSum += os->mCoeffs[k];
    // Each output phase sees its own quarter of the taps. Those four sums are only nearly 1/4, so
    // a constant comes out with a small ripple of period four, bounded by the next check.
    EXPECT_NEAR(up[j], c * 4.0 * phaseSum, 1e-12) << "j = " << j;
    EXPECT_NEAR(up[j], c, c * 2e-4);
  }
  std::vector<double> in4(128, c), down(32);
  os->down4x(in4.data(), down.data(), 32, 1);
  for (int i = 8; i < 32; ++i)
    EXPECT_NEAR(down[i], c, 1e-12);
}

TEST(Oversampler4x, RoundTripDelaysByEightHostSamples)
{
  auto up = makeOs();
  auto down = makeOs();
  const int n = 512;
  std::vector<double> in(n), mid(4 * n), out(n);
  for (int i = 0; i < n; ++i)
    in[i] = std::sin(2.0 * M_PI * 1000.0 * i / 48000.0);
  up->up4x(in.data(), mid.data(), n, 0);
  down->down4x(mid.data(), out.data(), n, 0);
  // Each direction delays by 16 oversampled samples, together 32, which is 8 host samples.
  // Comparison starts at 64, well after the start-up transient.
  for (int i = 64; i < n; ++i)
    EXPECT_NEAR(out[i], in[i - 8], 2e-3) << "i = " << i;

  std::vector<double> imp(32, 0.0), mid2(128), out2(32);
  imp[0] = 1.0;
  up->reset();
  down->reset();
  up->up4x(imp.data(), mid2.data(), 32, 1);
  down->down4x(mid2.data(), out2.data(), 32, 1);
  int peak = 0;
  for (int i = 1; i < 32; ++i)
    if (std::fabs(out2[i]) > std::fabs(out2[peak]))
      peak = i;
  EXPECT_EQ(peak, 8);
}

TEST(Oversampler4x, SplitCallsEqualOneCall)
{
  const int total = 3000;
  const std::vector<double> in = noise(total, 7);
  std::vector<double> in4 = noise(4 * total, 8);
  for (int splitSeed : {1, 2, 3})
  {
    auto a = makeOs();
    auto b = makeOs();
    std::vector<double> upA(4 * total), upB(4 * total), downA(total), downB(total);
    for (int pos = 0; pos < total;)
    {
      const int n = std::min(kMaxChunkSize, total - pos);
      a->up4x(in.data() + pos, upA.data() + 4 * pos, n, 0);
      a->down4x(in4.data() + 4 * pos, downA.data() + pos, n, 1);
      pos += n;
    }
    std::mt19937 rng(static_cast<unsigned>(splitSeed));
    // Seed 1 draws at most 7 host samples, less than the filter's memory of 8, so history has to
    // survive across several calls. A draw of 0 makes an empty call, leaves pos alone and the loop
    // draws again.
    std::uniform_int_distribution<int> len(0, splitSeed == 1 ? 7 : kMaxChunkSize);
    for (int pos = 0; pos < total;)
    {
      const int n = std::min(len(rng), total - pos);
      b->up4x(in.data() + pos, upB.data() + 4 * pos, n, 0);
      b->down4x(in4.data() + 4 * pos, downB.data() + pos, n, 1);
      pos += n;
    }
    EXPECT_EQ(upA, upB) << "split " << splitSeed;
    EXPECT_EQ(downA, downB) << "split " << splitSeed;
  }
}

TEST(Oversampler4x, ChannelsAreIndependentAndResetEqualsNew)
{
  const std::vector<double> x = noise(64, 3);
  auto used = makeOs();
  std::vector<double> junk(256), ref(256), got(256);
  used->up4x(x.data(), junk.data(), 64, 1);  // history only on channel 1

  auto fresh = makeOs();
  fresh->up4x(x.data(), ref.data(), 64, 0);
  used->up4x(x.data(), got.data(), 64, 0);
  EXPECT_EQ(got, ref) << "channel 0 must not see channel 1's history";

  used->reset();
  auto fresh2 = makeOs();
  fresh2->up4x(x.data(), ref.data(), 64, 1);
  // Channel 1 holds 64 samples of history from the first call, so a match with a new object shows
  // that reset cleared it.
  used->up4x(x.data(), got.data(), 64, 1);
  EXPECT_EQ(got, ref);
}

TEST(Oversampler4x, EmptyCallWritesNothingAndKeepsHistory)
{
  const std::vector<double> x = noise(16, 5);
  auto a = makeOs();
  auto b = makeOs();
  std::vector<double> outA(64), outB(64), sentinel(4, 42.0);
  a->up4x(x.data(), outA.data(), 8, 0);
  b->up4x(x.data(), outB.data(), 8, 0);
  b->up4x(x.data(), sentinel.data(), 0, 0);
  b->down4x(x.data(), sentinel.data(), 0, 0);
  EXPECT_EQ(sentinel, std::vector<double>(4, 42.0));
  // The second half depends on the history of the first, so equal outputs show that the empty
  // calls between them did not shift it.
  a->up4x(x.data() + 8, outA.data(), 8, 0);
  b->up4x(x.data() + 8, outB.data(), 8, 0);
  EXPECT_EQ(outA, outB);
}

namespace
{
// The full 33-tap sums over a zero-stuffed signal, products added in tap order.
struct FullSumOversampler
{
  std::vector<double> upLine = std::vector<double>(33, 0.0);   // newest first
  std::vector<double> downLine = std::vector<double>(33, 0.0); // newest first
  double push(std::vector<double>& line, const double* h, double x)
  {
    line.insert(line.begin(), x);
    line.pop_back();
    // Starting from +0.0 and adding in tap order fixes both the rounding and the sign of a zero
    // sum, which the bitwise comparison sees.
    double acc = 0.0;
    for (int k = 0; k < 33; ++k)
      acc += h[k] * line[static_cast<size_t>(k)];
    return acc;
  }
};

bool sameBits(double a, double b)
{
  // NaNs match whatever their payload. Other values must agree in every bit, so 0.0 and -0.0
  // differ here although == calls them equal.
  return (std::isnan(a) && std::isnan(b)) || std::memcmp(&a, &b, sizeof a) == 0;
}
} // namespace

TEST(Oversampler4x, BothDirectionsEqualTheFullSumsBitForBitOnHostileInput)
{
  const int total = 2500;
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  const double specials[] = {0.0, -0.0, 4e-320, -4e-320, 1e300, -1e300, INFINITY, -INFINITY, NAN};
  std::vector<double> in(total), in4(4 * total);
  auto fill = [&](std::vector<double>& v) {
    for (size_t i = 0; i < v.size(); ++i)
    {
      // Segments of 200 samples cycle through noise, signed zeros, subnormals and noise with a
      // special at multiples of 37. Index 629 is 17 * 37 in segment 3, and 17 % 9 = 8 picks NAN.
      const size_t seg = (i / 200) % 4;
      v[i] = seg == 0 ? u(rng) : (seg == 1 ? (u(rng) < 0.0 ? -0.0 : 0.0) : (seg == 2 ? u(rng) * 1e-310 : u(rng)));
      if (seg == 3 && i % 37 == 0)
        v[i] = specials[(i / 37) % std::size(specials)];
    }
  };
  fill(in);
  fill(in4);
  for (int i = 0; i < 40; ++i) // a silent start of negative zeros
    in[static_cast<size_t>(i)] = -0.0;

  auto os = makeOs();
  FullSumOversampler ref;
  std::uniform_int_distribution<int> len(0, 40);
  for (int pos = 0; pos < total;)
  {
    const int n = std::min(pos < 1000 ? len(rng) : kMaxChunkSize, total - pos);
    std::vector<double> up(4 * static_cast<size_t>(n)), down(static_cast<size_t>(n));
    os->up4x(in.data() + pos, up.data(), n, 0);
    os->down4x(in4.data() + 4 * pos, down.data(), n, 1);
    for (int i = 0; i < n; ++i)
    {
      for (int p = 0; p < 4; ++p)
      {
        // The host sample enters at phase 0 and zeros at the other three; the factor 4 makes up
        // for them. Tap 0 is exactly zero, so an infinity arriving there yields NaN in the
        // reference, and up4x must not drop that product.
        const double expected = 4.0 * ref.push(ref.upLine, os->mCoeffs, p == 0 ? in[pos + i] : 0.0);
        ASSERT_TRUE(sameBits(up[4 * i + p], expected)) << "up sample " << 4 * (pos + i) + p;
      }
      double expected = 0.0;
      for (int p = 0; p < 4; ++p) // decimation phase 0: the output sees the first of the four
      {
        const double sum = ref.push(ref.downLine, os->mCoeffs, in4[4 * (pos + i) + p]);
        if (p == 0)
          expected = sum;
      }
      ASSERT_TRUE(sameBits(down[i], expected)) << "down sample " << pos + i;
    }
    pos += n;
  }
}
