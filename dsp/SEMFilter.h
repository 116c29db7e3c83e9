#pragma once

#include "dsp/StateVariableModel.h"

#include <cmath>
#include <cstdint>

// "S-Filter": one channel of a nonlinear state-variable lowpass, one stage or two in series.
class SEMFilter
{
public:
  static constexpr qvdsp::AnalogDriftVoicing kDrift{2113828416u, 382, 2, 0.5, 5e-05, 0.0};

  // One oversampled sample; Q is each stage's quality (damping 1/Q), fourPole runs two stages.
  double process(double x, double g, double Q, bool fourPole, double analog, double drift) noexcept
  {
    return process(getLUT(), x, g, Q, fourPole, analog, drift);
  }
  // The same with an explicit table set.
  template <class Lut>
  inline double process(const Lut& lut, double x, double g, double Q, bool fourPole,
                        double analog, double drift) noexcept;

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

private:
  // The plain table tanh in front of each integrator.
  struct Saturator
  {
    static double sag(const qvdsp::SvfCall&, double) noexcept { return 1.0; }
    template <class Lut>
    static double apply(const Lut& lut, double x, const qvdsp::SvfCall&, double,
                        double& deriv) noexcept
    {
      return tanhHybrid(lut, x, deriv);
    }
  };
};

template <class Lut>
inline double SEMFilter::process(const Lut& lut, double x, double g, double Q, bool fourPole,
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
  const double Qc = clampKeepNaN(Q, 0.5, 50.0);
  SvfCall call{};
  call.k = 1.0 / maxOr(Qc, 0.1);
  call.budget = 2 + (fourPole ? 1 : 0) + (Q > 0.75 ? 1 : 0) + (Gc > 0.45 ? 1 : 0);
  const double q = Qc * 0.003;
  const double U = xin * (1.0 + 0.18 * q) * (1.0 + 0.09 * A * (1.0 - Gc)) / (1.0 + 0.25 * q);
  call.beta = 0.075 * A * lut.tanhLookup(1.2 * U);
  call.blend = 0.12 * A;
  call.A = A;
  const double B = 1.0 + A * 0.4025 * 0.08 * P;
  auto stageGain = [&](int s) noexcept {
    return svfStageGain(lut, Gc, B, mMismatchGain[s], 1.61 * A,
                        mDriftWalk[s] + 0.2 * drift * A + mMismatchExp[s] * 1.61 * A);
  };

  SvfStageResult r = solveSvfStage<Saturator>(*this, lut, call, 0.028, 0, U, stageGain(0));
  if (fourPole)
  {
    const double gS1 = stageGain(1);
    const double y = r.out;
    const double V = y + (1.0 + 0.35 * std::fabs(y)) * (A * 0.7475 * 0.055) *
                             lut.tanhLookup(U * (1.0 + 1.2 * std::fabs(y)));
    r = solveSvfStage<Saturator>(*this, lut, call, 0.028, 1, V, gS1);
  }
  return lut.tanhLookup((1.0 + A * 0.483 * 0.1265) * (r.out + 0.08 * r.band)) / (1.0 + 0.135 * A);
}
