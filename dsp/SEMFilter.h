#pragma once

#include "dsp/Lanes.h"
#include "dsp/NaNTolerantBounds.h"
#include "dsp/StateVariableModel.h"

#include <cmath>
#include <cstdint>

// "S-Filter": one channel of a nonlinear state-variable lowpass, one stage or two in series.
class SEMFilter
{
public:
  static constexpr qvdsp::AnalogDriftVoicing kDrift{
      .seed = 2113828416u,
      .refreshLimit = 382,
      .draws = 2,
      .walkAmp = 0.5,
      .walkRate = 5e-05,
      .jitter = 0.0};
  static constexpr qvdsp::SvfSetupVoicing kSetup{
      .biasDrive = 1.2,
      .biasScale = 0.075,
      .gainLevelA = 0.4025,
      .gainLevelB = 0.08,
      .driftScale = 0.2,
      .mismatchScale = 1.61};

  // One oversampled sample; Q is each stage's quality (damping 1/Q), fourPole runs two stages.
  double process(double x, double g, double Q, bool fourPole, double analog, double drift) noexcept
  {
    return process(getLUT(), x, g, Q, fourPole, analog, drift);
  }
  // The same with an explicit table set.
  template <class Lut>
  double process(const Lut& lut, double x, double g, double Q, bool fourPole, double analog,
                 double drift) noexcept
  {
    SEMFilter* const lane[1] = {this};
    double y;
    processLanes<1>(lane, lut, &x, &g, &Q, fourPole, analog, drift, &y);
    return y;
  }
  // N instances (N = 1 or 2) side by side, each lane exactly its own process(); a lane whose
  // tuning is negligible passes its input through. SkipZeroTerms = false: the full form at Analog 0.
  template <int N, bool SkipZeroTerms = true, class Lut>
  static void processLanes(SEMFilter* const* f, const Lut& lut, const double* x, const double* g,
                           const double* Q, bool fourPole, double analog, double drift, double* out) noexcept;

  // n samples of N instances with two stages, interleaved by sample (x[i N + c]), drift one value
  // per sample: exactly n calls of processLanes<N>, in less time.
  template <int N, class Lut>
  static void processTwoStageRun(SEMFilter* const* f, const Lut& lut, const double* x, const double* g,
                                 const double* Q, int n, double analog, const double* drift, double* out) noexcept
  {
    qvdsp::processSvfTwoStageRun<N>(f, lut, x, g, Q, n, analog, drift, out);
  }

  // Back to the construction values, except the noise values.
  void reset() noexcept { qvdsp::resetKeepingNoise(*this); }

  double mLowState[2] = {0.0, 0.0};
  double mBandState[2] = {0.0, 0.0};
  double mHighGuess[2] = {0.0, 0.0};
  double mPrevStageOut[2] = {0.0, 0.0};
  double mDriftWalk[2] = {0.0, 0.0};
  double mMismatchExp[2] = {-0.025450001601129774, -0.036458321865648034};
  double mMismatchGain[2] = {0.017746064784005283, -0.0004701581597328186};
  std::uint32_t mNoiseSeed = kDrift.seed;
  std::int32_t mNoiseCounter = qvdsp::kNoiseCounterStart;
  double mNoise[2] = {0.0, 0.0};

  // The steps of one sample that qvdsp::svfTwoStageRun takes apart.
  static constexpr bool kTwoStages = true; // the fourPole that runs two stages
  static constexpr double kBandShare = 0.028; // share of the band output in a stage's output, times A
  // The sample up to its first stage solve: drift, the stage calls, the input U and the stage gains.
  template <int N, bool ZeroA, class Lut>
  [[gnu::always_inline]] static void prepare(SEMFilter* const* f, const Lut& lut, const double* x, const double* g,
                                             const double* Q, bool fourPole, double A, double drift,
                                             qvdsp::SvfCall* call, double* U, double* gS0, double* gS1) noexcept;
  // The second stage's input from the first stage's result.
  template <bool ZeroA, class Lut>
  [[gnu::always_inline]] static double secondInput(const Lut& lut, const qvdsp::SvfStageResult& first, double U,
                                                   double A) noexcept
  {
    const double y = first.out;
    return ZeroA ? y
                 : y + (1.0 + 0.35 * std::fabs(y)) * (A * 0.7475 * 0.055) *
                           lut.tanhLookup(U * (1.0 + 1.2 * std::fabs(y)));
  }
  // The output from the last stage's result.
  template <class Lut>
  [[gnu::always_inline]] static double output(const Lut& lut, const qvdsp::SvfStageResult& last, double A) noexcept
  {
    return lut.tanhLookup((1.0 + A * 0.483 * 0.1265) * (last.out + 0.08 * last.band)) / (1.0 + 0.135 * A);
  }

  // The plain table tanh in front of each integrator.
  struct Saturator
  {
    static double sag(const qvdsp::SvfCall&, double) noexcept { return 1.0; }
    static bool isPlain(double) noexcept { return true; }
    template <class Lut>
    static double apply(const Lut& lut, double x, const qvdsp::SvfCall&, double,
                        double& deriv) noexcept
    {
      return tanhHybrid(lut, x, deriv);
    }
    template <class Lut>
    static double plain(const Lut& lut, double x, const qvdsp::SvfCall&, double& deriv) noexcept
    {
      return tanhHybrid(lut, x, deriv);
    }
  };

private:
  // ZeroA: the analog amount is a zero; P, beta and the second stage's offset are zero terms
  // (B = 1 exactly, the rest adds zeros).
  template <int N, bool ZeroA, class Lut>
  static void lanes(SEMFilter* const* f, const Lut& lut, const double* x, const double* g,
                    const double* Q, bool fourPole, double A, double drift, double* out) noexcept;
};

template <int N, bool SkipZeroTerms, class Lut>
[[gnu::always_inline]] inline void SEMFilter::processLanes(SEMFilter* const* f, const Lut& lut, const double* x,
                                                           const double* g, const double* Q, bool fourPole,
                                                           double analog, double drift, double* out) noexcept
{
  qvdsp::openLanes<N, SkipZeroTerms>(
    x, g, analog, out,
    [&](int c) { processLanes<1, SkipZeroTerms>(f + c, lut, x + c, g + c, Q + c, fourPole, analog, drift, out + c); },
    [&](auto zeroA, double A) { lanes<N, decltype(zeroA)::value>(f, lut, x, g, Q, fourPole, A, drift, out); });
}

template <int N, bool ZeroA, class Lut>
inline void SEMFilter::prepare(SEMFilter* const* f, const Lut& lut, const double* x, const double* g, const double* Q,
                               bool fourPole, double A, double drift, qvdsp::SvfCall* call, double* U, double* gS0,
                               double* gS1) noexcept
{
  using namespace qvdsp;
  double Gc[kLanes<N>];
  for (int c = 0; c < N; ++c)
  {
    SEMFilter& m = *f[c];
    advanceAnalogDrift<kSvfStages>(m, kDrift, A, drift);
    const double xin = x[c] + kDenormalGuard;
    const double G = g[c] / (g[c] + 1.0);
    Gc[c] = minOr(G, kSvfMaxWarpedGain);
    const double Qc = clampKeepNaN(Q[c], 0.5, 50.0);
    call[c] = {};
    call[c].k = 1.0 / maxOr(Qc, 0.1);
    call[c].budget = kSvfMinBudget + (fourPole ? 1 : 0) + (Q[c] > 0.75 ? 1 : 0) + (Gc[c] > 0.45 ? 1 : 0);
    const double q = Qc * 0.003;
    U[c] = xin * (1.0 + 0.18 * q) * (1.0 + 0.09 * A * (1.0 - Gc[c])) / (1.0 + 0.25 * q);
    call[c].blend = 0.12 * A;
    call[c].A = A;
  }
  svfSetup<N, ZeroA>(f, lut, kSetup, U, Gc, fourPole ? 2 : 1, A, drift, call, gS0, gS1);
}

template <int N, bool ZeroA, class Lut>
inline void SEMFilter::lanes(SEMFilter* const* f, const Lut& lut, const double* x, const double* g,
                             const double* Q, bool fourPole, double A, double drift, double* out) noexcept
{
  using namespace qvdsp;
  SvfCall call[kLanes<N>];
  double U[kLanes<N>], gS0[kLanes<N>], gS1[kLanes<N>];
  prepare<N, ZeroA>(f, lut, x, g, Q, fourPole, A, drift, call, U, gS0, gS1);

  SvfStageResult r[kLanes<N>];
  solveSvfStageLanes<N, ZeroA, Saturator>(f, lut, call, kBandShare, 0, U, gS0, r);
  if (fourPole)
  {
    double V[kLanes<N>];
    for (int c = 0; c < N; ++c)
      V[c] = secondInput<ZeroA>(lut, r[c], U[c], A);
    solveSvfStageLanes<N, ZeroA, Saturator>(f, lut, call, kBandShare, 1, V, gS1, r);
  }
  for (int c = 0; c < N; ++c)
    out[c] = output(lut, r[c], A);
}
