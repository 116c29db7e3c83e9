#pragma once

#include "dsp/LadderModel.h"

#include <cstdint>

// "P-Filter": the ladder of MoogFilter with its own constants, plain stage offsets,
// a feedback nonlinearity of the estimate alone and a feedback amount fixed over tuning.
class ProphetFilter
{
public:
  static constexpr qvdsp::AnalogDriftVoicing kDrift{
      .seed = 71843515u,
      .refreshLimit = 510,
      .draws = qvdsp::kLadderDraws,
      .walkAmp = 1.12,
      .walkRate = 0.00012,
      .jitter = 0.0044};
  static constexpr qvdsp::LadderVoicing kVoicing{
      .tuneScale = 2.2,
      .tuneLevelDrive = 2.0,
      .tuneLevelWeight = 0.048,
      .inputBoost = 0.09,
      .offsetScale = 1.18,
      .offset0Scale = 0.11,
      .offset0Drive = 1.35,
      .offsetScales = {0.058, 0.047, 0.036},
      .offsetLevels = {1.1, 0.9, 0.8},
      .offsetLevelFactor = false,
      .tapGainA = 0.4,
      .tapGainB = 0.06,
      .feedbackFallsWithTuning = false,
      .blendA = 0.155,
      .a2Scale = 0.45,
      .driveA2 = 0.06,
      .squareA2 = 0.04,
      .feedbackReadsStage3 = false,
      .outputDrive = 0.09,
      .outputDriveA = 0.5};

  // One oversampled sample; poles below 3 take the output after the second stage.
  double process(double x, double g, double res, int poles, double analog, double drift) noexcept
  {
    return qvdsp::processLadder(*this, getLUT(), x, g, res, poles, analog, drift);
  }
  // The same with an explicit table set.
  template <class Lut>
  double process(const Lut& lut, double x, double g, double res, int poles, double analog,
                 double drift) noexcept
  {
    return qvdsp::processLadder(*this, lut, x, g, res, poles, analog, drift);
  }
  // N instances (N = 1 or 2) side by side, each lane exactly its own process().
  template <int N, class Lut>
  static void processLanes(ProphetFilter* const* f, const Lut& lut, const double* x, const double* g, const double* res,
                           int poles, double analog, double drift, double* out) noexcept
  {
    qvdsp::processLadderLanes<N>(f, lut, x, g, res, poles, analog, drift, out);
  }

  // Back to the construction values, except the noise values and the gain jitter.
  void reset() noexcept { qvdsp::resetKeepingNoise(*this); }

  double mState[4] = {0.0, 0.0, 0.0, 0.0};
  double mStageOut[4] = {0.0, 0.0, 0.0, 0.0};
  double mPrevStageOut[4] = {0.0, 0.0, 0.0, 0.0};
  double mDriftWalk[4] = {0.0, 0.0, 0.0, 0.0};
  double mMismatchExp[4] = {-0.0783556754142046, -0.08725178483873607, -0.011414225399494174,
                            -0.03274879839271307};
  double mMismatchGain[4] = {0.010772993671707809, -0.01663190749939531, -0.021412704424001276,
                             -0.02899635768961161};
  double mLastRes = 0.0;
  std::uint32_t mNoiseSeed = kDrift.seed;
  std::int32_t mNoiseCounter = qvdsp::kNoiseCounterStart;
  double mNoise[4] = {0.0, 0.0, 0.0, 0.0};
  double mGainJitter = 1.0;
};
