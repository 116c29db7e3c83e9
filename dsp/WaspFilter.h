#pragma once

#include "dsp/StateVariableModel.h"

#include <cmath>
#include <cstdint>

// "W-Filter": the state-variable stages of SEMFilter behind an asymmetric CMOS-style
// saturator with compression and sag; damping follows the resonance directly.
class WaspFilter
{
public:
  static constexpr qvdsp::AnalogDriftVoicing kDrift{1632898422u, 510, 3, 0.6, 5e-05, 0.0};
  static constexpr double kOddShare = 0.333333; // not one third

  // One oversampled sample; poles of 3 or more run two stages.
  double process(double x, double g, double res, int poles, double analog, double drift) noexcept
  {
    return process(getLUT(), x, g, res, poles, analog, drift);
  }
  // The same with an explicit table set.
  template <class Lut>
  inline double process(const Lut& lut, double x, double g, double res, int poles,
                        double analog, double drift) noexcept;

  // Stage saturator: 0.333333 T(3u) + b T(u^2), u = a x; writes d/dx into deriv.
  template <class Lut>
  static double cmosHybrid(const Lut& lut, double x, double a, double b, double& deriv) noexcept
  {
    const double u = x * a;
    const double result = kOddShare * lut.tanhLookup(3.0 * u) + b * lut.tanhLookup(u * u);
    deriv = a * (lut.sech2Lookup(3.0 * u) + 2.0 * b * u * lut.sech2Lookup(u * u));
    return result;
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

private:
  // cmosHybrid, compressed by 1 + 0.8 A |value| and scaled by the stage's sag.
  struct Saturator
  {
    static double sag(const qvdsp::SvfCall& call, double prevOut) noexcept
    {
      return qvdsp::clampKeepNaN(1.0 - 0.15 * call.A * std::fabs(prevOut), 0.35, 1.0);
    }
    template <class Lut>
    static double apply(const Lut& lut, double x, const qvdsp::SvfCall& call, double sag,
                        double& deriv) noexcept
    {
      double cd;
      const double cv = cmosHybrid(lut, x, call.drive, call.even, cd);
      const double f = sag / (1.0 + 0.8 * call.A * std::fabs(cv));
      deriv = cd * f;
      return cv * f;
    }
  };
};

template <class Lut>
inline double WaspFilter::process(const Lut& lut, double x, double g, double res, int poles,
                                  double analog, double drift) noexcept
{
  using namespace qvdsp;
  const double xin = x + kDenormalGuard;
  if (g < kEarlyReturnTuning)
    return xin;
  const double A = analogAmount(analog);
  advanceAnalogDrift<kSvfStages>(*this, kDrift, A, drift);

  const double P = lut.tanhLookup(1.8 * std::fabs(mPrevStageOut[0]));
  const double G = g / (g + 1.0);
  const double Gc = minOr(G, kSvfMaxWarpedGain);
  SvfCall call{};
  call.k = 2.0 * (1.0 - minOr(res, 0.99));
  call.budget = 2 + (poles > 2 ? 1 : 0) + (res > 0.75 ? 1 : 0) + (Gc > 0.45 ? 1 : 0);
  const double U = xin * (1.0 + 0.18 * res) * (1.0 + 0.075 * A * (1.0 - Gc)) / (1.0 + 0.6 * res) /
                   (1.0 + 0.25 * res);
  call.beta = 0.12 * A * lut.tanhLookup(1.8 * U);
  call.drive = 1.0 + 0.3 * A;
  call.even = 0.07 + 0.08 * A;
  call.blend = 0.065 * A;
  call.A = A;
  const double B = 1.0 + A * 0.35 * 0.12 * P;
  auto stageGain = [&](int s) noexcept {
    return svfStageGain(lut, Gc, B, mMismatchGain[s], 0.9 * A,
                        mDriftWalk[s] + 0.3 * drift * A + mMismatchExp[s] * 0.9 * A);
  };

  double y = solveSvfStage<Saturator>(*this, lut, call, 0.022, 0, U, stageGain(0)).out;
  if (poles >= 3)
  {
    const double gS1 = stageGain(1);
    const double V = y + (1.0 + 0.5 * std::fabs(y)) * (A * 0.65 * 0.08) *
                             lut.tanhLookup(U * (1.0 + 1.5 * std::fabs(y)));
    y = 0.7 * solveSvfStage<Saturator>(*this, lut, call, 0.022, 1, V, gS1).out;
  }
  return lut.tanhLookup((1.0 + 0.7 * A * 0.14) * y) / (1.0 + 0.145 * A);
}
