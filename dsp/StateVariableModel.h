#pragma once

#include "dsp/AnalogDrift.h"
#include "dsp/FastMathLUT.h"
#include "dsp/Lanes.h"
#include "dsp/NaNTolerantBounds.h"

#include <cmath>

// The nonlinear state-variable stage shared by SEMFilter and WaspFilter: two trapezoidal
// integrators behind a saturator, the implicit highpass found by a damped Newton iteration.
namespace qvdsp
{

inline constexpr int kSvfStages = 2;
inline constexpr int kSvfMinBudget = 2; // evaluations every stage solve runs at least
inline constexpr double kSvfStepTolerance = 1e-5; // smaller step ends the iteration, applied
inline constexpr double kSvfStepClamp = 5.0;
inline constexpr double kSvfIntegratorLeak = 0.999999;
inline constexpr double kSvfMaxStageGain = 0.985;
inline constexpr double kSvfMaxWarpedGain = 0.95;

// Per-call values a stage solve reads.
struct SvfCall
{
  double beta;   // bias inside both saturators
  double k;      // damping
  double A;      // analog amount
  double blend;  // share of the previous stage output
  int budget;    // evaluations at most
  // WaspFilter's saturator only:
  double drive;  // a
  double even;   // b
};

struct SvfStageResult
{
  double out;
  double band;
};

// Stage solves of L lanes side by side (L = 1, 2 or 4), lane c the stage stage[c] of the model m[c],
// each lane exactly as alone; two lanes may be two stages of one model.
// Sat::sag(call, prevOut) is the stage's sag, Sat::apply(lut, x, call, sag, deriv) the shaped value
// and its slope, Sat::plain(lut, x, call, deriv) the same where Sat::isPlain(sag) holds at Analog 0.
// ZeroA (the analog amount is +0 or -0): the bias beta is a zero and is not added; the lookups
// read |x| and x > 0, so a zero's sign cannot show.
// Fields read and written: mLowState, mBandState, mHighGuess, mPrevStageOut.
template <int L, bool ZeroA, class Sat, class Model, class Lut>
[[gnu::always_inline]] inline void solveSvfStageLanes(Model* const* m, const int* stage, const Lut& lut,
                                                      const SvfCall* call, double bandShare, const double* v,
                                                      const double* gS, SvfStageResult* result) noexcept
{
  static_assert(L == 1 || L == 2 || L == 4);
  double h[kLanes<L>], sag[kLanes<L>], band[kLanes<L>], low[kLanes<L>], w1[kLanes<L>], w2[kLanes<L>],
      bp[kLanes<L>], lp[kLanes<L>], delta[kLanes<L>];
  bool plain[kLanes<L>];
  for (int c = 0; c < L; ++c)
  {
    const int s = stage[c];
    h[c] = m[c]->mHighGuess[s];
    sag[c] = Sat::sag(call[c], m[c]->mPrevStageOut[s]);
    plain[c] = ZeroA && Sat::isPlain(sag[c]);
    band[c] = m[c]->mBandState[s];
    low[c] = m[c]->mLowState[s];
  }
  auto shape = [&] [[gnu::always_inline]] (int c, double x, double& deriv) noexcept {
    if constexpr (ZeroA)
      return plain[c] ? Sat::plain(lut, x, call[c], deriv) : Sat::apply(lut, x, call[c], sag[c], deriv);
    else
      return Sat::apply(lut, x + call[c].beta, call[c], sag[c], deriv);
  };
  // One evaluation of lanes [C0, C1): the shaped values, the residual and the applied step.
  auto evaluate = [&]<int C0, int C1> [[gnu::always_inline]] () noexcept {
    double d1[kLanes<L>], d2[kLanes<L>];
#pragma GCC unroll 4
    for (int c = C0; c < C1; ++c)
    {
      w1[c] = shape(c, h[c], d1[c]);
      holdInRegister(w1[c]);
      bp[c] = band[c] + gS[c] * w1[c];
    }
#pragma GCC unroll 4
    for (int c = C0; c < C1; ++c)
    {
      w2[c] = shape(c, bp[c], d2[c]);
      holdInRegister(w2[c]);
      lp[c] = low[c] + gS[c] * w2[c];
    }
#pragma GCC unroll 4
    for (int c = C0; c < C1; ++c)
    {
      const double r = h[c] - (v[c] - call[c].k * bp[c] - lp[c]);
      double J = 1.0 + call[c].k * (gS[c] * d1[c]) + (gS[c] * d1[c]) * (gS[c] * d2[c]);
      if (std::fabs(J) < 1e-6)
        J = J < 0.0 ? -1e-6 : 1e-6;
      delta[c] = clampKeepNaN((r / J) / (1.0 + 0.5 * std::fabs(r)), -kSvfStepClamp, kSvfStepClamp);
      h[c] = h[c] - delta[c];
    }
  };

  evaluate.template operator()<0, L>();
  if constexpr (L <= 2)
  {
    // Further evaluations up to each lane's budget; a step below the tolerance ends a lane, applied.
    bool live[kLanes<L>];
    for (int c = 0; c < L; ++c)
      live[c] = call[c].budget > 1;
    for (int n = 1;; ++n)
    {
      if constexpr (L == 2)
      {
        if (live[0] && live[1])
          evaluate.template operator()<0, 2>();
        else if (live[0])
          evaluate.template operator()<0, 1>();
        else if (live[1])
          evaluate.template operator()<1, 2>();
        else
          break;
      }
      else
      {
        if (!live[0])
          break;
        evaluate.template operator()<0, 1>();
      }
      for (int c = 0; c < L; ++c)
        if (live[c])
          live[c] = !(std::fabs(delta[c]) < kSvfStepTolerance) && n + 1 < call[c].budget;
    }
  }
  else
  {
    // Every budget holds two evaluations at least: the second runs on all lanes together. Further
    // ones run on all lanes while all are live, then pair by pair, as the two-lane form does.
    static_assert(kSvfMinBudget == 2 && L == 4);
    evaluate.template operator()<0, L>();
    bool live[kLanes<L>];
    for (int c = 0; c < L; ++c)
      live[c] = !(std::fabs(delta[c]) < kSvfStepTolerance) && kSvfMinBudget < call[c].budget;
    auto pair = [&]<int P> [[gnu::always_inline]] () noexcept {
      if (live[P] && live[P + 1])
        evaluate.template operator()<P, P + 2>();
      else if (live[P])
        evaluate.template operator()<P, P + 1>();
      else if (live[P + 1])
        evaluate.template operator()<P + 1, P + 2>();
    };
    for (int n = kSvfMinBudget + 1;; ++n)
    {
      if (live[0] && live[1] && live[2] && live[3])
        evaluate.template operator()<0, 4>();
      else if (live[0] || live[1] || live[2] || live[3])
      {
        pair.template operator()<0>();
        pair.template operator()<2>();
      }
      else
        break;
      for (int c = 0; c < L; ++c)
        if (live[c])
          live[c] = !(std::fabs(delta[c]) < kSvfStepTolerance) && n < call[c].budget;
    }
  }

  for (int c = 0; c < L; ++c)
  {
    const int s = stage[c];
    m[c]->mBandState[s] = (band[c] + 2.0 * gS[c] * w1[c]) * kSvfIntegratorLeak;
    m[c]->mLowState[s] = (low[c] + 2.0 * gS[c] * w2[c]) * kSvfIntegratorLeak;
    double o = lp[c] + bandShare * bp[c] * call[c].A;
    o = o * (1.0 - call[c].blend) + call[c].blend * m[c]->mPrevStageOut[s];
    if (!std::isfinite(o))
      o = 0.0;
    if (!std::isfinite(h[c]))
      h[c] = 0.0;
    m[c]->mHighGuess[s] = h[c];
    m[c]->mPrevStageOut[s] = o;
    result[c] = {o, bp[c]};
  }
}

// Stage s of N models side by side (N = 1 or 2).
template <int N, bool ZeroA, class Sat, class Model, class Lut>
[[gnu::always_inline]] inline void solveSvfStageLanes(Model* const* m, const Lut& lut, const SvfCall* call,
                                                      double bandShare, int s, const double* v, const double* gS,
                                                      SvfStageResult* result) noexcept
{
  int stage[kLanes<N>];
  for (int c = 0; c < N; ++c)
    stage[c] = s;
  solveSvfStageLanes<N, ZeroA, Sat>(m, stage, lut, call, bandShare, v, gS, result);
}

// n samples of N two-stage models side by side (N = 1 or 2), each sample's second stage solved
// beside the next sample's first, as 2 N lanes: a second stage reads nothing the next sample's
// setup or first stage writes, so every lane computes exactly what processLanes<N> computes for it,
// sample after sample. Inputs interleaved by sample: x[i N + c]; drift one value per sample.
// Model: prepare<N, ZeroA> (the sample up to its first stage solve, with kTwoStages), secondInput<ZeroA>
// (the second stage's input from the first's result), output (from the second's), Saturator and
// kBandShare.
template <int N, bool ZeroA, class Model, class Lut>
inline void svfTwoStageRun(Model* const* f, const Lut& lut, const double* x, const double* g, const double* res,
                           int n, double A, const double* drift, double* out) noexcept
{
  using Sat = typename Model::Saturator;
  if (n < 1)
    return;
  constexpr int L = 2 * N; // lanes [0, N): second stage of sample i; [N, 2 N): first stage of sample i + 1
  Model* lane[kLanes<L>];
  int stage[kLanes<L>];
  for (int c = 0; c < N; ++c)
  {
    lane[c] = f[c];
    lane[N + c] = f[c];
    stage[c] = 1;
    stage[N + c] = 0;
  }
  SvfCall call[kLanes<L>];
  double U[kLanes<L>], gS0[kLanes<L>], gS1[kLanes<L>], v[kLanes<L>], gS[kLanes<L>];
  SvfStageResult r[kLanes<L>], first[kLanes<N>];
  Model::template prepare<N, ZeroA>(f, lut, x, g, res, Model::kTwoStages, A, drift[0], call, U, gS0, gS1);
  solveSvfStageLanes<N, ZeroA, Sat>(f, lut, call, Model::kBandShare, 0, U, gS0, first);
  for (int i = 0; i + 1 < n; ++i)
  {
    for (int c = 0; c < N; ++c)
    {
      v[c] = Model::template secondInput<ZeroA>(lut, first[c], U[c], A);
      gS[c] = gS1[c];
    }
    const int next = (i + 1) * N;
    Model::template prepare<N, ZeroA>(f, lut, x + next, g + next, res + next, Model::kTwoStages, A, drift[i + 1],
                                      call + N, U + N, gS0 + N, gS1 + N);
    for (int c = 0; c < N; ++c)
    {
      v[N + c] = U[N + c];
      gS[N + c] = gS0[N + c];
    }
    solveSvfStageLanes<L, ZeroA, Sat>(lane, stage, lut, call, Model::kBandShare, v, gS, r);
    for (int c = 0; c < N; ++c)
    {
      out[i * N + c] = Model::output(lut, r[c], A);
      first[c] = r[N + c];
      call[c] = call[N + c];
      U[c] = U[N + c];
      gS1[c] = gS1[N + c];
    }
  }
  for (int c = 0; c < N; ++c)
    v[c] = Model::template secondInput<ZeroA>(lut, first[c], U[c], A);
  solveSvfStageLanes<N, ZeroA, Sat>(f, lut, call, Model::kBandShare, 1, v, gS1, r);
  for (int c = 0; c < N; ++c)
    out[(n - 1) * N + c] = Model::output(lut, r[c], A);
}

// svfTwoStageRun from the user's Analog amount. A sample with a negligible tuning in any lane is
// opened lane by lane (qvdsp::openLanes): the run takes its samples one at a time then, through
// Model::processLanes<N> with two stages (Model::kTwoStages).
template <int N, class Model, class Lut>
inline void processSvfTwoStageRun(Model* const* f, const Lut& lut, const double* x, const double* g,
                                  const double* res, int n, double analog, const double* drift, double* out) noexcept
{
  for (int i = 0; i < n * N; ++i)
    if (g[i] < kEarlyReturnTuning)
    {
      for (int j = 0; j < n; ++j)
        Model::template processLanes<N>(f, lut, x + j * N, g + j * N, res + j * N, Model::kTwoStages, analog,
                                        drift[j], out + j * N);
      return;
    }
  const double A = analogAmount(analog);
  if (A == 0.0)
    svfTwoStageRun<N, true>(f, lut, x, g, res, n, A, drift, out);
  else
    svfTwoStageRun<N, false>(f, lut, x, g, res, n, A, drift, out);
}

// The tuning exponent as the stage gain's table reads it.
inline double svfStageExponent(double exponent) noexcept
{
  return clampKeepNaN(exponent, -1.5, 1.5);
}

// Stage gain from the table's exp of the tuning exponent; no lower bound.
inline double svfStageGain(double Gc, double B, double mismatchGain, double mismatchScale, double expValue) noexcept
{
  return minOr(Gc * B * (1.0 + mismatchGain * mismatchScale) * expValue, kSvfMaxStageGain);
}

// Constants of the setup that tell one state-variable voicing from the other.
struct SvfSetupVoicing
{
  double biasDrive;     // beta = biasScale * A * T(biasDrive * U)
  double biasScale;
  double gainLevelA;    // B = 1 + A * gainLevelA * gainLevelB * T(1.8 |first stage's last output|)
  double gainLevelB;
  double driftScale;    // stage exponent: walk + driftScale * drift * A + mismatch * mismatchScale * A
  double mismatchScale; // also scales the mismatch gain
};

// The bias and the stage gains of N lanes (N = 1 or 2) from their inputs U and warped gains Gc. The
// table reads are independent of each other and read four at a time: per lane the bias's and B's
// tanh, then each stage's exponent (stage 0 of every lane first). stages: 1, or 2 where a second
// stage runs (gS1 is 0 otherwise). ZeroA: beta is 0 and B is 1.
template <int N, bool ZeroA, class Model, class Lut>
[[gnu::always_inline]] inline void svfSetup(Model* const* m, const Lut& lut, const SvfSetupVoicing& v, const double* U,
                                            const double* Gc, int stages, double A, double drift, SvfCall* call,
                                            double* gS0, double* gS1) noexcept
{
  double tanhArg[2 * kLanes<N>], tanhVal[2 * kLanes<N>], expVal[2 * kLanes<N>];
  double expArg[2 * kLanes<N>] = {}; // stage 1 unread with one stage
  for (int c = 0; c < N; ++c)
  {
    tanhArg[c] = v.biasDrive * U[c];
    tanhArg[N + c] = 1.8 * std::fabs(m[c]->mPrevStageOut[0]);
    for (int s = 0; s < stages; ++s)
      expArg[s * N + c] = svfStageExponent(m[c]->mDriftWalk[s] + v.driftScale * drift * A +
                                           m[c]->mMismatchExp[s] * v.mismatchScale * A);
  }
  if constexpr (!ZeroA)
    tanhLookups(lut, tanhArg, tanhVal, 2 * N);
  expLookups(lut, expArg, expVal, stages * N);
  for (int c = 0; c < N; ++c)
  {
    call[c].beta = ZeroA ? 0.0 : v.biasScale * A * tanhVal[c];
    const double B = ZeroA ? 1.0 : 1.0 + A * v.gainLevelA * v.gainLevelB * tanhVal[N + c];
    gS0[c] = svfStageGain(Gc[c], B, m[c]->mMismatchGain[0], v.mismatchScale * A, expVal[c]);
    gS1[c] = stages > 1 ? svfStageGain(Gc[c], B, m[c]->mMismatchGain[1], v.mismatchScale * A, expVal[N + c]) : 0.0;
  }
}

} // namespace qvdsp
