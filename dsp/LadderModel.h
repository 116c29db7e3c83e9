#pragma once

#include "dsp/AnalogDrift.h"
#include "dsp/FastMathLUT.h"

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

// Fields read and written: mState, mStageOut, mPrevStageOut, mDriftWalk, mMismatchExp,
// mMismatchGain, mLastRes, mNoiseSeed, mNoiseCounter, mNoise, mGainJitter.
template <class Model, class Lut>
inline double processLadder(Model& m, const Lut& lut, const LadderVoicing& v,
                            const AnalogDriftVoicing& dv, double x, double g, double res,
                            int poles, double analog, double drift) noexcept
{
  const double xin = x + kDenormalGuard;
  if (g < kEarlyReturnTuning)
    return xin;
  const double A = analogAmount(analog);
  advanceAnalogDrift<kLadderStages>(m, dv, A, drift);

  const bool twoPole = poles < 3;
  const double y[4] = {m.mPrevStageOut[0], m.mPrevStageOut[1], m.mPrevStageOut[2],
                       m.mPrevStageOut[3]};
  const double P = lut.tanhLookup(1.8 * std::fabs(twoPole ? y[1] : y[2]));
  const double Q = lut.expLookup(0.3 * drift * A);

  const double S = v.tuneScale * A;
  double X[4];
  for (int i = 0; i < 4; ++i)
  {
    const double Ti = lut.tanhLookup(v.tuneLevelDrive * y[i]);
    X[i] = lut.expLookup((m.mMismatchExp[i] + v.tuneLevelWeight * S * Ti) * S + m.mDriftWalk[i]);
  }

  m.mLastRes = res;
  const double G = g / (g + 1.0);
  const double U = xin * (1.0 + 0.18 * res) * (1.0 + v.inputBoost * A * (1.0 - G)) / (1.0 + 0.22 * res);

  const double A1 = v.offsetScale * A;
  double O[4];
  O[0] = v.offset0Scale * A * lut.tanhLookup(v.offset0Drive * U);
  for (int i = 1; i < 4; ++i)
  {
    const double src = i == 1 ? U : y[i - 2];
    const double lvl = std::fabs(y[i - 1]);
    O[i] = v.offsetScales[i - 1] * A1 * lut.tanhLookup(src * (1.0 + v.offsetLevels[i - 1] * lvl));
    if (v.offsetLevelFactor)
      O[i] *= (1.0 + 0.5 * lvl);
  }

  const double B = G * (1.0 + A * v.tapGainA * v.tapGainB * P) * Q;
  double K[4];
  for (int i = 0; i < 4; ++i)
    K[i] = (1.0 + S * m.mMismatchGain[i]) * B * X[i];

  const double k = v.feedbackFallsWithTuning ? 4.0 * res * (1.0 - 0.15 * G) * m.mGainJitter
                                             : 4.0 * res * m.mGainJitter;
  const double L = (1.0 - 1.5e-7 * (1.0 + 2.0 * res)) - 3e-5 * A;
  const double c = 0.05 + v.blendA * A;
  const double A2 = v.a2Scale * A;
  const double DK = 0.85 + v.driveA2 * A2;
  const double q = v.squareA2 * A2;
  const int budget = 2 + (poles > 2 ? 1 : 0) + (res > 0.75 ? 1 : 0) + (G > 0.45 ? 1 : 0);

  double t[4];
  double d[4];
  // One evaluation at the estimate e: writes mStageOut and the stage terms, returns the step.
  auto evaluate = [&](double e) noexcept -> double {
    const double vArg = v.feedbackReadsStage3 ? DK * e * (1.0 - 0.08 * std::fabs(m.mStageOut[2]))
                                              : DK * e;
    double fd;
    const double f = tanhHybrid(lut, vArg, fd);
    const double F = f + q * f * f;
    const double Fd = (1.0 + 2.0 * q * f) * DK * fd;
    const double D = 1.0 + 0.35 * m.mLastRes * std::fabs(e);
    const double u = U - k * F / D;
    const double sigma = e >= 0.0 ? -0.35 * m.mLastRes : 0.35 * m.mLastRes;
    const double dUraw = -k * (Fd / D + F * sigma / (D * D));
    const double dU = dUraw < 0.0 ? dUraw : 0.0; // NaN yields 0
    double p = u;
    for (int i = 0; i < 4; ++i)
    {
      t[i] = tanhHybrid(lut, p - m.mState[i] + O[i], d[i]);
      m.mStageOut[i] = (1.0 - c) * (m.mState[i] + K[i] * t[i]) + c * y[i];
      p = m.mStageOut[i];
    }
    const double r = m.mStageOut[3] - e;
    double prod = (K[0] * d[0]) * (K[1] * d[1]);
    if (!twoPole)
      prod = prod * (K[2] * d[2]) * (K[3] * d[3]);
    double J = dU * prod - 1.0;
    if (std::fabs(J) < kSlopeFloor)
      J = J < 0.0 ? -kSlopeFloor : kSlopeFloor;
    return clampKeepNaN((r / J) / (1.0 + 0.5 * std::fabs(r)), -kLadderStepClamp, kLadderStepClamp);
  };

  double e = m.mStageOut[3];
  e -= evaluate(e);
  for (int n = 1; n < budget; ++n)
  {
    const double s = evaluate(e);
    if (std::fabs(s) < kLadderStepTolerance)
      break;
    e -= s;
  }

  for (int i = 0; i < 4; ++i)
  {
    m.mState[i] = (m.mState[i] + 2.0 * K[i] * t[i]) * L;
    m.mPrevStageOut[i] = m.mStageOut[i];
  }
  const double out = twoPole ? m.mStageOut[1] : m.mStageOut[3];
  return lut.tanhLookup((1.0 + v.outputDrive * (v.outputDriveA * A)) * out) / (1.0 + 0.15 * A);
}

} // namespace qvdsp
