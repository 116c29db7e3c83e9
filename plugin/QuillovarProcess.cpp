// The audio path: host blocks cut into chunks, and per chunk oversampling, drive, the selected
// filter model with its crossfade, DC blocking, dry/wet mix, gains, bypass, fade-in and the
// analyser feed. Audio thread; no allocation, lock or system call.
#include "plugin/ModelRunAvx2.h"
#include "plugin/Quillovar.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace
{
using qvdsp::kPi;
constexpr double kCutoffGlide = 0.15;        // share of the distance to the target per frame
constexpr double kDriftRateBase = 0.15;      // drift sine runs at a quarter of this in Hz (Analog 0)
constexpr double kDriftRateAnalog = 0.35;    // added at Analog 100 %, same scale
constexpr double kDriftDepth = 0.0002;       // relative detune at Analog 100 %
constexpr double kCutoffResonanceLift = 0.2; // cutoff raised by 20 % at full resonance
constexpr double kTuningMax = 10.0;
constexpr double kTuningMin = 1e-12;
constexpr double kDetuneLeft = 0.999;        // fixed detune between the two channels
constexpr double kDetuneRight = 1.001;
constexpr double kDenormalFloor = 1e-30;     // DC blocker output flushed below this
constexpr float kDryLimit = FLT_MAX;         // the dry ring holds floats: keep finite input finite
constexpr int kFadeRun = 256;                // oversampled samples per run of the two crossfaded models

inline double clampTuning(double g) noexcept
{
  if (g > kTuningMax)
    return kTuningMax;
  if (g < kTuningMin)
    return kTuningMin;
  return g;
}

inline float narrowDry(double x) noexcept
{
  return static_cast<float>(std::clamp(x, -static_cast<double>(kDryLimit), static_cast<double>(kDryLimit)));
}
} // namespace

void Quillovar::runModel(int model, int nChannels, const double* const* in, double* const* out, int outBase,
                         int begin, int end, const ChunkControls& c) noexcept
{
  const ModelBank bank{mMoog, mSEM, mProphet, mWasp};
  if (mRunAvx2)
    runModelAvx2(bank, model, nChannels, in, out, outBase, begin, end, c);
  else
    modelrun::runModel(*c.lut, bank, model, nChannels, in, out, outBase, begin, end, c);
}

void Quillovar::ProcessBlock(double** inputs, double** outputs, int nFrames)
{
  if (!outputs || nFrames < 1)
    return;
  if (mResetPending)
  {
    ResetAudioHistory();
    mResetPending = false;
    mFadeIn = 0.0;
  }
  const int nOut = NChannelsConnected(iplug::ERoute::kOutput);
  const int nChannels = std::min(std::max(nOut, 0), kMaxChannels);
  const int nIn = NChannelsConnected(iplug::ERoute::kInput);
  if (nOut < 1)
    return;

  // Stand-ins for missing buffers: silence is read, so it is cleared before its first use; the
  // scratch outputs are written before they are read.
  double silence[kMaxChunkSize];
  double scratch0[kMaxChunkSize];
  double scratch1[kMaxChunkSize];
  int silenceCleared = 0;
  auto silent = [&](int length) noexcept -> double* {
    if (silenceCleared < length)
    {
      std::fill(silence + silenceCleared, silence + length, 0.0);
      silenceCleared = length;
    }
    return silence;
  };

  for (int offset = 0; offset < nFrames; offset += kMaxChunkSize)
  {
    const int length = std::min(nFrames - offset, kMaxChunkSize);
    double* out[kMaxChannels];
    double* in[kMaxChannels];
    out[0] = outputs[0] ? outputs[0] + offset : scratch0;
    in[0] = (inputs && nIn >= 1 && inputs[0]) ? inputs[0] + offset : silent(length);
    if (nOut == 1)
    {
      out[1] = scratch1;
      in[1] = silence; // not read: one channel
    }
    else
    {
      out[1] = outputs[1] ? outputs[1] + offset : scratch1;
      in[1] = (inputs && nIn >= 2 && inputs[1]) ? inputs[1] + offset : silent(length);
    }
    ProcessChunk(in, out, length, nChannels);
  }
}

void Quillovar::ProcessChunk(double** inputs, double** outputs, int nFrames, int nChannels)
{
  const int n = nFrames;

  // 1. One snapshot of the parameters per chunk.
  const bool bypassOn = GetParam(kBypass)->Value() > 0.5;
  const double inputDb = GetParam(kInput)->Value();
  const double drivePct = GetParam(kDrive)->Value();
  const double mixPct = GetParam(kMix)->Value();
  const double outputDb = GetParam(kOutput)->Value();
  const double A = GetParam(kAnalog)->Value() * 0.01;
  const double cutoff = GetParam(kCutoff)->Value();
  const double resonancePct = GetParam(kResonance)->Value();
  const double r = resonancePct * 0.01;
  const int model = static_cast<int>(GetParam(kModel)->Value());
  const bool fourPole = GetParam(kPoles)->Value() > 0.5;

  // 2. A model change starts a crossfade; one arriving during a crossfade waits for its end.
  if (model != mCurrentModel && mModelFade >= 1.0)
  {
    mPreviousModel = mCurrentModel;
    mCurrentModel = model;
    mModelFade = 0.0;
    mModelFadeSteps = 0;
  }

  // 3. What the editor draws.
  mDisplayCutoff.store(static_cast<float>(cutoff));
  mDisplayResonance.store(static_cast<float>(resonancePct));
  mDisplayModel.store(model);
  mDisplayFourPole.store(fourPole);

  // 4. Per-chunk constants.
  const double sr = mCurrentSampleRate.load();
  const int poles = fourPole ? 4 : 2;
  const double inputGain = static_cast<double>(::exp10f(static_cast<float>(inputDb) / 20.0f));
  const float d = static_cast<float>(drivePct) * 0.01f;
  const double m = static_cast<double>(static_cast<float>(mixPct) * 0.01f);
  const double outputGain = static_cast<double>(::exp10f(static_cast<float>(outputDb) / 20.0f));
  const FastMathLUT& lut = getLUT();

  // 5. Sanitise: non-finite input counts as silence, in the dry and the wet path.
  for (int ch = 0; ch < nChannels; ++ch)
    for (int i = 0; i < n; ++i)
    {
      const double x = inputs[ch][i];
      mDryBuffer[ch][i] = std::isfinite(x) ? x : 0.0;
    }

  // 6. Up to four times the host rate.
  for (int ch = 0; ch < nChannels; ++ch)
    mUpsampler.up4x(mDryBuffer[ch], mOversampled[ch], n, ch);

  // 7a. The tuning and the drift move once per host frame. With no drift depth the drift is a
  // zero whatever the sine, and a tuning argument equal to the last one gives the same tangent.
  const double tuningRate = kOversampleFactor * sr; // Hz, the models' rate
  const double driftStep = (kDriftRateBase + kDriftRateAnalog * A) * 2.0 * kPi / tuningRate;
  const double driftDepth = A * kDriftDepth;
  const bool noDrift = driftDepth == 0.0;
  for (int frame = 0; frame < n; ++frame)
  {
    mSmoothedCutoff = mSmoothedCutoff + kCutoffGlide * (cutoff - mSmoothedCutoff);
    mDriftPhase = mDriftPhase + driftStep;
    const double drift = noDrift ? 0.0 : driftDepth * std::sin(mDriftPhase);
    const double arg = (1.0 + kCutoffResonanceLift * r) * mSmoothedCutoff * (1.0 + drift) * kPi / tuningRate;
    if (!(arg == mLastTuningArg))
    {
      mLastTuningArg = arg;
      mLastTuning = clampTuning(std::tan(arg));
    }
    mFrameDrift[frame] = drift;
    mFrameTuning[0][frame] = mLastTuning * kDetuneLeft;
    mFrameTuning[1][frame] = mLastTuning * kDetuneRight;
  }

  // 7b. Drive and model per oversampled sample, the crossfade in short runs of both models.
  const ChunkControls controls{&lut, inputGain, r, d, poles, fourPole, A, {mFrameTuning[0], mFrameTuning[1]},
                               mFrameDrift};
  const int len = kOversampleFactor * n;
  double* const os[kMaxChannels] = {mOversampled[0], mOversampled[1]};
  int begin = 0;
  if (mModelFade < 1.0)
  {
    const double modelStep = modelFadeStep(sr);
    double fadeOut[kFadeRun];
    double fadeIn[kFadeRun];
    double previous[kMaxChannels][kFadeRun];
    double* const prev[kMaxChannels] = {previous[0], previous[1]};
    while (begin < len && mModelFade < 1.0)
    {
      int end = begin;
      for (; end < len && end < begin + kFadeRun && mModelFade < 1.0; ++end)
      {
        double& out = fadeOut[end - begin];
        double& in = fadeIn[end - begin];
        if (!mFadeCurve.gainsAt(mModelFadeSteps, mModelFade, out, in))
          modelFadeGains(mModelFade, out, in);
        mModelFade = advanceModelFade(mModelFade, modelStep);
        if (mModelFadeSteps < ModelFadeCurve::kMaxSteps)
          ++mModelFadeSteps;
      }
      runModel(mPreviousModel, nChannels, os, prev, begin, begin, end, controls);
      runModel(mCurrentModel, nChannels, os, os, 0, begin, end, controls);
      for (int ch = 0; ch < nChannels; ++ch)
        for (int i = begin; i < end; ++i)
          os[ch][i] = previous[ch][i - begin] * fadeOut[i - begin] + os[ch][i] * fadeIn[i - begin];
      begin = end;
    }
  }
  if (begin < len)
    runModel(mCurrentModel, nChannels, os, os, 0, begin, len, controls);

  // 8. Back to the host rate.
  for (int ch = 0; ch < nChannels; ++ch)
    mDownsampler.down4x(mOversampled[ch], mWetBuffer[ch], n, ch);

  // 9. DC blocker, dry delay (aligned with the 8-frame lag of the oversampling filters), mix, gain.
  for (int ch = 0; ch < nChannels; ++ch)
  {
    float* ring = mDryDelay[ch];
    int idx = mDryDelayIndex[ch];
    DCBlocker& dc = mDCBlocker[ch];
    double* out = outputs[ch];
    for (int i = 0; i < n; ++i)
    {
      double dry = mDryBuffer[ch][i];
      if (mDryDelayLength > 0)
      {
        ring[idx] = narrowDry(mDryBuffer[ch][i]);
        if (++idx == mDryDelayLength)
          idx = 0;
        dry = static_cast<double>(ring[idx]);
      }
      const double w = mWetBuffer[ch][i];
      double y = (w - dc.x1) + dc.coeff * dc.y1;
      if (std::fabs(y) < kDenormalFloor)
        y = 0.0;
      dc.x1 = w;
      dc.y1 = y;
      out[i] = (dry * (1.0 - m) + y * m) * outputGain;
    }
    mDryDelayIndex[ch] = idx;
  }

  // 10. Bypass crossfade to the undelayed dry input, and the fade-in after a history reset.
  const double fadeStep = 1.0 / (sr * kFadeSeconds);
  for (int i = 0; i < n; ++i)
  {
    mBypassFade = bypassOn ? std::min(mBypassFade + fadeStep, 1.0) : std::max(mBypassFade - fadeStep, 0.0);
    mFadeIn = std::min(mFadeIn + fadeStep, 1.0);
    for (int ch = 0; ch < nChannels; ++ch)
    {
      const double x = mDryBuffer[ch][i];
      if (mBypassFade == 1.0)
        outputs[ch][i] = x;
      else if (mBypassFade == 0.0 && mFadeIn == 1.0)
        continue;
      else
        outputs[ch][i] = outputs[ch][i] * mFadeIn * (1.0 - mBypassFade) + mBypassFade * x;
    }
  }

  // 11. The analyser sees the final output: one channel, or the mean of two.
  if (nChannels == 1)
  {
    for (int i = 0; i < n; ++i)
      pushNextSampleIntoFFT(static_cast<float>(outputs[0][i]));
  }
  else
  {
    for (int i = 0; i < n; ++i)
      pushNextSampleIntoFFT(static_cast<float>(outputs[0][i] * 0.5) + static_cast<float>(outputs[1][i] * 0.5));
  }
}
