#pragma once

#include "dsp/AnalogDrift.h"
#include "dsp/FastMathLUT.h"
#include "dsp/Lanes.h"
#include "dsp/NaNTolerantBounds.h"

#include <cmath>

// The four-stage ladder with global feedback shared by MoogFilter and ProphetFilter,
// solved per sample by a damped Newton iteration on the fourth stage's output.
namespace qvdsp
{

// Constants that tell one ladder voicing from the other.
struct LadderVoicing
{
  double tuneScale;        // S = tuneScale * A
  double tuneLevelDrive;   // T_i = T(tuneLevelDrive * y_i)
  double tuneLevelWeight;  // weight of T_i in the tuning exponent
  double inputBoost;       // input boost with Analog at low tuning
  double offsetScale;      // A1 = offsetScale * A
  double offset0Scale;     // O_0 = offset0Scale * A * T(offset0Drive * U)
  double offset0Drive;
  double offsetScales[3];  // O_1..O_3 scales
  double offsetLevels[3];  // level coupling inside O_1..O_3
  bool offsetLevelFactor;  // O_1..O_3 carry (1 + 0.5 |y|)
  double tapGainA;         // B = G * (1 + A * tapGainA * tapGainB * P) * Q
  double tapGainB;
  bool feedbackFallsWithTuning; // k carries (1 - 0.15 G)
  double blendA;           // c = 0.05 + blendA * A
  double a2Scale;          // A2 = a2Scale * A
  double driveA2;          // D_K = 0.85 + driveA2 * A2
  double squareA2;         // q = squareA2 * A2
  bool feedbackReadsStage3; // v = D_K * e * (1 - 0.08 |stage 3|)
  double outputDrive;      // output T((1 + outputDrive * (outputDriveA * A)) * y)
  double outputDriveA;
};

inline constexpr int kLadderStages = 4;
inline constexpr int kLadderDraws = 5;
inline constexpr double kLadderStepTolerance = 1e-5; // smaller step ends the iteration unapplied
inline constexpr double kLadderStepClamp = 10.0;
inline constexpr double kSlopeFloor = 1e-6;

// The tanh argument of the offset O_i in front of stage i (0..3), from the stage outputs y of the
// previous call.
inline double ladderOffsetArg(const LadderVoicing& v, double U, const double* y, int i) noexcept
{
  if (i == 0)
    return v.offset0Drive * U;
  const double src = i == 1 ? U : y[i - 2];
  return src * (1.0 + v.offsetLevels[i - 1] * std::fabs(y[i - 1]));
}

// O_i from T, the tanh of its argument.
inline double ladderOffset(const LadderVoicing& v, double A, double A1, const double* y, int i, double T) noexcept
{
  if (i == 0)
    return v.offset0Scale * A * T;
  double o = v.offsetScales[i - 1] * A1 * T;
  if (v.offsetLevelFactor)
    o *= (1.0 + 0.5 * std::fabs(y[i - 1]));
  return o;
}

// One step of N independent ladders (N = 1 or 2, one model each) advanced side by side, so the
// processor overlaps their dependency chains; each lane computes exactly what it computes alone.
// ZeroA (the analog amount is +0 or -0) leaves out the terms that are exact zeros. The table
// lookups read |x| and x > 0, so they give the same for +0 and -0: a zero's sign never shows.
//  - P, and T_i inside the tuning exponent: multiplied by S = 0 they add a zero to the mismatch
//    exponent and to 1 (B); the exponent times S is then a zero, added to the walk;
//  - the offsets O_i are zeros while the levels they read are finite: the stage argument is the
//    difference alone. Where a level is not finite an offset is NaN, and processLadderLanes takes
//    the full form for that sample;
//  - q = 0: F = f and Fd = DK fd, up to the sign of a zero.
// Fields read and written: mState, mStageOut, mPrevStageOut, mDriftWalk, mMismatchExp,
// mMismatchGain, mLastRes, mNoiseSeed, mNoiseCounter, mNoise, mGainJitter. The voicing is the
// model's Model::kVoicing and Model::kDrift: constants when the step is built, so each model's step
// has its own numbers and switches folded in.
template <int N, bool ZeroA, class Model, class Lut>
inline void ladderLanes(Model* const* m, const Lut& lut, const double* x, const double* g, const double* res,
                        int poles, double A, double drift, double* out) noexcept
{
  constexpr const LadderVoicing& v = Model::kVoicing;
  constexpr const AnalogDriftVoicing& dv = Model::kDrift;
  for (int c = 0; c < N; ++c)
    advanceAnalogDrift<kLadderStages>(*m[c], dv, A, drift);

  const bool twoPole = poles < 3;
  double y[kLanes<N>][4], st[kLanes<N>][4], so[kLanes<N>][4];
  for (int c = 0; c < N; ++c)
    for (int i = 0; i < 4; ++i)
    {
      y[c][i] = m[c]->mPrevStageOut[i];
      st[c][i] = m[c]->mState[i];
      so[c][i] = m[c]->mStageOut[i];
    }

  const double S = v.tuneScale * A;
  const double qArg = 0.3 * drift * A;
  const double A1 = v.offsetScale * A;
  double G[kLanes<N>], U[kLanes<N>];
  for (int c = 0; c < N; ++c)
  {
    const double xin = x[c] + kDenormalGuard;
    G[c] = g[c] / (g[c] + 1.0);
    U[c] = xin * (1.0 + 0.18 * res[c]) * (1.0 + v.inputBoost * A * (1.0 - G[c])) / (1.0 + 0.22 * res[c]);
  }
  double X[kLanes<N>][4];
  double Q;
  double P[kLanes<N>]; // not read at ZeroA
  double O[kLanes<N>][4]; // not read at ZeroA
  if constexpr (ZeroA)
  {
    // The tuning exponent is the mismatch exponent times S plus the walk; a zero is common.
    const double E0 = lut.expLookup(0.0);
    Q = qArg == 0.0 ? E0 : lut.expLookup(qArg);
    for (int c = 0; c < N; ++c)
      for (int i = 0; i < 4; ++i)
      {
        const double ex = m[c]->mMismatchExp[i] * S + m[c]->mDriftWalk[i];
        X[c][i] = ex == 0.0 ? E0 : lut.expLookup(ex);
      }
  }
  else
  {
    Q = lut.expLookup(qArg);
    // The setup's table reads are independent of each other: per lane the four T_i, P's tanh and
    // the four offsets' tanh, then the four tuning exponents, read four at a time.
    constexpr int kReads = 9;
    double arg[kLanes<N> * kReads], val[kLanes<N> * kReads];
    for (int c = 0; c < N; ++c)
    {
      double* a = arg + c * kReads;
      for (int i = 0; i < 4; ++i)
        a[i] = v.tuneLevelDrive * y[c][i];
      a[4] = 1.8 * std::fabs(twoPole ? y[c][1] : y[c][2]);
      for (int i = 0; i < 4; ++i)
        a[5 + i] = ladderOffsetArg(v, U[c], y[c], i);
    }
    tanhLookups(lut, arg, val, N * kReads);
    double ex[kLanes<N> * 4];
    for (int c = 0; c < N; ++c)
      for (int i = 0; i < 4; ++i)
        ex[c * 4 + i] = (m[c]->mMismatchExp[i] + v.tuneLevelWeight * S * val[c * kReads + i]) * S + m[c]->mDriftWalk[i];
    expLookups(lut, ex, &X[0][0], N * 4);
    for (int c = 0; c < N; ++c)
    {
      P[c] = val[c * kReads + 4];
      for (int i = 0; i < 4; ++i)
        O[c][i] = ladderOffset(v, A, A1, y[c], i, val[c * kReads + 5 + i]);
    }
  }

  const double cb = 0.05 + v.blendA * A;
  const double A2 = v.a2Scale * A;
  const double DK = 0.85 + v.driveA2 * A2;
  const double q = v.squareA2 * A2;
  double k[kLanes<N>], L[kLanes<N>], K[kLanes<N>][4];
  int budget[kLanes<N>];
  for (int c = 0; c < N; ++c)
  {
    m[c]->mLastRes = res[c];
    double B;
    if constexpr (ZeroA)
      B = G[c] * Q;
    else
      B = G[c] * (1.0 + A * v.tapGainA * v.tapGainB * P[c]) * Q;
    for (int i = 0; i < 4; ++i)
      K[c][i] = (1.0 + S * m[c]->mMismatchGain[i]) * B * X[c][i];
    const double jitter = m[c]->mGainJitter;
    k[c] = v.feedbackFallsWithTuning ? 4.0 * res[c] * (1.0 - 0.15 * G[c]) * jitter : 4.0 * res[c] * jitter;
    L[c] = (1.0 - 1.5e-7 * (1.0 + 2.0 * res[c])) - 3e-5 * A;
    budget[c] = 2 + (poles > 2 ? 1 : 0) + (res[c] > 0.75 ? 1 : 0) + (G[c] > 0.45 ? 1 : 0);
  }

  double t[kLanes<N>][4];
  double d[kLanes<N>][4];
  double e[kLanes<N>];
  double step[kLanes<N>];
  // Lane c's fields and, at the output's stage, its output, from stage i of its final evaluation.
  const int outStage = twoPole ? 1 : 3;
  auto finishStage = [&] [[gnu::always_inline]] (int c, int i) noexcept {
    m[c]->mState[i] = (st[c][i] + 2.0 * K[c][i] * t[c][i]) * L[c];
    m[c]->mStageOut[i] = so[c][i];
    m[c]->mPrevStageOut[i] = so[c][i];
    if (i == outStage)
      out[c] = lut.tanhLookup((1.0 + v.outputDrive * (v.outputDriveA * A)) * so[c][i]) / (1.0 + 0.15 * A);
  };
  // At Analog 0 two lanes finish on their last evaluation, stage by stage (see evaluate); one lane alone
  // measured faster finishing after the iteration.
  constexpr bool kFinishEarly = ZeroA && N == 2;
  bool finished[kLanes<N>] = {};
  // One evaluation of lanes [C0, C1) at their estimates: writes so and t and, unless it is the lanes'
  // last (Last: nothing reads the step or the slopes afterwards), the slopes d and the steps. With
  // kFinishEarly the last finishes each stage as soon as it is solved: the next sample's chains then
  // follow closer behind these in program order, within the processor's reach, and overlap better.
  auto evaluate = [&]<int C0, int C1, bool Last> [[gnu::always_inline]] () noexcept {
    double p[kLanes<N>], r[kLanes<N>];
#pragma GCC unroll 2
    for (int c = C0; c < C1; ++c)
    {
      const double vArg = v.feedbackReadsStage3 ? DK * e[c] * (1.0 - 0.08 * std::fabs(so[c][2])) : DK * e[c];
      const double D = 1.0 + 0.35 * res[c] * std::fabs(e[c]);
      double f, fd;
      if constexpr (Last)
        f = lut.tanhLookup(vArg);
      else
        f = tanhHybrid(lut, vArg, fd);
      const double F = ZeroA ? f : f + q * f * f;
      if constexpr (!Last)
      {
        const double Fd = ZeroA ? DK * fd : (1.0 + 2.0 * q * f) * DK * fd;
        const double sigma = e[c] >= 0.0 ? -0.35 * res[c] : 0.35 * res[c];
        const double dUraw = -k[c] * (Fd / D + F * sigma / (D * D));
        step[c] = dUraw < 0.0 ? dUraw : 0.0; // dU for now; NaN yields 0
      }
      p[c] = U[c] - k[c] * F / D;
    }
#pragma GCC unroll 4
    for (int i = 0; i < 4; ++i)
#pragma GCC unroll 2
      for (int c = C0; c < C1; ++c)
      {
        const double z = p[c] - st[c][i];
        double arg;
        if constexpr (ZeroA)
          arg = z;
        else
          arg = z + O[c][i];
        if constexpr (Last)
          t[c][i] = lut.tanhLookup(arg);
        else
          t[c][i] = tanhHybrid(lut, arg, d[c][i]);
        holdInRegister(t[c][i]);
        so[c][i] = (1.0 - cb) * (st[c][i] + K[c][i] * t[c][i]) + cb * y[c][i];
        p[c] = so[c][i];
        if constexpr (Last && kFinishEarly)
          finishStage(c, i);
      }
    if constexpr (Last)
    {
      if constexpr (kFinishEarly)
        for (int c = C0; c < C1; ++c)
          finished[c] = true;
      return;
    }
#pragma GCC unroll 2
    for (int c = C0; c < C1; ++c)
    {
      r[c] = so[c][3] - e[c];
      double prod = (K[c][0] * d[c][0]) * (K[c][1] * d[c][1]);
      if (!twoPole)
        prod = prod * (K[c][2] * d[c][2]) * (K[c][3] * d[c][3]);
      double J = step[c] * prod - 1.0;
      if (std::fabs(J) < kSlopeFloor)
        J = J < 0.0 ? -kSlopeFloor : kSlopeFloor;
      step[c] = clampKeepNaN((r[c] / J) / (1.0 + 0.5 * std::fabs(r[c])), -kLadderStepClamp, kLadderStepClamp);
    }
  };

  for (int c = 0; c < N; ++c)
    e[c] = so[c][3];
  evaluate.template operator()<0, N, false>();
  for (int c = 0; c < N; ++c)
    e[c] -= step[c];
  // The evaluation at a lane's budget is its last, whatever its step.
  auto evaluateLanes = [&]<int C0, int C1> [[gnu::always_inline]] (bool last) noexcept {
    if (last)
      evaluate.template operator()<C0, C1, true>();
    else
      evaluate.template operator()<C0, C1, false>();
  };
  // Further evaluations up to each lane's budget; a step below the tolerance ends a lane unapplied.
  bool live[kLanes<N>];
  for (int c = 0; c < N; ++c)
    live[c] = budget[c] > 1;
  for (int n = 1;; ++n)
  {
    bool last = true;
    for (int c = 0; c < N; ++c)
      last = last && !(live[c] && n + 1 < budget[c]);
    if constexpr (N == 2)
    {
      if (live[0] && live[1])
        evaluateLanes.template operator()<0, 2>(last);
      else if (live[0])
        evaluateLanes.template operator()<0, 1>(last);
      else if (live[1])
        evaluateLanes.template operator()<1, 2>(last);
      else
        break;
    }
    else
    {
      if (!live[0])
        break;
      evaluateLanes.template operator()<0, 1>(last);
    }
    if (last)
      break;
    for (int c = 0; c < N; ++c)
      if (live[c])
      {
        if (n + 1 >= budget[c] || std::fabs(step[c]) < kLadderStepTolerance)
          live[c] = false;
        else
          e[c] -= step[c];
      }
  }

  // A lane whose step fell below the tolerance ended on an evaluation that did not finish it.
  for (int c = 0; c < N; ++c)
    if (!kFinishEarly || !finished[c])
      for (int i = 0; i < 4; ++i)
        finishStage(c, i);
}

// One oversampled sample of N ladders (N = 1, or 2 side by side); a lane whose tuning is
// negligible passes its input through. SkipZeroTerms = false runs the full form at Analog 0.
template <int N, bool SkipZeroTerms = true, class Model, class Lut>
inline void processLadderLanes(Model* const* m, const Lut& lut, const double* x, const double* g, const double* res,
                               int poles, double analog, double drift, double* out) noexcept
{
  auto alone = [&](int c) {
    processLadderLanes<1, SkipZeroTerms>(m + c, lut, x + c, g + c, res + c, poles, analog, drift, out + c);
  };
  openLanes<N, SkipZeroTerms>(x, g, analog, out, alone, [&](auto zeroA, double A) {
    constexpr bool kZeroA = decltype(zeroA)::value;
    // At Analog 0 an offset with a level factor is NaN where the level it reads is not finite: then
    // the sample takes the full form, each lane on its own.
    if constexpr (kZeroA && Model::kVoicing.offsetLevelFactor)
    {
      bool levelsFinite = true;
      for (int c = 0; c < N; ++c)
        for (int i = 0; i < 3; ++i)
          levelsFinite = levelsFinite && std::isfinite(m[c]->mPrevStageOut[i]);
      if (!levelsFinite)
      {
        if constexpr (N == 1)
          ladderLanes<1, false>(m, lut, x, g, res, poles, A, drift, out);
        else
          for (int c = 0; c < N; ++c)
            alone(c);
        return;
      }
    }
    ladderLanes<N, kZeroA>(m, lut, x, g, res, poles, A, drift, out);
  });
}

// One oversampled sample of one ladder.
template <class Model, class Lut>
inline double processLadder(Model& m, const Lut& lut, double x, double g, double res, int poles, double analog,
                            double drift) noexcept
{
  Model* const lanes[1] = {&m};
  double out;
  processLadderLanes<1>(lanes, lut, &x, &g, &res, poles, analog, drift, &out);
  return out;
}

} // namespace qvdsp
