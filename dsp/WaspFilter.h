#pragma once

#include "dsp/Lanes.h"
#include "dsp/NaNTolerantBounds.h"
#include "dsp/StateVariableModel.h"

#include <cmath>
#include <cstdint>

// "W-Filter": the state-variable stages of SEMFilter behind an asymmetric CMOS-style
// saturator with compression and sag; damping follows the resonance directly.
class WaspFilter
{
public:
  static constexpr qvdsp::AnalogDriftVoicing kDrift{
      .seed = 1632898422u,
      .refreshLimit = 510,
      .draws = 3,
      .walkAmp = 0.6,
      .walkRate = 5e-05,
      .jitter = 0.0};
  static constexpr qvdsp::SvfSetupVoicing kSetup{
      .biasDrive = 1.8,
      .biasScale = 0.12,
      .gainLevelA = 0.35,
      .gainLevelB = 0.12,
      .driftScale = 0.3,
      .mismatchScale = 0.9};
  static constexpr double kOddShare = 0.333333; // not one third

  // One oversampled sample; poles of 3 or more run two stages.
  double process(double x, double g, double res, int poles, double analog, double drift) noexcept
  {
    return process(getLUT(), x, g, res, poles, analog, drift);
  }
  // The same with an explicit table set.
  template <class Lut>
  double process(const Lut& lut, double x, double g, double res, int poles, double analog,
                 double drift) noexcept
  {
    WaspFilter* const lane[1] = {this};
    double y;
    processLanes<1>(lane, lut, &x, &g, &res, poles, analog, drift, &y);
    return y;
  }
  // N instances (N = 1 or 2) side by side, each lane exactly its own process(); a lane whose
  // tuning is negligible passes its input through. SkipZeroTerms = false: the full form at Analog 0.
  template <int N, bool SkipZeroTerms = true, class Lut>
  static void processLanes(WaspFilter* const* f, const Lut& lut, const double* x, const double* g,
                           const double* res, int poles, double analog, double drift, double* out) noexcept;

  // n samples of N instances with two stages (poles 3 or more), interleaved by sample (x[i N + c]),
  // drift one value per sample: exactly n calls of processLanes<N>, in less time.
  template <int N, class Lut>
  static void processTwoStageRun(WaspFilter* const* f, const Lut& lut, const double* x, const double* g,
                                 const double* res, int n, double analog, const double* drift,
                                 double* out) noexcept;

  // Stage saturator: 0.333333 T(3u) + b T(u^2), u = a x; writes d/dx into deriv.
  template <class Lut>
  [[gnu::always_inline]] static double cmosHybrid(const Lut& lut, double x, double a, double b,
                                                  double& deriv) noexcept
  {
    double value;
    cmosHybridLanes(lut, x, a, b, value, deriv);
    return value;
  }
  // The same for one lane (T double) or two (T qvdsp::Lane2d).
  template <class T, class Lut>
  [[gnu::always_inline]] static void cmosHybridLanes(const Lut& lut, const T& x, double a, double b, T& value,
                                                     T& deriv) noexcept
  {
    const T u = x * a;
    T t3, s3, t2, s2;
    tanhHybridLanes(lut, 3.0 * u, t3, s3);
    tanhHybridLanes(lut, u * u, t2, s2);
    deriv = a * (s3 + 2.0 * b * u * s2);
    value = kOddShare * t3 + b * t2;
  }
  static double cmosHybrid(double x, double a, double b, double& deriv) noexcept
  {
    return cmosHybrid(getLUT(), x, a, b, deriv);
  }

  // Back to the construction values, except the noise values.
  void reset() noexcept { qvdsp::resetKeepingNoise(*this); }

  double mLowState[2] = {0.0, 0.0};
  double mBandState[2] = {0.0, 0.0};
  double mHighGuess[2] = {0.0, 0.0};
  double mPrevStageOut[2] = {0.0, 0.0};
  double mDriftWalk[2] = {0.0, 0.0};
  double mMismatchExp[2] = {-0.08416606729850173, -0.03864647882059216};
  double mMismatchGain[2] = {-0.016947066877037287, -0.007188672563061118};
  std::uint32_t mNoiseSeed = kDrift.seed;
  std::int32_t mNoiseCounter = qvdsp::kNoiseCounterStart;
  double mNoise[2] = {0.0, 0.0};

  // The steps of one sample that qvdsp::svfTwoStageRun takes apart.
  static constexpr int kTwoStages = 4; // the poles that run two stages
  static constexpr double kBandShare = 0.022; // share of the band output in a stage's output, times A
  // The sample up to its first stage solve: drift, the stage calls, the input U and the stage gains.
  template <int N, bool ZeroA, class Lut>
  [[gnu::always_inline]] static void prepare(WaspFilter* const* f, const Lut& lut, const double* x, const double* g,
                                             const double* res, int poles, double A, double drift,
                                             qvdsp::SvfCall* call, double* U, double* gS0, double* gS1) noexcept;
  // The second stage's input from the first stage's result.
  template <bool ZeroA, class Lut>
  [[gnu::always_inline]] static double secondInput(const Lut& lut, const qvdsp::SvfStageResult& first, double U,
                                                   double A) noexcept
  {
    const double y = first.out;
    return ZeroA ? y
                 : y + (1.0 + 0.5 * std::fabs(y)) * (A * 0.65 * 0.08) * lut.tanhLookup(U * (1.0 + 1.5 * std::fabs(y)));
  }
  // The output from the last stage's result y, scaled by the stages' level.
  template <class Lut>
  [[gnu::always_inline]] static double output(const Lut& lut, double y, double A) noexcept
  {
    return lut.tanhLookup((1.0 + 0.7 * A * 0.14) * y) / (1.0 + 0.145 * A);
  }
  template <class Lut>
  [[gnu::always_inline]] static double output(const Lut& lut, const qvdsp::SvfStageResult& second, double A) noexcept
  {
    return output(lut, 0.7 * second.out, A);
  }

  // cmosHybrid, compressed by 1 + 0.8 A |value| and scaled by the stage's sag.
  struct Saturator
  {
    static double sag(const qvdsp::SvfCall& call, double prevOut) noexcept
    {
      return qvdsp::clampKeepNaN(1.0 - 0.15 * call.A * std::fabs(prevOut), 0.35, 1.0);
    }
    template <class Lut>
    [[gnu::always_inline]] static double apply(const Lut& lut, double x, const qvdsp::SvfCall& call, double sag,
                        double& deriv) noexcept
    {
      double value;
      applyLanes(lut, x, call, sag, value, deriv);
      return value;
    }
    // apply for one lane (T double) or two (T qvdsp::Lane2d) that share the call's drive and A.
    template <class T, class Lut>
    [[gnu::always_inline]] static void applyLanes(const Lut& lut, const T& x, const qvdsp::SvfCall& call,
                                                  const T& sag, T& value, T& deriv) noexcept
    {
      T cv, cd;
      cmosHybridLanes(lut, x, call.drive, call.even, cv, cd);
      const T f = sag / (1.0 + 0.8 * call.A * qvdsp::laneAbs(cv));
      deriv = cd * f;
      value = cv * f;
    }
    // With A a zero and no sag the compression factor is exactly 1 (cv is always finite).
    static bool isPlain(double sag) noexcept { return sag == 1.0; }
    template <class Lut>
    [[gnu::always_inline]] static double plain(const Lut& lut, double x, const qvdsp::SvfCall& call, double& deriv) noexcept
    {
      return cmosHybrid(lut, x, call.drive, call.even, deriv);
    }
  };

private:
  // ZeroA: the analog amount is a zero; P, beta and the second stage's offset are zero terms
  // (B = 1 exactly, the rest adds zeros).
  template <int N, bool ZeroA, class Lut>
  static void lanes(WaspFilter* const* f, const Lut& lut, const double* x, const double* g,
                    const double* res, int poles, double A, double drift, double* out) noexcept;
};

template <int N, bool SkipZeroTerms, class Lut>
[[gnu::always_inline]] inline void WaspFilter::processLanes(WaspFilter* const* f, const Lut& lut, const double* x,
                                                            const double* g, const double* res, int poles,
                                                            double analog, double drift, double* out) noexcept
{
  qvdsp::openLanes<N, SkipZeroTerms>(
    x, g, analog, out,
    [&](int c) { processLanes<1, SkipZeroTerms>(f + c, lut, x + c, g + c, res + c, poles, analog, drift, out + c); },
    [&](auto zeroA, double A) { lanes<N, decltype(zeroA)::value>(f, lut, x, g, res, poles, A, drift, out); });
}

template <int N, bool ZeroA, class Lut>
inline void WaspFilter::prepare(WaspFilter* const* f, const Lut& lut, const double* x, const double* g,
                                const double* res, int poles, double A, double drift, qvdsp::SvfCall* call,
                                double* U, double* gS0, double* gS1) noexcept
{
  using namespace qvdsp;
  double Gc[kLanes<N>];
  for (int c = 0; c < N; ++c)
  {
    WaspFilter& m = *f[c];
    advanceAnalogDrift<kSvfStages>(m, kDrift, A, drift);
    const double xin = x[c] + kDenormalGuard;
    const double G = g[c] / (g[c] + 1.0);
    Gc[c] = minOr(G, kSvfMaxWarpedGain);
    call[c] = {};
    call[c].k = 2.0 * (1.0 - minOr(res[c], 0.99));
    call[c].budget = kSvfMinBudget + (poles > 2 ? 1 : 0) + (res[c] > 0.75 ? 1 : 0) + (Gc[c] > 0.45 ? 1 : 0);
    U[c] = xin * (1.0 + 0.18 * res[c]) * (1.0 + 0.075 * A * (1.0 - Gc[c])) / (1.0 + 0.6 * res[c]) /
           (1.0 + 0.25 * res[c]);
    call[c].drive = 1.0 + 0.3 * A;
    call[c].even = 0.07 + 0.08 * A;
    call[c].blend = 0.065 * A;
    call[c].A = A;
  }
  svfSetup<N, ZeroA>(f, lut, kSetup, U, Gc, poles >= 3 ? 2 : 1, A, drift, call, gS0, gS1);
}

template <int N, bool ZeroA, class Lut>
inline void WaspFilter::lanes(WaspFilter* const* f, const Lut& lut, const double* x, const double* g,
                              const double* res, int poles, double A, double drift, double* out) noexcept
{
  using namespace qvdsp;
  SvfCall call[kLanes<N>];
  double U[kLanes<N>], gS0[kLanes<N>], gS1[kLanes<N>];
  prepare<N, ZeroA>(f, lut, x, g, res, poles, A, drift, call, U, gS0, gS1);

  SvfStageResult r[kLanes<N>];
  solveSvfStageLanes<N, ZeroA, Saturator>(f, lut, call, kBandShare, 0, U, gS0, r);
  double y[kLanes<N>];
  for (int c = 0; c < N; ++c)
    y[c] = r[c].out;
  if (poles >= 3)
  {
    double V[kLanes<N>];
    for (int c = 0; c < N; ++c)
      V[c] = secondInput<ZeroA>(lut, r[c], U[c], A);
    solveSvfStageLanes<N, ZeroA, Saturator>(f, lut, call, kBandShare, 1, V, gS1, r);
    for (int c = 0; c < N; ++c)
      y[c] = 0.7 * r[c].out;
  }
  for (int c = 0; c < N; ++c)
    out[c] = output(lut, y[c], A);
}

template <int N, class Lut>
inline void WaspFilter::processTwoStageRun(WaspFilter* const* f, const Lut& lut, const double* x, const double* g,
                                           const double* res, int n, double analog, const double* drift,
                                           double* out) noexcept
{
  qvdsp::processSvfTwoStageRun<N>(f, lut, x, g, res, n, analog, drift, out);
}
