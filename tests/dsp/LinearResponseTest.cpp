#include "ModelHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <memory>

// Without Analog and at a small level the state-variable models are linear trapezoidal SVFs
// with stage gain G = g / (g + 1): their response must match the bilinear-transformed
// prototype 1 / (s^2 + k s + 1) with s = j tan(w / 2) / G.
namespace
{
constexpr int kSettle = 40000;
constexpr int kMeasure = 38400; // whole periods for the periods used below (96 and 384 samples etc.)

template <class F>
double measuredGain(double g, double Q_or_res, int poles, double w)
{
  auto f = std::make_unique<F>();
  const double amp = 1e-3;
  double si = 0.0, co = 0.0;
  for (int i = 0; i < kSettle + kMeasure; ++i)
  {
    double y;
    if constexpr (std::is_same_v<F, SEMFilter>)
      y = f->process(amp * std::sin(w * i), g, Q_or_res, poles > 2, 0.0, 0.0);
    else
      y = f->process(amp * std::sin(w * i), g, Q_or_res, poles, 0.0, 0.0);
    if (i >= kSettle)
    {
      si += y * std::sin(w * i);
      co += y * std::cos(w * i);
    }
  }
  return 2.0 / kMeasure * std::hypot(si, co) / amp;
}

struct Prototype
{
  double G;
  double k;
  std::complex<double> lp(double w) const
  {
    const std::complex<double> s(0.0, std::tan(w / 2.0) / G);
    return 1.0 / (s * s + k * s + 1.0);
  }
  std::complex<double> bp(double w) const
  {
    const std::complex<double> s(0.0, std::tan(w / 2.0) / G);
    return s / (s * s + k * s + 1.0);
  }
};

struct Case
{
  double g;
  double resArg; // Q for the S-Filter, res for the W-Filter
  int poles;
  double w;      // radians per sample; 2 pi / period
};

const double kTwoPi = 2.0 * M_PI;
const Case kCases[] = {{0.05, 0.5, 2, kTwoPi / 384}, {0.05, 2.0, 2, kTwoPi / 96},  {0.2, 2.0, 2, kTwoPi / 48},
                       {0.05, 0.7, 4, kTwoPi / 96},  {0.2, 1.5, 4, kTwoPi / 32}, {0.6, 0.9, 2, kTwoPi / 16}};
} // namespace

TEST(LinearResponse, SEMFilterMatchesTheTrapezoidalPrototype)
{
  for (const Case& c : kCases)
  {
    const double G = c.g / (c.g + 1.0);
    const Prototype p{G, 1.0 / c.resArg};
    const double q = c.resArg * 0.003;
    const double inputScale = (1.0 + 0.18 * q) / (1.0 + 0.25 * q);
    // Output: last stage's lowpass plus 0.08 of its bandpass; stages in series.
    std::complex<double> h = p.lp(c.w) + 0.08 * p.bp(c.w);
    if (c.poles > 2)
      h *= p.lp(c.w);
    const double expected = inputScale * std::abs(h);
    EXPECT_NEAR(20.0 * std::log10(measuredGain<SEMFilter>(c.g, c.resArg, c.poles, c.w) / expected), 0.0, 0.02)
        << "g " << c.g << " Q " << c.resArg << " poles " << c.poles << " w " << c.w;
  }
}

TEST(LinearResponse, WaspFilterMatchesTheTrapezoidalPrototype)
{
  for (const Case& c : kCases)
  {
    const double res = c.resArg > 0.99 ? 0.6 : c.resArg * 0.8; // map onto the W-Filter's range
    const double G = c.g / (c.g + 1.0);
    const Prototype p{G, 2.0 * (1.0 - res)};
    const double inputScale = (1.0 + 0.18 * res) / (1.0 + 0.6 * res) / (1.0 + 0.25 * res);
    // Saturator slope at 0 is 0.333333 * 3 = 0.999999 in both integrators; second stage x 0.7.
    const Prototype pSat{G * 0.999999, p.k};
    std::complex<double> h = pSat.lp(c.w);
    if (c.poles > 2)
      h *= 0.7 * pSat.lp(c.w);
    const double expected = inputScale * std::abs(h);
    EXPECT_NEAR(20.0 * std::log10(measuredGain<WaspFilter>(c.g, res, c.poles, c.w) / expected), 0.0, 0.02)
        << "g " << c.g << " res " << res << " poles " << c.poles << " w " << c.w;
  }
}
