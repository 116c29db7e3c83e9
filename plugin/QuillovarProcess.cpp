// The audio path: host blocks cut into chunks, and per chunk oversampling, drive, the selected
// filter model with its crossfade, DC blocking, dry/wet mix, gains, bypass, fade-in and the
// analyser feed. Audio thread; no allocation, lock or system call.
#include "plugin/DriveStage.h"
#include "plugin/Quillovar.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace
{
constexpr double kPi = 3.141592653589793;
constexpr double kCutoffGlide = 0.15;        // share of the distance to the target per frame
constexpr double kDriftRateBase = 0.15;      // drift sine runs at a quarter of this in Hz (Analog 0)
constexpr double kDriftRateAnalog = 0.35;    // added at Analog 100 %, same scale
constexpr double kDriftDepth = 0.0002;       // relative detune at Analog 100 %
constexpr double kCutoffResonanceLift = 0.2; // cutoff raised by 20 % at full resonance
constexpr double kTuningMax = 10.0;
constexpr double kTuningMin = 1e-12;
constexpr double kDetuneLeft = 0.999;        // fixed detune between the two channels
constexpr double kDetuneRight = 1.001;
constexpr double kResonanceDrive = 0.2;      // resonance raised with the level of the driven input
constexpr double kFadeSeconds = 0.01;        // model crossfade, bypass crossfade and fade-in
constexpr double kDenormalFloor = 1e-30;     // DC blocker output flushed below this
constexpr float kDryLimit = FLT_MAX;         // the dry ring holds floats: keep finite input finite

inline double clampTuning(double g) noexcept
{
  if (g > kTuningMax)
    return kTuningMax;
  if (g < kTuningMin)
    return kTuningMin;
  return g;
}

// A model whose output left the finite range starts again from silence.
template <class Filter>
inline double finiteOrReset(Filter& filter, double y) noexcept
{
  if (std::isfinite(y))
    return y;
  filter.reset();
  return 0.0;
}

inline float narrowDry(double x) noexcept
{
  return static_cast<float>(std::clamp(x, -static_cast<double>(kDryLimit), static_cast<double>(kDryLimit)));
}
} // namespace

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

  double silence[kMaxChunkSize] = {};
  double scratch0[kMaxChunkSize] = {};
  double scratch1[kMaxChunkSize] = {};
  if (nOut < 1)
    return;

  for (int offset = 0; offset < nFrames; offset += kMaxChunkSize)
  {
    const int length = std::min(nFrames - offset, kMaxChunkSize);
    double* out[kMaxChannels];
    double* in[kMaxChannels];
    out[0] = outputs[0] ? outputs[0] + offset : scratch0;
    in[0] = (inputs && nIn >= 1 && inputs[0]) ? inputs[0] + offset : silence;
    if (nOut == 1)
    {
      out[1] = scratch1;
      in[1] = silence;
    }
    else
    {
      out[1] = outputs[1] ? outputs[1] + offset : scratch1;
      in[1] = (inputs && nIn >= 2 && inputs[1]) ? inputs[1] + offset : silence;
    }
    ProcessChunk(in, out, length, nChannels);
  }
}

inline double Quillovar::processModel(const FastMathLUT& lut, int model, int ch, double x, double gCh,
                                      double resMod, int poles, bool fourPole, double A,
                                      double drift) noexcept
{
  switch (model)
  {
  case kModelMoog:
    return finiteOrReset(mMoog[ch], mMoog[ch].process(lut, x, gCh, std::min(resMod, 1.0), poles, A, drift));
  case kModelSEM:
  {
    const double Q = 1.0 / std::max(2.0 * (1.0 - std::min(resMod, 0.99)), 0.02);
    return finiteOrReset(mSEM[ch], mSEM[ch].process(lut, x, gCh, Q, fourPole, A, drift));
  }
  case kModelProphet:
    return finiteOrReset(mProphet[ch], mProphet[ch].process(lut, x, gCh, std::min(resMod, 1.0), poles, A, drift));
  case kModelWasp:
    return finiteOrReset(mWasp[ch], mWasp[ch].process(lut, x, gCh, std::min(resMod, 0.99), poles, A, drift));
  default:
    return 0.0;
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

  // 7. Drive and model per oversampled sample; the tuning moves once per host frame.
  const double driftStep = (kDriftRateBase + kDriftRateAnalog * A) * 2.0 * kPi / (4.0 * sr);
  const double tuningRate = 4.0 * sr; // Hz, the models' rate
  const double modelFadeStep = 1.0 / (4.0 * sr * kFadeSeconds);
  for (int frame = 0; frame < n; ++frame)
  {
    mSmoothedCutoff = mSmoothedCutoff + kCutoffGlide * (cutoff - mSmoothedCutoff);
    mDriftPhase = mDriftPhase + driftStep;
    const double drift = A * kDriftDepth * std::sin(mDriftPhase);
    const double g =
      clampTuning(std::tan((1.0 + kCutoffResonanceLift * r) * mSmoothedCutoff * (1.0 + drift) * kPi / tuningRate));
    const double gCh[kMaxChannels] = {g * kDetuneLeft, g * kDetuneRight};

    for (int k = 0; k < kOversampleFactor; ++k)
    {
      const int i = frame * kOversampleFactor + k;
      const bool fading = mModelFade < 1.0;
      double fadeOut = 1.0;
      double fadeIn = 0.0;
      if (fading)
      {
        const double theta = mModelFade * kPi * 0.5;
        fadeOut = std::cos(theta);
        fadeIn = std::sin(theta);
      }
      for (int ch = 0; ch < nChannels; ++ch)
      {
        const double xd = mOversampled[ch][i] * inputGain;
        const double resMod = r * (1.0 + kResonanceDrive * lut.tanhLookup(std::fabs(xd)));
        double y;
        if (fading)
        {
          const double a = processModel(lut, mPreviousModel, ch, applyDrive(lut, mPreviousModel, xd, d), gCh[ch],
                                        resMod, poles, fourPole, A, drift);
          const double b = processModel(lut, mCurrentModel, ch, applyDrive(lut, mCurrentModel, xd, d), gCh[ch],
                                        resMod, poles, fourPole, A, drift);
          y = a * fadeOut + b * fadeIn;
        }
        else
        {
          y = processModel(lut, mCurrentModel, ch, applyDrive(lut, mCurrentModel, xd, d), gCh[ch], resMod, poles,
                           fourPole, A, drift);
        }
        mOversampled[ch][i] = y;
      }
      if (fading)
      {
        mModelFade += modelFadeStep;
        if (mModelFade > 1.0)
          mModelFade = 1.0;
      }
    }
  }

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
        idx = (idx + 1) % mDryDelayLength;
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
