#pragma once

#include "dsp/LadderModel.h"

#include <cstdint>

// "M-Filter": one channel of the four-stage transistor-style ladder with global feedback.
class MoogFilter
{
public:
  static constexpr qvdsp::AnalogDriftVoicing kDrift{
      .seed = 2834298220u,
      .refreshLimit = 510,
      .draws = qvdsp::kLadderDraws,
      .walkAmp = 1.1,
      .walkRate = 0.00014,
      .jitter = 0.0046};
  static constexpr qvdsp::LadderVoicing kVoicing{
      .tuneScale = 2.0,
      .tuneLevelDrive = 3.2,
      .tuneLevelWeight = 0.052,
      .inputBoost = 0.06,
      .offsetScale = 1.05,
      .offset0Scale = 0.092,
      .offset0Drive = 1.5,
      .offsetScales = {0.068, 0.055, 0.042},
      .offsetLevels = {1.5, 1.2, 1.0},
      .offsetLevelFactor = true,
      .tapGainA = 0.4025,
      .tapGainB = 0.08,
      .feedbackFallsWithTuning = true,
      .blendA = 0.115,
      .a2Scale = 0.5175,
      .driveA2 = 0.04,
      .squareA2 = 0.02,
      .feedbackReadsStage3 = true,
      .outputDrive = 0.092,
      .outputDriveA = 0.5175};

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
  static void processLanes(MoogFilter* const* f, const Lut& lut, const double* x, const double* g, const double* res,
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
  double mMismatchExp[4] = {0.044636165406554934, 0.013375940416008234, 0.025575033407658338,
                            0.04359973208978772};
  double mMismatchGain[4] = {-0.013530367305502295, -0.0030321596190333367, 0.008414285173639655,
                             0.00959468873217702};
  double mLastRes = 0.0;
  std::uint32_t mNoiseSeed = kDrift.seed;
  std::int32_t mNoiseCounter = qvdsp::kNoiseCounterStart;
  double mNoise[4] = {0.0, 0.0, 0.0, 0.0};
  double mGainJitter = 1.0;
};
