#pragma once

#include "dsp/AnalogDrift.h"
#include "dsp/FastMathLUT.h"

#include <cmath>

// The nonlinear state-variable stage shared by SEMFilter and WaspFilter: two trapezoidal
// integrators behind a saturator, the implicit highpass found by a damped Newton iteration.
namespace qvdsp
{

inline constexpr int kSvfStages = 2;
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

// Stage saturator: Sat::apply(lut, x, call, sag, deriv) returns the shaped value and its slope.
// Fields read and written: mLowState, mBandState, mHighGuess, mPrevStageOut.
template <class Sat, class Model, class Lut>
inline SvfStageResult solveSvfStage(Model& m, const Lut& lut, const SvfCall& call,
                                    double bandShare, int s, double v, double gS) noexcept
{
  double h = m.mHighGuess[s];
  const double sag = Sat::sag(call, m.mPrevStageOut[s]);
  double w1 = 0.0, w2 = 0.0, bp = 0.0, lp = 0.0;
  auto evaluate = [&]() noexcept -> double {
    double d1, d2;
    w1 = Sat::apply(lut, h + call.beta, call, sag, d1);
    bp = m.mBandState[s] + gS * w1;
    w2 = Sat::apply(lut, bp + call.beta, call, sag, d2);
    lp = m.mLowState[s] + gS * w2;
    const double r = h - (v - call.k * bp - lp);
    double J = 1.0 + call.k * (gS * d1) + (gS * d1) * (gS * d2);
    if (std::fabs(J) < 1e-6)
      J = J < 0.0 ? -1e-6 : 1e-6;
    const double delta = clampKeepNaN((r / J) / (1.0 + 0.5 * std::fabs(r)), -kSvfStepClamp, kSvfStepClamp);
    h = h - delta;
    return delta;
  };

  evaluate();
  for (int n = 1; n < call.budget; ++n)
    if (std::fabs(evaluate()) < kSvfStepTolerance)
      break;

  m.mBandState[s] = (m.mBandState[s] + 2.0 * gS * w1) * kSvfIntegratorLeak;
  m.mLowState[s] = (m.mLowState[s] + 2.0 * gS * w2) * kSvfIntegratorLeak;
  double o = lp + bandShare * bp * call.A;
  o = o * (1.0 - call.blend) + call.blend * m.mPrevStageOut[s];
  if (!std::isfinite(o))
    o = 0.0;
  if (!std::isfinite(h))
    h = 0.0;
  m.mHighGuess[s] = h;
  m.mPrevStageOut[s] = o;
  return {o, bp};
}

// Stage gain from the tuning exponent; no lower bound.
template <class Lut>
inline double svfStageGain(const Lut& lut, double Gc, double B, double mismatchGain,
                           double mismatchScale, double exponent) noexcept
{
  const double e = clampKeepNaN(exponent, -1.5, 1.5);
  return minOr(Gc * B * (1.0 + mismatchGain * mismatchScale) * lut.expLookup(e), kSvfMaxStageGain);
}

} // namespace qvdsp
