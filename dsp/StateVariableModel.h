#pragma once

#include "dsp/AnalogDrift.h"
#include "dsp/FastMathLUT.h"
#include "dsp/Lanes.h"
#include "dsp/NaNTolerantBounds.h"

#include <cmath>
#include <cstring>

// The nonlinear state-variable stage shared by SEMFilter and WaspFilter: two trapezoidal
// integrators behind a saturator, the implicit highpass found by a damped Newton iteration.
namespace qvdsp
{

inline constexpr int kSvfStages = 2;
inline constexpr int kSvfMinBudget = 2; // evaluations every stage solve runs at least
inline constexpr double kSvfStepTolerance = 1e-5; // smaller step ends the iteration, applied
inline constexpr double kSvfStepClamp = 5.0;
inline constexpr double kSvfSlopeFloor = 1e-6; // smallest |slope| the Newton step divides by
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

// The end of L stage solves (lane c the stage stage[c] of the model m[c]): the integrators, the
// stage output and the guess kept for the next call.
template <int L, class Model>
[[gnu::always_inline]] inline void finishSvfStages(Model* const* m, const int* stage, const SvfCall* call,
                                                   double bandShare, const double* gS, const double* band,
                                                   const double* low, const double* w1, const double* w2,
                                                   const double* bp, const double* lp, double* h,
                                                   SvfStageResult* result) noexcept
{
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
      if (std::fabs(J) < kSvfSlopeFloor)
        J = J < 0.0 ? -kSvfSlopeFloor : kSvfSlopeFloor;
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

  finishSvfStages<L>(m, stage, call, bandShare, gS, band, low, w1, w2, bp, lp, h, result);
}

// Whether the saturator shapes two lanes in one vector (Sat::applyLanes on Lane2d values).
template <class Sat>
inline constexpr bool kSatTakesPairs =
  requires(const FastMathLUT& lut, const Lane2d& x, const SvfCall& call, Lane2d& y) {
    Sat::applyLanes(lut, x, call, x, y, y);
  };

// Four stage solves side by side, as two pairs of lanes (svfTwoStageRun's lanes), each value of a
// pair in one vector: lane c the stage stage[c] of the model m[c], each exactly as alone. The lanes
// share the analog amount and the saturator's drive, which Sat::applyLanes reads from call[0].
// Every budget holds two evaluations at least; a further one runs on each pair with a live lane,
// and a lane whose solve has ended keeps its values.
template <bool ZeroA, class Sat, class Model, class Lut>
[[gnu::always_inline]] inline void solveSvfStage4(Model* const* m, const int* stage, const Lut& lut,
                                                  const SvfCall* call, double bandShare, const double* v,
                                                  const double* gS, SvfStageResult* result) noexcept
{
  static_assert(kSvfMinBudget == 2);
  constexpr int kPairs = 2;
  Lane2d h[kPairs], sag[kPairs], band[kPairs], low[kPairs], vIn[kPairs], g[kPairs], k[kPairs], beta[kPairs];
  for (int p = 0; p < kPairs; ++p)
  {
    const int c0 = 2 * p, c1 = c0 + 1, s0 = stage[c0], s1 = stage[c1];
    const Model &a = *m[c0], &b = *m[c1];
    h[p] = Lane2d{a.mHighGuess[s0], b.mHighGuess[s1]};
    sag[p] = Lane2d{Sat::sag(call[c0], a.mPrevStageOut[s0]), Sat::sag(call[c1], b.mPrevStageOut[s1])};
    band[p] = Lane2d{a.mBandState[s0], b.mBandState[s1]};
    low[p] = Lane2d{a.mLowState[s0], b.mLowState[s1]};
    vIn[p] = Lane2d{v[c0], v[c1]};
    g[p] = Lane2d{gS[c0], gS[c1]};
    k[p] = Lane2d{call[c0].k, call[c1].k};
    beta[p] = Lane2d{call[c0].beta, call[c1].beta};
  }
  const Lane2d kSlopeBound = {kSvfSlopeFloor, kSvfSlopeFloor};
  const Lane2d kClamp = {kSvfStepClamp, kSvfStepClamp};
  Lane2d w1[kPairs], w2[kPairs], bp[kPairs], lp[kPairs], delta[kPairs];
  // One evaluation of the pairs [P0, P1); Masked: only the lanes of live take its values.
  auto evaluate = [&]<int P0, int P1, bool Masked> [[gnu::always_inline]] (const Lane2m* live) noexcept {
    Lane2d x[kPairs], nw1[kPairs], d1[kPairs], nbp[kPairs], nw2[kPairs], d2[kPairs];
#pragma GCC unroll 2
    for (int p = P0; p < P1; ++p)
    {
      x[p] = ZeroA ? h[p] : h[p] + beta[p];
      Sat::applyLanes(lut, x[p], call[0], sag[p], nw1[p], d1[p]);
    }
#pragma GCC unroll 2
    for (int p = P0; p < P1; ++p)
    {
      nbp[p] = band[p] + g[p] * nw1[p];
      x[p] = ZeroA ? nbp[p] : nbp[p] + beta[p];
      Sat::applyLanes(lut, x[p], call[0], sag[p], nw2[p], d2[p]);
    }
#pragma GCC unroll 2
    for (int p = P0; p < P1; ++p)
    {
      const Lane2d nlp = low[p] + g[p] * nw2[p];
      const Lane2d r = h[p] - (vIn[p] - k[p] * nbp[p] - nlp);
      Lane2d J = 1.0 + k[p] * (g[p] * d1[p]) + (g[p] * d1[p]) * (g[p] * d2[p]);
      J = laneSelect(laneAbs(J) < kSvfSlopeFloor, laneSelect(J < 0.0, -kSlopeBound, kSlopeBound), J);
      const Lane2d q = (r / J) / (1.0 + 0.5 * laneAbs(r));
      const Lane2d nd = laneSelect(q > kSvfStepClamp, kClamp, laneSelect(q < -kSvfStepClamp, -kClamp, q));
      if constexpr (Masked)
      {
        w1[p] = laneSelect(live[p], nw1[p], w1[p]);
        bp[p] = laneSelect(live[p], nbp[p], bp[p]);
        w2[p] = laneSelect(live[p], nw2[p], w2[p]);
        lp[p] = laneSelect(live[p], nlp, lp[p]);
        delta[p] = laneSelect(live[p], nd, delta[p]);
        h[p] = laneSelect(live[p], h[p] - nd, h[p]);
      }
      else
      {
        w1[p] = nw1[p];
        bp[p] = nbp[p];
        w2[p] = nw2[p];
        lp[p] = nlp;
        delta[p] = nd;
        h[p] = h[p] - nd;
      }
    }
  };
  evaluate.template operator()<0, kPairs, false>(nullptr);
  evaluate.template operator()<0, kPairs, false>(nullptr);
  bool live[4];
  for (int c = 0; c < 4; ++c)
    live[c] = !(std::fabs(delta[c / 2][c % 2]) < kSvfStepTolerance) && kSvfMinBudget < call[c].budget;
  for (int n = kSvfMinBudget + 1;; ++n)
  {
    const Lane2m mask[kPairs] = {{live[0] ? -1 : 0, live[1] ? -1 : 0}, {live[2] ? -1 : 0, live[3] ? -1 : 0}};
    const bool pair0 = live[0] || live[1], pair1 = live[2] || live[3];
    if (pair0 && pair1)
      evaluate.template operator()<0, 2, true>(mask);
    else if (pair0)
      evaluate.template operator()<0, 1, true>(mask);
    else if (pair1)
      evaluate.template operator()<1, 2, true>(mask);
    else
      break;
    for (int c = 0; c < 4; ++c)
      if (live[c])
        live[c] = !(std::fabs(delta[c / 2][c % 2]) < kSvfStepTolerance) && n < call[c].budget;
  }
  // The pairs' lanes in order, as the lanes of four scalar solves.
  double bandL[4], lowL[4], w1L[4], w2L[4], bpL[4], lpL[4], hL[4];
  std::memcpy(bandL, band, sizeof bandL);
  std::memcpy(lowL, low, sizeof lowL);
  std::memcpy(w1L, w1, sizeof w1L);
  std::memcpy(w2L, w2, sizeof w2L);
  std::memcpy(bpL, bp, sizeof bpL);
  std::memcpy(lpL, lp, sizeof lpL);
  std::memcpy(hL, h, sizeof hL);
  finishSvfStages<4>(m, stage, call, bandShare, gS, bandL, lowL, w1L, w2L, bpL, lpL, hL, result);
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
// beside the next sample's first, as 2 N lanes (four lanes as two vector pairs where the saturator
// takes pairs, kSatTakesPairs): a second stage reads nothing the next sample's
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
    if constexpr (L == 4 && kSatTakesPairs<Sat>)
      solveSvfStage4<ZeroA, Sat>(lane, stage, lut, call, Model::kBandShare, v, gS, r);
    else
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
